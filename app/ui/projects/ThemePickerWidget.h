#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

class AdaptiveGrid;
class QComboBox;
class QHBoxLayout;
class ThemePicker;
struct ScreenTheme;

// One tile of the theme gallery: the preview at the tile size with its border (violet and a check
// mark while selected) and the title under it.
class ThemeTile : public QAbstractButton
{
    Q_OBJECT
public:
    ThemeTile(QString themeID, QString title, QSizeF previewSize, QWidget *parent = nullptr);

    const QString &themeID() const { return m_themeID; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setPreview(const QImage &image);
    QSize sizeHint() const override;

Q_SIGNALS:
    // The tile is about to be drawn without its preview.
    void previewNeeded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_themeID; // empty for "Blank"
    QSizeF m_preview;
    QImage m_image;
    bool m_selected = false;
};

// The theme picker on screen: the line, the group chips and the "Preview on" menu over a lazily
// drawn grid of tiles. Tile pictures are composed off the main thread as tiles come into view and
// kept per theme, platform and orientation; the sample app screen is drawn once per orientation.
class ThemePickerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ThemePickerWidget(ThemePicker *model, QWidget *parent = nullptr);

    ThemePicker *model() const { return m_model; }
    QList<ThemeTile *> tiles() const { return m_tiles; }
    QComboBox *previewMenu() const { return m_preview; }
    // Composes every tile now (the gallery takes its picture without scrolling).
    void renderAllTiles();
    // Tile pictures composed so far (tests).
    int renderedCount() const { return int(m_cache.size()); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void rebuildTiles();
    void ensureSampleShot();
    void requestPreview(ThemeTile *tile);
    QString cacheKey(const QString &themeID) const;

    ThemePicker *m_model;
    QHBoxLayout *m_chips;
    QComboBox *m_preview;
    AdaptiveGrid *m_grid;
    QList<ThemeTile *> m_tiles;
    QString m_shownLayout; // what the tiles were built for
    QHash<QString, QImage> m_cache;
    QSet<QString> m_pending;
    QSet<int> m_shotsPending;
};
