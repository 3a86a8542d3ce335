#pragma once

#include "app/compose/ComposedScreen.h"
#include "app/compose/HeadlineText.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class IconButton;
class ScreenPreview;

// The live canvas: the edited screen drawn by the composition engine at the editor's canvas size
// (the same picture the export draws, at canvas size), clipped to a rounded rectangle with a thin
// outline. The headline can be dragged (10-point threshold, one write on release), and a round
// button in the top trailing corner (another corner when the text stands there) opens the
// full-size viewer. A picture file dropped on it is offered as the shown device's screenshot, as
// a drop on that device's row of the pictures card is.
class ScreenCanvasWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenCanvasWidget(ScreenPreview *model, QWidget *parent = nullptr);

    // The screen drawn onto opaque black at `size` × `devicePixelRatio` pixels (lengths rounded).
    static QImage picture(const ComposedScreen &screen, const QSizeF &size, double devicePixelRatio);
    // Draws the current frame now (what the next paint shows) and returns it.
    QImage renderFrame();
    IconButton *fullScreenButton() const { return m_fullScreen; }
    // The headline's and subtitle's drawn extent on the canvas; nothing without either.
    std::optional<QRectF> textBounds() const;
    QSize sizeHint() const override;

    static constexpr double dragThreshold = 10;
    // The full-screen button's distance from the canvas corner.
    static constexpr int cornerPadding = 8;

Q_SIGNALS:
    void lightboxRequested();
    // A file was dropped on the canvas while it showed the device `slotID`.
    void screenshotDropped(const QString &slotID, const QString &file);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // A part of the frame drawn on a see-through layer, cut to its ink, and where it goes.
    struct Layer
    {
        QImage image;
        QPoint at;
    };
    void sync();
    void placeFullScreenButton();
    std::optional<QRectF> headlineRect() const;
    // The drawn extent of `text` laid out at `width`, in frame coordinates.
    static QRectF inkOf(const HeadlineText &text, double width);
    void paintEmptyBackground(QPainter &painter, const QRectF &box) const;
    // Keep the texts over the device, and the vignette, drawn for this screen, size and ratio
    // (drawing them when they changed); false when there are none or no memory for them (they
    // are drawn afresh).
    bool keepTextsOverDevice(const ComposedScreen &screen, const QSize &pixels, double ratio);
    bool keepVignette(const ComposedScreen &screen, const QSize &pixels, double ratio);
    // What `paint` draws at the frame's size and ratio on a see-through layer, cut to its ink
    // (nothing when it draws nothing); no value when there is no memory for it.
    static std::optional<std::vector<Layer>> layerOf(
        const QSize &pixels, double ratio, const std::function<void(QPainter &)> &paint);
    static void layOver(QPainter &painter, const std::vector<Layer> &layers);
    // The smallest rectangle holding every pixel of `layer` that is not fully clear.
    static QRect inkOfLayer(const QImage &layer);

    QPointer<ScreenPreview> m_model;
    IconButton *m_fullScreen;
    // What the frame was drawn from: it is drawn again only when one of these moves, not on
    // every change of the editor (a button label, an open section).
    struct FrameKey
    {
        quint64 revision = 0;
        QSizeF headlineDrag;
        QSizeF size;
        double devicePixelRatio = 0;
        friend bool operator==(const FrameKey &, const FrameKey &) = default;
    };
    FrameKey frameKey() const;

    QImage m_frame;
    std::optional<FrameKey> m_frameKey;
    // The background (and a headline the device covers) at the frame's pixels, kept while a
    // slider changes only the device: each frame starts as a copy of it.
    QImage m_under;
    std::optional<std::pair<ComposedScreen::UnderDeviceKey, double>> m_underKey;
    // Parts drawn over the device that a slider step seldom changes, each kept drawn on a
    // see-through layer cut to its ink: the headline and subtitle where they stand over the
    // device (at the bottom, or raised in front; shaping and filling the glyphs on every step was
    // most of such a frame), and the vignette's gradient. Each is one fill of one colour or one
    // gradient, so laying its layer over the frame gives the pixels drawing it there gives.
    std::vector<Layer> m_texts;
    std::optional<std::pair<ComposedScreen::TextsOverDeviceKey, double>> m_textsKey;
    std::vector<Layer> m_vignette;
    struct VignetteKey
    {
        ComposedScreen::Vignette vignette;
        QSizeF size;
        double devicePixelRatio = 0;
        friend bool operator==(const VignetteKey &, const VignetteKey &) = default;
    };
    std::optional<VignetteKey> m_vignetteKey;
    // The rounded clip and the thin outline for one size and scale: building both paths and
    // stroking the outline on every paint was most of the paint's own cost. The outline is kept
    // drawn on a see-through layer where the stroke is filled as a shape (wider than a device
    // pixel): drawing the layer then gives the very pixels the stroke gave.
    struct Edge
    {
        QSizeF size;
        double scale = 0;
        QColor colour;
        QPainterPath clip;
        QPainterPath outline;
        QImage outlineLayer;
    };
    std::optional<Edge> m_edge;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};
