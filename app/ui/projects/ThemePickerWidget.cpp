/*
 * Shows a ThemePicker and fills its tiles with pictures composed in the background. Clicks only
 * change the model; its changed() signal runs sync(), which refreshes the chips, the menu, the
 * tiles and their selection. A theme tile painted without a picture emits previewNeeded(), and
 * requestPreview() then composes one, caches it under cacheKey() and gives it to the tiles that
 * still match. The sample shot is first rendered when the widget is shown; its arrival changes the
 * keys, so the tiles are composed again with it.
 */
#include "app/ui/projects/ThemePickerWidget.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/core/Background.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/projects/AdaptiveGrid.h"
#include "app/ui/projects/SampleAppScreen.h"
#include "app/ui/projects/ProjectWidgets.h"
#include "app/ui/projects/ThemePicker.h"

#include <QComboBox>
#include <cmath>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A group chip: a capsule, violet while selected.
class GroupChip : public QAbstractButton
{
public:
    GroupChip(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
    }

    void setSelected(bool selected)
    {
        m_selected = selected;
        setFont(TextStyles::font(TextStyle::callout, selected ? QFont::DemiBold : QFont::Normal));
        // The heavier font changes the text width and with it sizeHint(), so the layout has to ask
        // again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel because the 1 wide stroke is centred on the outline; otherwise
        // its outer half would be cut off at the widget's edge.
        const QPainterPath shape = ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(shape, m_selected ? BrandPalette::brandViolet : BrandPalette::glassFill);
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
        painter.drawPath(shape);
        painter.setPen(m_selected ? QColor(Qt::white) : BrandPalette::textSecondary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_selected = false;
};

// Runs on a background thread for requestPreview() and on the caller's thread for
// renderAllTiles(), so it must keep to its arguments and a QImage and touch no widget. The painter
// is scaled, so the screen paints in tile units: a 140 × 280 canvas at scale 2 fills 280 × 560
// pixels.
QImage renderTile(const ComposedScreen &screen, double scale)
{
    QImage image((screen.canvasSize * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    screen.paint(painter);
    painter.end();
    return image;
}

} // namespace

ThemeTile::ThemeTile(QString themeID, QString title, QSizeF previewSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_themeID(std::move(themeID))
    , m_preview(previewSize)
{
    // Reads the member, since the parameter of almost the same name has been moved from. An empty
    // id marks the "Blank" tile here and throughout the widget.
    setObjectName(m_themeID.isEmpty() ? QStringLiteral("tile.blank") : QStringLiteral("tile.") + m_themeID);
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSelected(false);
}

void ThemeTile::setSelected(bool selected)
{
    m_selected = selected;
    setFont(TextStyles::font(TextStyle::callout, selected ? QFont::DemiBold : QFont::Normal));
    setAccessibleDescription(selected ? tr("Selected") : QString());
    update();
}

void ThemeTile::setPreview(const QImage &image)
{
    // A null image is allowed: it returns a theme tile to its plain fill, and the next paint asks
    // for a picture again.
    m_image = image;
    update();
}

QSize ThemeTile::sizeHint() const
{
    // The 6 is 3 for the border on each side and the 8 is the space for the title's gap. A 140 ×
    // 302.5 preview with a font 16 high gives 146 × 333; rounding up keeps a fraction of a pixel
    // from being lost.
    return QSize(int(std::ceil(m_preview.width())) + 6, int(std::ceil(m_preview.height())) + 6 + 8
            + QFontMetrics(font()).height());
}

void ThemeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Starts 3 down to leave room for the border, and is centred because the grid may make the
    // tile wider than its hint.
    const QRectF preview((width() - m_preview.width()) / 2, 3, m_preview.width(), m_preview.height());
    if (m_themeID.isEmpty()) {
        const QPainterPath shape = ContinuousCorners::roundedRect(preview, 10);
        painter.fillPath(shape, BrandPalette::glassFill);
        QPen dashed(BrandPalette::textTertiary, 1.5);
        // Qt measures dashes in pen widths, so dividing by the width of 1.5 gives dashes 6 long
        // and gaps of 5.
        dashed.setDashPattern({6 / 1.5, 5 / 1.5});
        painter.setPen(dashed);
        painter.drawPath(ContinuousCorners::roundedRect(preview.adjusted(0.75, 0.75, -0.75, -0.75), 10));
        const double glyph = 22;
        SymbolCatalog::paint(painter, QStringLiteral("plus"),
            QRectF(preview.center().x() - glyph / 2, preview.center().y() - glyph - 3, glyph, glyph),
            BrandPalette::textSecondary);
        painter.setFont(TextStyles::font(TextStyle::caption));
        painter.setPen(BrandPalette::textSecondary);
        painter.drawText(QRectF(preview.left() + 8, preview.center().y() + 6, preview.width() - 16, 40),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, tr("Start from scratch"));
    } else {
        // The rounded clip must be undone before the border is drawn, which lies partly outside
        // the preview.
        painter.save();
        painter.setClipPath(ContinuousCorners::roundedRect(preview, 10));
        if (m_image.isNull()) {
            painter.fillRect(preview, BrandPalette::glassFill);
            // Asking while painting is what makes the gallery lazy: a tile scrolled out of view is
            // not painted and so requests nothing. Each further paint without a picture asks
            // again, and requestPreview() drops the repeats.
            Q_EMIT const_cast<ThemeTile *>(this)->previewNeeded();
        } else {
            painter.drawImage(preview, m_image);
        }
        painter.restore();
    }
    // The border's rectangle reaches 3 beyond the preview; its stroke lies inside it.
    const double line = m_selected ? 3 : 1;
    const QRectF border = preview.adjusted(-3, -3, 3, 3);
    painter.setPen(QPen(m_selected ? BrandPalette::brandViolet : BrandPalette::glassStroke, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousCorners::roundedRect(
        border.adjusted(line / 2, line / 2, -line / 2, -line / 2), 12));
    if (m_selected) {
        const double glyph = 20;
        const QRectF mark(border.right() - 6 - glyph, border.top() + 6, glyph, glyph);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // A disc 12 wide under the 20 wide symbol, so whatever the symbol leaves open in its
        // middle shows white and not the preview.
        painter.drawEllipse(mark.adjusted(4, 4, -4, -4));
        SymbolCatalog::paint(painter, QStringLiteral("checkmark.circle.fill"), mark, BrandPalette::brandViolet);
    }
    painter.setFont(font());
    painter.setPen(m_selected ? BrandPalette::textPrimary : BrandPalette::textSecondary);
    // The border ends 3 below the preview, so taking 3 off puts the title 8 below the preview
    // itself and 5 below the border.
    const QRectF title(0, border.bottom() + 8 - 3, width(), QFontMetrics(font()).height());
    painter.drawText(title, Qt::AlignHCenter | Qt::AlignVCenter,
        QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width()));
}

ThemePickerWidget::ThemePickerWidget(ThemePicker *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("themePicker"));
    // The widget becomes the model's owner and deletes it as its child, so a caller must neither
    // delete the model separately nor share it with a second picker widget.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout();
    header->setContentsMargins(20, 12, 20, 12);
    header->setSpacing(10);
    header->addWidget(KitLabels::wrapping(tr("Pick how your screenshots look. You can change everything later."),
        TextStyle::callout, BrandPalette::textSecondary));
    auto *controls = new QHBoxLayout();
    controls->setSpacing(8);
    m_chips = new QHBoxLayout();
    m_chips->setSpacing(6);
    auto addChip = [this](const QString &title, std::optional<ScreenTheme::Group> group) {
        auto *chip = new GroupChip(title, this);
        chip->setObjectName(QStringLiteral("group.") + (group ? rawValue(*group) : QStringLiteral("all")));
        connect(chip, &QAbstractButton::clicked, this, [this, group] { m_model->setGroup(group); });
        m_chips->addWidget(chip);
    };
    // The order of the chips matters: sync() reads position 0 as "no group" and position i as the
    // group at i - 1 in allCases().
    addChip(tr("All"), std::nullopt);
    for (ScreenTheme::Group group : allCases<ScreenTheme::Group>())
        addChip(ThemePicker::groupTitle(group), group);
    controls->addLayout(m_chips);
    controls->addStretch();
    m_preview = new QComboBox(this);
    m_preview->setObjectName(QStringLiteral("previewOn"));
    m_preview->setAccessibleName(tr("Preview on"));
    // activated fires only when the user picks an entry, so the selection that sync() sets in code
    // does not travel back to the model.
    connect(m_preview, &QComboBox::activated, this, [this](int index) {
        // The platform is read from the entry before the model hears of it, because the resulting
        // sync() clears and refills this same menu.
        m_model->setPreviewPlatform(static_cast<TargetPlatform>(m_preview->itemData(index).toInt()));
    });
    controls->addWidget(m_preview);
    header->addLayout(controls);
    column->addLayout(header);

    const QString scrollName = QStringLiteral("themeScroll");
    auto *content = new QWidget();
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 20, 20, 20);
    m_grid = new AdaptiveGrid(140, 16, 18, content);
    inner->addWidget(m_grid);
    inner->addStretch();
    QScrollArea *scroll = ProjectWidgets::scrollArea(content, this);
    scroll->setObjectName(scrollName);
    column->addWidget(scroll, 1);

    connect(m_model, &ThemePicker::changed, this, &ThemePickerWidget::sync);
    // Called by hand for the first fill, as the model has not signalled yet. The widget is still
    // hidden here, so the sample shot is left to showEvent().
    sync();
}

QString ThemePickerWidget::cacheKey(const QString &themeID) const
{
    const Orientation orientation = m_model->previewOrientation();
    // The "|shot" ending separates pictures composed with the sample screen from those made before
    // it arrived. Once the shot is set, the keys change and the earlier pictures are no longer
    // found.
    return themeID + u'|' + rawValue(m_model->effectivePreviewPlatform()) + u'|' + rawValue(orientation)
        + (m_model->sampleShot(orientation) ? QStringLiteral("|shot") : QString());
}

void ThemePickerWidget::sync()
{
    // Chips.
    for (int i = 0; i < m_chips->count(); ++i) {
        // The plain cast relies on this layout holding nothing but GroupChips. The class has no
        // Q_OBJECT, so qobject_cast could not be used for it.
        auto *chip = static_cast<GroupChip *>(m_chips->itemAt(i)->widget());
        const std::optional<ScreenTheme::Group> group = i == 0
            ? std::nullopt
            : std::optional(allCases<ScreenTheme::Group>().at(i - 1));
        chip->setSelected(group == m_model->group());
    }
    // The preview menu, only with two platforms or more.
    const QList<TargetPlatform> platforms = m_model->sortedPlatforms();
    {
        // Clearing and refilling changes the current index several times; the blocker keeps those
        // steps from anyone listening to the menu.
        const QSignalBlocker block(m_preview);
        m_preview->clear();
        for (TargetPlatform platform : platforms)
            m_preview->addItem(displayName(platform), static_cast<int>(platform));
        // With no platforms the list is empty while the effective platform is ios; findData() then
        // gives -1, no entry is current, and the menu is hidden anyway.
        m_preview->setCurrentIndex(m_preview->findData(static_cast<int>(m_model->effectivePreviewPlatform())));
        m_preview->setVisible(m_model->showsPreviewMenu());
    }
    // Has to come before the selection is applied, since newly built tiles start unselected.
    rebuildTiles();
    for (ThemeTile *tile : std::as_const(m_tiles))
        tile->setSelected(tile->themeID().isEmpty() ? !m_model->selection().has_value()
                                                    : m_model->isSelected(tile->themeID()));
    if (isVisible())
        ensureSampleShot();
}

void ThemePickerWidget::rebuildTiles()
{
    const QSizeF size = m_model->tileSize();
    QStringList ids;
    for (const ScreenTheme &theme : m_model->visibleThemes())
        ids << theme.id;
    // Describes everything the set of tiles depends on. A change of selection leaves it the same,
    // so a click that comes back here through select() and sync() does not replace the very tile
    // whose signal is still being handled. Two platforms with equal tile sizes also share their
    // tiles; only the pictures are swapped below.
    const QString layout = ids.join(u',') + u'|' + QString::number(size.width()) + u'x' + QString::number(size.height())
        + (m_model->showsBlank() ? QStringLiteral("|blank") : QString());
    if (layout != m_shownLayout) {
        m_shownLayout = layout;
        m_grid->clear();
        m_tiles.clear();
        auto add = [this, size](const QString &id, const QString &title) {
            auto *tile = new ThemeTile(id, title, size);
            connect(tile, &QAbstractButton::clicked, this, [this, id] {
                m_model->select(id.isEmpty() ? std::nullopt : std::optional(id));
            });
            connect(tile, &ThemeTile::previewNeeded, this, [this, tile] { requestPreview(tile); });
            m_grid->addItem(tile);
            m_tiles << tile;
        };
        // A 140 wide preview gets a limit of 170 and, below, a minimum of 146.
        m_grid->setMaxItemWidth(int(size.width()) + 30);
        // Columns at least as wide as a tile with its border.
        m_grid->setMinItemWidth(int(std::ceil(size.width())) + 6);
        if (m_model->showsBlank())
            add(QString(), tr("Blank"));
        for (const ScreenTheme &theme : m_model->visibleThemes())
            add(theme.id, theme.name);
    }
    // Pictures already composed for the current platform and orientation show at once.
    for (ThemeTile *tile : std::as_const(m_tiles)) {
        // A key that is not cached yields a null image on purpose: it removes the picture of the
        // previous platform, and the next paint requests the right one.
        if (!tile->themeID().isEmpty())
            tile->setPreview(m_cache.value(cacheKey(tile->themeID())));
    }
}

void ThemePickerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureSampleShot();
}

