/*
 * Shows the edited screen as a picture that is drawn again only when its inputs move, and turns
 * mouse drags and file drops on it into calls on the model or signals. Each `changed` of the model
 * runs sync(), which fits the widget's size, places the round button and compares frame keys
 * before asking for a repaint. paintEvent() then has renderFrame() rebuild the frame in layers: a
 * copy of the kept ground under the device, the device itself, and the kept texts and vignette
 * over it. A headline drag lives in the model while the mouse moves and is written to the style
 * once, on release. The model is held weakly, so the handlers check that it still exists before
 * they use it.
 */
#include "app/ui/editor/ScreenCanvasWidget.h"

#include "app/compose/BandedDrawing.h"
#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/editor/ScreenPreview.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The round full-screen button: the symbol on a dark translucent disc with a thin white ring.
class RoundButton : public IconButton
{
public:
    using IconButton::IconButton;

protected:
    // The disc's painter sits in its own block so that it has ended before the base class opens
    // its own: a widget can have only one active painter at a time. The disc goes first, which
    // puts the symbol on top of it.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // The half-pixel inset centres the 1-wide ring inside the widget: on a 30-wide button
            // the disc runs from 0.5 to 29.5 and the ring covers 0 to 30, so no edge is cut off.
            const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            p.setBrush(QColor(0, 0, 0, 102));
            p.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.25), 1));
            p.drawEllipse(disc);
        }
        IconButton::paintEvent(event);
    }
};

} // namespace

ScreenCanvasWidget::ScreenCanvasWidget(ScreenPreview *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("screenCanvas"));
    setAccessibleName(QCoreApplication::translate("ScreenPreview", "Live preview"));
    m_fullScreen = new RoundButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
        QCoreApplication::translate("ScreenPreview", "View full screen"), 30, 13, this);
    m_fullScreen->setObjectName(QStringLiteral("fullScreenButton"));
    m_fullScreen->setColor(Qt::white);
    // The model's flag is set before the signal goes out, so a receiver of `lightboxRequested`
    // already finds the lightbox marked as showing.
    connect(m_fullScreen, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setShowingLightbox(true);
        Q_EMIT lightboxRequested();
    });
    connect(model, &ScreenPreview::changed, this, &ScreenCanvasWidget::sync);
    setAcceptDrops(true);
    // Called last because it sizes the widget and shows, hides and moves the button, which must
    // exist by then.
    sync();
}

