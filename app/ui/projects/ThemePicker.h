#pragma once

#include "app/compose/ComposedScreen.h"
#include "app/compose/ScreenTheme.h"
#include "app/model/Orientation.h"
#include "app/model/TargetPlatform.h"

#include <QMap>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

class Project;

// The gallery in which a new project's screenshot style is chosen: a "Blank" tile (no theme) and
// one tile per built-in theme, filtered by group, each drawn as the sample project's first screen
// in that theme for one of the chosen platforms. It writes nothing but the selection. Main thread.
class ThemePicker : public QObject
{
    Q_OBJECT
public:
    using Selection = std::optional<QString>;

    ThemePicker(std::function<Selection()> selection, std::function<void(Selection)> setSelection,
        QSet<TargetPlatform> platforms, QObject *parent = nullptr);

    Selection selection() const { return m_selection(); }
    void select(Selection id);
    const QSet<TargetPlatform> &platforms() const { return m_platforms; }
    void setPlatforms(const QSet<TargetPlatform> &platforms);

    const std::optional<ScreenTheme::Group> &group() const { return m_group; }
    void setGroup(std::optional<ScreenTheme::Group> group);
    const std::optional<TargetPlatform> &previewPlatform() const { return m_previewPlatform; }
    void setPreviewPlatform(TargetPlatform platform);

    // The platforms in their declared order.
    QList<TargetPlatform> sortedPlatforms() const;
    TargetPlatform effectivePreviewPlatform() const;
    Orientation previewOrientation() const;
    QSizeF tileSize() const;
    QList<ScreenTheme> visibleThemes() const;
    bool showsBlank() const { return !m_group.has_value(); }
    bool showsPreviewMenu() const { return sortedPlatforms().size() >= 2; }
    bool isSelected(const QString &themeID) const;

    const std::shared_ptr<Project> &sampleProject() const { return m_sample; }
    // The sample screen for an orientation, once rendered.
    std::optional<QImage> sampleShot(Orientation orientation) const;
    void setSampleShot(Orientation orientation, const QImage &image);
    // The composition of a theme tile, as plain values (safe to paint on another thread).
    ComposedScreen tile(const ScreenTheme &theme) const;

    static QSizeF tileSize(TargetPlatform platform);
    static std::shared_ptr<Project> makeSampleProject();
    static QString groupTitle(ScreenTheme::Group group);

Q_SIGNALS:
    void changed();

private:
    std::function<Selection()> m_selection;
    std::function<void(Selection)> m_setSelection;
    QSet<TargetPlatform> m_platforms;
    std::optional<ScreenTheme::Group> m_group;
    std::optional<TargetPlatform> m_previewPlatform;
    std::shared_ptr<Project> m_sample;
    QMap<Orientation, QImage> m_sampleShots;
};
