#pragma once

#include "app/model/RawValue.h"
#include "app/model/TemplateOverrides.h"

#include <QList>
#include <QString>

// One built-in look for a project's screenshots: a complete preset of the screen style. The
// catalogue is fixed; projects that adopt a theme copy its overrides and keep its `id`.
struct ScreenTheme
{
    // How the theme picker files themes. The first five hold colour themes, `layouts` themes that
    // mainly move the device and headline around.
    enum class Group { dark, light, colourful, elegant, playful, layouts };

    QString id; // unique and permanent
    QString name;
    Group group = Group::dark;
    TemplateOverrides overrides;

    // The 35 themes in picker order; built once, never changed.
    static const QList<ScreenTheme> &all();
};

QString rawValue(ScreenTheme::Group group);
template <> std::optional<ScreenTheme::Group> fromRaw<ScreenTheme::Group>(QStringView text);
template <> const QList<ScreenTheme::Group> &allCases<ScreenTheme::Group>();

inline size_t qHash(ScreenTheme::Group group, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(group), seed);
}
