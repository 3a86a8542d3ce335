#pragma once

#include <QColor>
#include <QWidget>

// A small coloured label for states and badges: bold caption-2 text in the tint, on a faint
// capsule of the tint (0.18) with a slightly stronger outline (0.35).
class StatusPill : public QWidget
{
    Q_OBJECT
public:
    StatusPill(const QString &text, const QColor &tint, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_tint;
};