namespace {

// The first local file a drag carries; empty when it carries none.
QString droppedFile(const QMimeData *data)
{
    // Web addresses are skipped rather than ending the search, so a drag holding a web link
    // followed by a file still yields the file.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

// Accepting here is what lets a drop arrive at all. With no device slot to receive the picture, or
// no local file in the drag, the proposal is not accepted.
void ScreenCanvasWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_model && m_model->selectedSlot() && !droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ScreenCanvasWidget::dropEvent(QDropEvent *event)
{
    // The slot is asked for again, since the selection may have changed while the drag hovered.
    // The signal names the slot shown at the moment of the drop.
    const auto slot = m_model ? m_model->selectedSlot() : std::nullopt;
    const QString file = droppedFile(event->mimeData());
    if (!slot || file.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT screenshotDropped(slot->id(), file);
}

QSize ScreenCanvasWidget::sizeHint() const
{
    // Rounded up, so a canvas with a fractional side still fits: 193.8 × 420 gives a widget of 194
    // × 420. The fixed pair is used only when the model is gone.
    const QSizeF size = m_model ? m_model->canvasSize() : QSizeF(280, 420);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

// Runs on every change of the model, including ones that leave the picture alone, so each step
// first tests whether it has anything to do.
void ScreenCanvasWidget::sync()
{
    if (!m_model)
        return;
    const QSize size = sizeHint();
    // setFixedSize() sets the minimum and the maximum together, so comparing the minimum is enough
    // to tell whether the size is already right.
    if (minimumSize() != size)
        setFixedSize(size);
    m_fullScreen->setVisible(m_model->hasFullScreenButton());
    // Placed again once a headline drag has ended, so it does not jump about under the pointer.
    if (!m_dragging)
        placeFullScreenButton();
    // Opening a section emits `changed` without raising the revision, so the key stays equal and
    // no repaint is asked for.
    if (m_frameKey != frameKey())
        update();
}

// Reads the model without a check, so a caller must know that it is alive. The result is used to
// keep the button off the words; for grabbing the text, headlineRect() gives the whole block
// instead.
std::optional<QRectF> ScreenCanvasWidget::textBounds() const
{
    const ComposedScreen screen = m_model->composedScreen();
    const ComposedScreen::Layout l = screen.layout();
    if (l.foreground != ComposedScreen::Foreground::content || (!l.headline && !l.subtitle))
        return std::nullopt;
    // The glyphs as they are drawn, not the whole width the block is offered.
    const QRectF block = l.headlineBlock.translated(l.headlineOffset);
    // Starts as a null rectangle, which a union ignores. With only a subtitle the result is
    // therefore the subtitle's ink alone, not a box stretched to the origin.
    QRectF ink;
    double y = block.top();
    if (l.headline) {
        ink |= inkOf(*l.headline, block.width()).translated(block.left(), y);
        // The subtitle starts below the headline's laid-out height plus the gap, not below its
        // ink. Without a headline, `y` stays at the top of the block.
        y += l.headlineHeight + l.textGap;
    }
    if (l.subtitle)
        ink |= inkOf(*l.subtitle, block.width()).translated(block.left(), y);
    return ink;
}

QRectF ScreenCanvasWidget::inkOf(const HeadlineText &text, double width)
{
    // Every change of the editor places the full-screen button; the text's outline is kept
    // while its text, font and width stay, so a slider that moved neither text shapes nothing.
    return text.outline(width).boundingRect();
}

void ScreenCanvasWidget::placeFullScreenButton()
{
    // The top trailing corner, unless the headline or subtitle stands there: then the first
    // other corner the text leaves free, so the button never covers the words.
    const QSize button = m_fullScreen->size();
    // The far edges for the button's top left corner: a 420-wide canvas with a 30-wide button and
    // padding 8 gives 420 - 30 - 8 = 382.
    const int right = width() - button.width() - cornerPadding;
    const int bottom = height() - button.height() - cornerPadding;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int trailing = rtl ? cornerPadding : right;
    const int leading = rtl ? right : cornerPadding;
    // The order is the preference: the trailing side is tried top and bottom before the leading
    // side. In a right-to-left layout the two sides swap.
    const QPoint corners[] = {{trailing, cornerPadding}, {trailing, bottom}, {leading, cornerPadding}, {leading, bottom}};
    // Also the answer when the text reaches into all four corners, so the button then stays in the
    // top trailing one.
    QPoint chosen = corners[0];
    if (const auto text = m_model ? textBounds() : std::nullopt; text && !text->isEmpty()) {
        for (const QPoint &corner : corners) {
            // A little air around the disc: a glyph touching it reads as covered.
            if (!QRectF(QRect(corner, button)).adjusted(-4, -4, 4, 4).intersects(*text)) {
                chosen = corner;
                break;
            }
        }
    }
    m_fullScreen->move(chosen);
}

// Holds what the picture depends on. The headline drag is listed apart because moving it emits
// `changed` without raising the revision. Needs a live model.
ScreenCanvasWidget::FrameKey ScreenCanvasWidget::frameKey() const
{
    return {m_model->revision(), m_model->headlineDrag(), m_model->canvasSize(), devicePixelRatioF()};
}

void ScreenCanvasWidget::resizeEvent(QResizeEvent *)
{
    // The corners are worked out from the widget's width and height, so a new size moves them.
    placeFullScreenButton();
}

QImage ScreenCanvasWidget::picture(const ComposedScreen &screen, const QSizeF &size, double devicePixelRatio)
{
    // Must round exactly as renderFrame() does, or the two pictures would differ in size: 193.8
    // wide at ratio 2 gives 387.6, hence 388 pixels.
    const QSize pixels(int(std::lround(size.width() * devicePixelRatio)),
        int(std::lround(size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // The renderer's ground: see-through parts come out black, as in the exported file.
    image.fill(Qt::black);
    QPainter painter(&image);
    if (devicePixelRatio != 1)
        painter.scale(devicePixelRatio, devicePixelRatio);
    screen.paint(painter);
    painter.end();
    // Set only after painting. A painter opened on an image that already has a ratio scales by it
    // itself, and the explicit scale above would then count twice.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

// Rebuilds the frame without looking whether the key moved; paintEvent() makes that test. If the
// model is gone, the last frame is returned as it is.
QImage ScreenCanvasWidget::renderFrame()
{
    if (!m_model)
        return m_frame;
    // Recorded before drawing, so the key describes the very state this frame is drawn from.
    m_frameKey = frameKey();
    const ComposedScreen screen = m_model->composedScreen();
    const QSizeF size = m_model->canvasSize();
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
    auto underKey = std::make_pair(screen.underDeviceKey(), ratio);
    // Redrawn only when the pixel size, the ratio or the screen's own key for this part changes. A
    // device slider that leaves them alone goes straight on to the copy below.
    if (m_under.size() != pixels || m_underKey != underKey) {
        // As picture() draws it, stopping where the device starts.
        m_under = QImage(pixels, QImage::Format_RGB32);
        // The old key may stay in place here: a null image has no size, so the size test above
        // fails next time and the ground is tried again.
        if (m_under.isNull())
            return m_frame = QImage();
        m_under.fill(Qt::black);
        QPainter painter(&m_under);
        if (ratio != 1)
            painter.scale(ratio, ratio);
        screen.paintUnderDevice(painter);
        m_underKey = std::move(underKey);
    }
    // The last frame's memory is used again when nobody else holds it.
    if (m_frame.size() != pixels || m_frame.format() != QImage::Format_RGB32)
        m_frame = QImage(pixels, QImage::Format_RGB32);
    if (m_frame.isNull())
        return m_frame;
    // The reused frame still carries the ratio of its last round. It goes back to 1 so that the
    // painter below is scaled only once.
    m_frame.setDevicePixelRatio(1);
    // One copy of the whole block works because both images have the same size and format, and so
    // the same line length. bits() detaches first if a caller still holds the last returned frame,
    // which therefore keeps its picture.
    std::memcpy(m_frame.bits(), m_under.constBits(), size_t(m_under.sizeInBytes()));
    // A member is filled only when its layers are ready. One left empty tells the screen to draw
    // that part itself, so running short of memory costs time but not the picture.
    ComposedScreen::KeptParts kept;
    if (keepTextsOverDevice(screen, pixels, ratio))
        kept.textsOverDevice = [this](QPainter &p) { layOver(p, m_texts); };
    if (keepVignette(screen, pixels, ratio))
        kept.vignette = [this](QPainter &p) { layOver(p, m_vignette); };
    {
        QPainter painter(&m_frame);
        if (ratio != 1)
            painter.scale(ratio, ratio);
        screen.paintOverUnderDevice(painter, kept);
    }
    m_frame.setDevicePixelRatio(ratio);
    return m_frame;
}

void ScreenCanvasWidget::layOver(QPainter &painter, const std::vector<Layer> &layers)
{
    // Pixel for pixel onto the frame, which has no ratio of its own while it is drawn; in bands,
    // so a layer the size of the frame is not handed to Qt's thread pool.
    painter.save();
    painter.resetTransform();
    for (const Layer &layer : layers) {
        // `at` counts frame pixels from the top left, which is why the painter's scale was reset
        // above: at ratio 2 it would otherwise land at twice the distance.
        BandedDrawing::draw(painter, QRectF(layer.at, layer.image.size()),
            [&](QPainter &p) { p.drawImage(layer.at, layer.image); });
    }
    painter.restore();
}

std::optional<std::vector<ScreenCanvasWidget::Layer>> ScreenCanvasWidget::layerOf(
    const QSize &pixels, double ratio, const std::function<void(QPainter &)> &paint)
{
    // Drawn as the frame is: the same size, scale and clip, so every edge covers a pixel by the
    // same amount.
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    // No value means the layer could not be made, while an empty list means that nothing was
    // drawn. Callers treat the second as a valid kept result.
    if (layer.isNull())
        return std::nullopt;
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        if (ratio != 1)
            painter.scale(ratio, ratio);
        paint(painter);
    }
    std::vector<Layer> cut;
    if (const QRect ink = inkOfLayer(layer); !ink.isEmpty())
        cut.push_back({layer.copy(ink), ink.topLeft()});
    return cut;
}

// True means `m_texts` matches this screen and ratio, even if it is empty. The key is stored only
// after both texts have been drawn, so a half-finished set is never taken for a complete one.
bool ScreenCanvasWidget::keepTextsOverDevice(const ComposedScreen &screen, const QSize &pixels, double ratio)
{
    auto key = screen.textsOverDeviceKey();
    if (!key) {
        m_texts.clear();
        m_textsKey.reset();
        return false;
    }
    auto keyAtRatio = std::make_pair(std::move(*key), ratio);
    if (m_textsKey == keyAtRatio)
        return true;
    m_texts.clear();
    m_textsKey.reset();
    // Each text gets a layer of its own, so the cut leaves out the clear space between them. The
    // headline comes first and layOver() keeps that order.
    for (const auto text : {ComposedScreen::Text::headline, ComposedScreen::Text::subtitle}) {
        auto layer = layerOf(pixels, ratio, [&](QPainter &p) { screen.paintTextOverDevice(p, text); });
        if (!layer) {
            m_texts.clear();
            return false;
        }
        m_texts.insert(m_texts.end(), layer->begin(), layer->end());
    }
    m_textsKey = std::move(keyAtRatio);
    return true;
}

bool ScreenCanvasWidget::keepVignette(const ComposedScreen &screen, const QSize &pixels, double ratio)
{
    const auto vignette = screen.vignette();
    if (!vignette) {
        m_vignette.clear();
        m_vignetteKey.reset();
        return false;
    }
    VignetteKey key {*vignette, screen.canvasSize, ratio};
    if (m_vignetteKey == key)
        return true;
    // The key goes before the new drawing is tried. If that fails, no key is left that could match
    // layers which are no longer there.
    m_vignetteKey.reset();
    auto layer = layerOf(pixels, ratio, [&](QPainter &p) { screen.paintVignette(p); });
    if (!layer) {
        m_vignette.clear();
        return false;
    }
    m_vignette = std::move(*layer);
    m_vignetteKey = key;
    return true;
}

// Returns an empty rectangle for a layer that is clear throughout.
QRect ScreenCanvasWidget::inkOfLayer(const QImage &layer)
{
    int top = layer.height(), bottom = -1, left = layer.width(), right = -1;
    for (int y = 0; y < layer.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        int first = 0;
        // In the premultiplied format no colour channel exceeds the alpha, so a fully clear pixel
        // is the number 0 and one comparison covers all four channels.
        while (first < layer.width() && line[first] == 0)
            ++first;
        if (first == layer.width())
            continue;
        int last = layer.width() - 1;
        // Needs no lower bound: the row is known to hold ink at `first`, where the scan stops at
        // the latest.
        while (line[last] == 0)
            --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // Both corner points belong to the rectangle: ink in columns 2 to 7 and rows 3 to 5 gives one
    // 6 wide and 3 high.
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void ScreenCanvasWidget::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    // The key is compared here as well as in sync(), because a move to a display with another
    // pixel ratio can bring a paint without any change of the model.
    if (m_frame.isNull() || m_frameKey != frameKey())
        renderFrame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), m_model->canvasSize());
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const QColor outlineColour = BrandPalette::withOpacity(BrandPalette::textTertiary, 0.4);
    // The paths and the outline's layer are rebuilt when the canvas size, the painter's scale or
    // the outline's colour differs from the kept ones.
    if (!m_edge || m_edge->size != box.size() || m_edge->scale != scale || m_edge->colour != outlineColour) {
        Edge edge {box.size(), scale, outlineColour, ContinuousCorners::roundedRect(box, 12),
            ContinuousCorners::roundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12), QImage()};
        if (scale > 1) {
            edge.outlineLayer = QImage(QSize(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale))),
                QImage::Format_ARGB32_Premultiplied);
            if (!edge.outlineLayer.isNull()) {
                edge.outlineLayer.fill(Qt::transparent);
                QPainter layer(&edge.outlineLayer);
                layer.setRenderHint(QPainter::Antialiasing);
                layer.scale(scale, scale);
                layer.setPen(QPen(outlineColour, 1));
                layer.setBrush(Qt::NoBrush);
                layer.drawPath(edge.outline);
                layer.end();
                edge.outlineLayer.setDevicePixelRatio(scale);
            }
        }
        // Stored only once the layer is finished, since the drawing above still reads the outline
        // from the local value.
        m_edge = std::move(edge);
    }
    painter.save();
    // The clip is limited to the picture by the save and restore, so the outline drawn later keeps
    // its full width along the rounded edge.
    painter.setClipPath(m_edge->clip);
    painter.drawImage(box, m_frame);
    painter.restore();
    paintEmptyBackground(painter, box);
    // The layer only where it lands on whole device pixels at its own scale.
    const bool layerFits = !m_edge->outlineLayer.isNull() && device.type() <= QTransform::TxScale
        && device.m22() == scale && device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
    if (layerFits) {
        painter.drawImage(QPointF(0, 0), m_edge->outlineLayer);
        return;
    }
    painter.setPen(QPen(outlineColour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_edge->outline);
}

void ScreenCanvasWidget::paintEmptyBackground(QPainter &painter, const QRectF &box) const
{
    // An image background with nothing to show yet: say where to pick one, or that it failed.
    const TemplateOverrides style = m_model->currentStyle();
    if (style.backgroundMode() != BackgroundMode::image || style.isMarketingRaw.value_or(false))
        return;
    // There are three cases: no path chosen shows a symbol with the hint, a path that leads to no
    // file or whose loading failed shows a symbol alone, and a picture still loading shows
    // nothing, so the failure mark does not flash up.
    if (!style.backgroundImagePath) {
        SymbolCatalog::paint(painter, u"photo.fill", QRectF(box.center().x() - 11, box.center().y() - 22, 22, 22),
            BrandPalette::withOpacity(Qt::white, 0.3));
        painter.setPen(BrandPalette::withOpacity(Qt::white, 0.5));
        painter.setFont(TextStyles::font(TextStyle::caption2));
        painter.drawText(QRectF(box.left() + 8, box.center().y() + 4, box.width() - 16, 30), Qt::AlignHCenter | Qt::TextWordWrap,
            QCoreApplication::translate("ScreenPreview", "Pick an image in the Background section"));
        return;
    }
    const auto file = m_model->backgroundImageFile();
    if (!file || m_model->images().phase(*file) == EditorImages::Phase::failed)
        SymbolCatalog::paint(painter, u"photo", QRectF(box.center().x() - 12, box.center().y() - 12, 24, 24),
            BrandPalette::withOpacity(Qt::white, 0.4));
}

// The whole block offered to the text, wider than its ink, so a press beside a short line still
// takes hold of the headline.
std::optional<QRectF> ScreenCanvasWidget::headlineRect() const
{
    if (!m_model)
        return std::nullopt;
    const ComposedScreen screen = m_model->composedScreen();
    const ComposedScreen::Layout layout = screen.layout();
    if (layout.foreground != ComposedScreen::Foreground::content || (!layout.headline && !layout.subtitle))
        return std::nullopt;
    return layout.headlineBlock.translated(layout.headlineOffset);
}

// Forgets any earlier press before anything else. Only a left press inside the text block arms a
// drag; without `m_pressAt` the later moves do nothing.
void ScreenCanvasWidget::mousePressEvent(QMouseEvent *event)
{
    m_dragging = false;
    m_pressAt.reset();
    if (event->button() == Qt::LeftButton) {
        if (const auto rect = headlineRect(); rect && rect->contains(event->position()))
            m_pressAt = event->position();
    }
    QWidget::mousePressEvent(event);
}

void ScreenCanvasWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !m_model)
        return;
    const QPointF delta = event->position() - *m_pressAt;
    // The threshold counts only until the drag has begun. A move of (6, 8) is exactly 10 long and
    // starts it, while (6, 7) is about 9.2 and does not; once started, the text also follows back
    // to less than 10 from the press.
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < dragThreshold)
        return;
    m_dragging = true;
    // The distance is measured from the press, not from the last move, so each call replaces the
    // one before and no error adds up.
    m_model->setHeadlineDrag(QSizeF(delta.x(), delta.y()));
}

void ScreenCanvasWidget::mouseReleaseEvent(QMouseEvent *event)
{
    std::optional<QPointF> delta;
    // Taken before the press is forgotten below. A click that never passed the threshold leaves it
    // empty, and nothing is written.
    if (m_pressAt && m_dragging && m_model)
        delta = event->position() - *m_pressAt;
    m_pressAt.reset();
    // Must be cleared before the commit: the change that follows runs sync(), which leaves the
    // button where it is as long as a drag is on.
    m_dragging = false;
    // The commit redraws the canvas, and the button finds its corner for the text's new place.
    if (delta)
        m_model->commitHeadlineDrag(QSizeF(delta->x(), delta->y()));
}
