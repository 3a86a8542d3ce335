#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

// In-window modal sheets. A sheet sits centred over its window on a dimmed layer that takes
// every click; sheets stack, only the top one takes keys, and focus cannot leave it for the
// window behind. Return presses the top sheet's default button (a QPushButton with `isDefault`),
// Escape runs the sheet's escape handler, or closes it when it has none. Nothing runs a nested
// event loop: presenting returns at once, and the owner hears of a close through `dismissed`.
class SheetHost : public QWidget
{
    Q_OBJECT
public:
    struct Size
    {
        QSize ideal; // a zero height means the content's own height for the chosen width
        QSize minimum {0, 0};
        QSize maximum {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        // At least as large as the sheet right below it, whatever the window's size, so no strip
        // of that sheet (its buttons among them) peeks out beside this one.
        bool spansBelow = false;
    };
    static constexpr int windowMargin = 20;
    // A sheet whose height comes this close to the window's room (less its margins) is given all
    // of that room.
    static constexpr int fillWithin = 80;

    // The host of the window `widget` is in, made on first use.
    static SheetHost *of(QWidget *widget);
    ~SheetHost() override;

    // Shows `content` as the top sheet; the host owns it from now on and deletes it on close.
    // `presenter` is the widget the sheet is shown for (the screen that asked for it, or the
    // window itself for a sheet of the whole window): the sheet goes with it when that screen is
    // taken away (`dismissPresentedWithin`).
    void present(QWidget *content, const Size &size, QWidget *presenter);
    // Closes `content`'s sheet (sheets above it stay). Does nothing for an unknown widget.
    void dismiss(QWidget *content);
    void dismissTop();
    // Closes every sheet shown for `root` or anything inside it, and every sheet shown from those
    // sheets in turn, before `root` is taken away: nothing of it is left on screen to be typed into.
    // A sheet whose presenter is gone goes too. Sheets of the window itself stay.
    void dismissPresentedWithin(QWidget *root);

    // A widget at the window's foot that sheets leave uncovered and within reach: while it shows,
    // the dimmed layer (and the sheets on it) ends above it. For a notice whose action must stay
    // reachable while a sheet is open.
    void keepReachable(QWidget *footer);

    QWidget *topSheet() const;
    int count() const;
    // The frame `content` is shown in (its size is the sheet's size), or nullptr.
    QWidget *frameOf(QWidget *content) const;
    // The widget `content`'s sheet was shown for (for a sheet shown from another sheet, what that
    // one was shown for); nullptr when unknown or gone.
    QWidget *presenterOf(QWidget *content) const;

    // The sheet frame `widget` lies in and, in `shape`, the frame's rounded outline in the
    // frame's coordinates; nullptr outside a sheet.
    static QWidget *backgroundFrame(const QWidget *widget, QPainterPath *shape = nullptr);

    // Whether a sheet of `widget`'s window lies over it (it is outside the top sheet): it cannot be
    // reached and shows only dimmed, so it need not animate.
    static bool isBeneathSheet(const QWidget *widget);

    // Whether the sheet frame `frame` is left undrawn under a top sheet that spans its height.
    static bool isCovered(const QWidget *frame);

    // What Escape does on `content`'s sheet (by default: close it).
    static void setEscapeHandler(QWidget *content, std::function<void()> handler);

    // The sheet's size for a window of `window`: the ideal within the minimum and maximum, then
    // capped by the window less its margins (the window wins over the minimum); within
    // `fillWithin` of that room's height, as tall as the room (up to the maximum).
    static QSize fittedSize(const Size &size, QSize window, int contentHeightForWidth = 0);

Q_SIGNALS:
    void presented(QWidget *content);
    void dismissed(QWidget *content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Layer
    {
        QPointer<QWidget> content;
        QWidget *frame;
        Size size;
        QPointer<QWidget> focusBefore;
    };
    // The widget the layer's sheet was shown for (its frame keeps it); nullptr once it is gone.
    static QWidget *presenterOf(const Layer &layer);
    explicit SheetHost(QWidget *window);
    void relayout();
    static void setCovered(QWidget *frame, bool covered);
    void remove(int index);
    void onFocusChanged(QWidget *old, QWidget *now);

    QList<Layer> m_layers;
    QPointer<QWidget> m_footer;
};
