#pragma once

#include <QCursor>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// What the kit's buttons share: a label of an optional leading glyph (one of our symbols, or a
// spinner) and the button's text, 6 pt apart, centred in the capsule the subclass paints.
class KitButton : public QPushButton
{
    Q_OBJECT
public:
    enum class Glyph { none, symbol, spinner };

    explicit KitButton(const QString &text, QWidget *parent = nullptr);
    ~KitButton() override;

    // Shows the symbol `name` before the text (an empty name shows none).
    void setSymbol(const QString &name);
    QString symbol() const { return m_symbol; }
    // Shows a spinner in place of the symbol.
    void setSpinner(bool spinning);
    Glyph glyph() const;
    // Stretch the capsule to the width offered (the label stays centred).
    void setFillsWidth(bool fills);
    // Whether frames are being drawn (a shine or a spinner on screen with animations on).
    bool isAnimating() const;
    // How far the button is pressed in: 0 up, 1 down. A press or a release eases out over 0.12 s.
    double pressAmount() const;
    // The capsule's own pixels (where a shine's band moves), with a pixel of its edge around.
    QRect capsuleArea() const;
    // One frame of the shared shine clock: `whole` when the glow around the capsule moves too,
    // otherwise only the band inside the capsule did.
    virtual void shineFrame(bool whole);

    // The room around the capsule for the glow and the shadow.
    QMargins glowRoom() const;
    // The capsule's height at the button's own size: its label and padding.
    int naturalCapsuleHeight() const;
    // The tallest capsule beside it in its row, which it then takes: that capsule's height and the
    // room its button keeps above and below it, so the two capsules stand level (the label stays
    // centred). A height of 0 gives the button its own again. Kept by the kit's layout
    // (CapsuleLayout).
    void setRowCapsule(int height, int roomAbove, int roomBelow);
    int rowCapsuleHeight() const { return m_rowCapsuleHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The capsule's padding around the label and the room around the capsule.
    virtual QMargins padding() const = 0;
    virtual QMargins outerMargins() const = 0;

    QRectF capsuleRect() const;
    // Only the capsule takes a click: the room around it may reach over a neighbour's edge.
    bool hitButton(const QPoint &pos) const override;
    // A press, its moves and its release outside the capsule go to the control under the pointer,
    // and the pointer there shows that control's cursor, as if the room around the capsule were
    // not there.
    bool event(QEvent *event) override;
    void paintLabel(QPainter &painter, const QRectF &capsule, const QColor &color) const;
    void syncTimer();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // True while the button holds a focus that came by keyboard (Tab, a shortcut): it draws its
    // focus ring then, and not after a click.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    // The ring just outside the capsule, while `showsFocusRing`.
    void paintFocusRing(QPainter &painter, const QRectF &capsule) const;
    // Whether the subclass needs frames of its own while shown (a spinner).
    virtual bool animates() const;
    // Whether it shines while shown: its frames come from the shared ShineTimer.
    virtual bool shines() const { return false; }

    QTimer m_frames;

private:
    QSize labelSize() const;
    // The control under `global` once this button and the rooms of other kit buttons there are
    // looked through; none when only the window itself lies there.
    QWidget *controlBeneath(const QPoint &global) const;
    bool passOn(QMouseEvent *event);
    void followPointer(const QPoint &pos, const QPoint &global);
    // Starts the press transition when the button went down or up.
    void followPress();

    // The room the row's tallest capsule keeps beyond this button's own above and below.
    QMargins rowRoom() const;

    QString m_symbol;
    int m_rowCapsuleHeight = 0;
    int m_rowRoomAbove = 0;
    int m_rowRoomBelow = 0;
    bool m_spinner = false;
    bool m_pressedIn = false; // where the press transition is heading
    double m_pressAmount = 0;
    bool m_keyboardFocus = false;
    QPointer<QWidget> m_passedTo; // the control a press outside the capsule went to, until its release
    bool m_pointerOutside = false; // the pointer is over the room around the capsule
    QCursor m_ownCursor;
};
