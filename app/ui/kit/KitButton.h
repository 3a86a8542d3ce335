#pragma once

#include <QMargins>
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

    // Shows the symbol `name` before the text (an empty name shows none).
    void setSymbol(const QString &name);
    QString symbol() const { return m_symbol; }
    // Shows a spinner in place of the symbol.
    void setSpinner(bool spinning);
    Glyph glyph() const;
    // Stretch the capsule to the width offered (the label stays centred).
    void setFillsWidth(bool fills);
    // Whether frames are being drawn (a shine or a spinner on screen with animations on).
    bool isAnimating() const { return m_frames.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The capsule's padding around the label and the room around the capsule.
    virtual QMargins padding() const = 0;
    virtual QMargins outerMargins() const = 0;

    QRectF capsuleRect() const;
    void paintLabel(QPainter &painter, const QRectF &capsule, const QColor &color) const;
    void syncTimer();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Whether the subclass needs frames while shown (a shine, a spinner).
    virtual bool animates() const;

    QTimer m_frames;

private:
    QSize labelSize() const;

    QString m_symbol;
    bool m_spinner = false;
};
