#pragma once

#include <QProxyStyle>

class QAction;
class QStyleOptionProgressBar;

// The kit's look for the stock controls screens use as they are: menus and the lists of combo
// boxes on the dark panel with a violet highlight, combo boxes on the lavender field surface with
// the chevron badge, check boxes and radio buttons whose unchecked state shows a light outline,
// thin scroll bars without arrow buttons, thin capsule progress bars, the brand slider, and tooltips on the
// menus' dark panel. Built over Fusion, which draws everything else from the brand palette. Installed
// once for the whole application, so no screen dresses a stock control by hand. Value controls
// (combo boxes, sliders, spin boxes) take the wheel only once focused; until then it scrolls the
// page around them.
class BrandStyle : public QProxyStyle
{
    Q_OBJECT
public:
    BrandStyle();

    // The brand slider: a 4-pixel track filled in violet up to the knob, optional tick marks below
    // it, a white knob. `ticks` of 0 or 1 draws none.
    static void paintSlider(
        QPainter &painter, const QRectF &groove, const QRectF &handle, int ticks, bool enabled, bool focused);

    // A menu action that removes or gives something up: its text is drawn in the kit's red.
    static void setDestructive(QAction *action);
    static bool isDestructive(const QAction *action);

    // A progress bar: a capsule track at most 6 pixels thick, the done part in violet.
    static void paintProgress(QPainter *painter, const QRectF &rect, const QStyleOptionProgressBar &bar);
    // The white tick of a checked box, drawn inside `box`.
    static void paintCheckMark(QPainter &painter, const QRectF &box);

    int pixelMetric(
        PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
        const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
        QStyleHintReturn *returnData = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
