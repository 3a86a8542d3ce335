#pragma once

#include <QAbstractButton>
#include <QColor>

// A plain icon-only button: one of our symbols in a fixed square, no bezel, the whole square
// clickable. The tooltip doubles as the accessible name.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(const QString &symbol, const QString &label, int size = 24, int glyphSize = 14, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    int glyphSize() const { return m_glyph; }
    // Sets the tooltip and the accessible name together.
    void setLabel(const QString &label);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_color;
    int m_size;
    int m_glyph;
};