void ThemePickerWidget::ensureSampleShot()
{
    const Orientation orientation = m_model->previewOrientation();
    // Stops when the shot exists or is being drawn. sync() comes here on each change while
    // visible, so without the pending set one orientation could be rendered several times at once.
    if (m_model->sampleShot(orientation) || m_shotsPending.contains(int(orientation)))
        return;
    m_shotsPending.insert(int(orientation));
    QPointer<ThemePickerWidget> self(this);
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda, which is gone by the time
    // the coroutine resumes.
    [](QPointer<ThemePickerWidget> self, Orientation orientation) -> QCoro::Task<void> {
        auto drawing = runInBackground(
            [orientation] { return SampleAppScreen::render(orientation, SampleAppScreen::defaultAccent()); });
        const QImage image = co_await std::move(drawing);
        // The widget may have been destroyed during the wait; the QPointer is then null and no
        // member may be touched.
        if (!self)
            co_return;
        // Removed before the shot is stored, because setSampleShot() signals and sync() leads
        // straight back into ensureSampleShot(), which then finds the stored shot.
        self->m_shotsPending.remove(int(orientation));
        // A render that gives no picture is tried again only at the next change of orientation.
        self->m_model->setSampleShot(orientation, image);
    }(self, orientation);
}

void ThemePickerWidget::requestPreview(ThemeTile *tile)
{
    // Fixed at the time of the request, so the picture is filed under the platform, orientation
    // and shot state it was composed for, even if the model changes meanwhile.
    const QString key = cacheKey(tile->themeID());
    if (m_cache.contains(key) || m_pending.contains(key))
        return;
    const auto &themes = ScreenTheme::all();
    const auto theme = std::find_if(
        themes.cbegin(), themes.cend(), [tile](const ScreenTheme &t) { return t.id == tile->themeID(); });
    if (theme == themes.cend())
        return;
    m_pending.insert(key);
    const ComposedScreen screen = m_model->tile(*theme);
    // At least two pixels per unit, so a 140 wide tile gets a 280 pixel wide picture on a plain
    // display and a 420 pixel one at a ratio of 3.
    const double scale = qMax(2.0, devicePixelRatioF());
    QPointer<ThemePickerWidget> self(this);
    [](QPointer<ThemePickerWidget> self, ComposedScreen screen, double scale, QString key) -> QCoro::Task<void> {
        auto rendering = runInBackground([screen, scale] { return renderTile(screen, scale); });
        const QImage image = co_await std::move(rendering);
        if (!self)
            co_return;
        self->m_pending.remove(key);
        self->m_cache.insert(key, image);
        // The tile that asked is not remembered, since the tiles may have been rebuilt during the
        // wait. Each current tile is compared by its present key instead; if none matches, the
        // picture waits in the cache for a later rebuildTiles().
        for (ThemeTile *shown : std::as_const(self->m_tiles)) {
            if (!shown->themeID().isEmpty() && self->cacheKey(shown->themeID()) == key)
                shown->setPreview(image);
        }
    }(self, screen, scale, key);
}

void ThemePickerWidget::renderAllTiles()
{
    const Orientation orientation = m_model->previewOrientation();
    // Comes before any key is made, so that the pictures include the sample screen. Setting it
    // signals and runs sync(), which may rebuild the tiles, so the loop over them has to start
    // afterwards.
    if (!m_model->sampleShot(orientation))
        m_model->setSampleShot(orientation, SampleAppScreen::render(orientation, SampleAppScreen::defaultAccent()));
    const double scale = qMax(2.0, devicePixelRatioF());
    for (ThemeTile *tile : std::as_const(m_tiles)) {
        if (tile->themeID().isEmpty())
            continue;
        const QString key = cacheKey(tile->themeID());
        // Composes on the calling thread and blocks until done, but reuses pictures that earlier
        // requests have already cached.
        if (!m_cache.contains(key)) {
            for (const ScreenTheme &theme : ScreenTheme::all()) {
                if (theme.id == tile->themeID())
                    m_cache.insert(key, renderTile(m_model->tile(theme), scale));
            }
        }
        tile->setPreview(m_cache.value(key));
    }
}
