#pragma once

#include "app/design/IconPalette.h"
#include "app/design/QuickStyle.h"
#include "app/model/MarketingTemplate.h"
#include "app/model/StyleVocabulary.h"
#include "app/model/TemplateOverrides.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One marketing-poster proposal: a complete style with its shape, look, palette and texts.
struct MarketingCandidate
{
    struct Stat
    {
        QString value;
        QString label;
        friend bool operator==(const Stat &, const Stat &) = default;
    };

    QUuid id = QUuid::createUuid();
    TemplateOverrides overrides;
    QUuid templateID;
    QString lookID;
    QString paletteID;
    std::optional<QString> headline;
    std::optional<QString> subtitle;
    std::optional<QString> name;
    QString award;
    QList<Stat> stats;
    bool figuresSuggested = false;
};

// The design vocabulary marketing posters are proposed from: twelve templates (a shape, a look and
// a palette variant), six looks, the palettes of a project's colours, and the rules that write a
// look, a palette and an accent colour into a screen style.
namespace MarketingStyle {

struct Template
{
    QString id;
    QString name; // in the language of the first use
    MarketingTemplate shape;
    QString lookID;
    QString paletteVariant;
    friend bool operator==(const Template &, const Template &) = default;
};

struct Look
{
    QString id;
    QString name;
    QString mood;
    HeadlineFont font = HeadlineFont::system;
    HeadlineWeight weight = HeadlineWeight::bold;
    double headlineSize = 1;
    double subtitleSize = 1;
    double logoSize = 1;
    double padTop = 0;
    double padBottom = 0;
    double padSides = 0;
    DeviceFrameStyle frame = DeviceFrameStyle::hidden;
    LogoLockupStyle logo = LogoLockupStyle::both;
    GradientDirection gradient = GradientDirection::topToBottom;
    friend bool operator==(const Look &, const Look &) = default;
};

// Palettes with the colour sources they came from ("screens", "logo").
struct PaletteSet
{
    QList<QuickStyle::Palette> palettes;
    QStringList sources;
};

const QList<Template> &templates();
const QList<Look> &looks();
std::optional<Look> look(const QString &id);

PaletteSet palettes(const std::optional<IconPalette::Sample> &screens,
    const std::optional<IconPalette::HueSaturation> &logo);
std::optional<QuickStyle::Palette> palette(const Template &templ, const QList<QuickStyle::Palette> &palettes);
QString accentHex(const QuickStyle::Palette &palette);
void apply(const Look &look, const QuickStyle::Palette &palette, const QString &accentHex, TemplateOverrides &style);

// The steps behind palettes(), for tests.
PaletteSet sourcePalettes(const std::optional<IconPalette::HueSaturation> &screens,
    const std::optional<IconPalette::HueSaturation> &logo);
QList<QuickStyle::Palette> derivedPalettes(const QString &prefix, const QString &source, double hue, double saturation);
QuickStyle::Palette nativePalette(double hue, double saturation, double brightness);

} // namespace MarketingStyle
