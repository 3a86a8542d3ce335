#pragma once

#include <QColor>
#include <QLinearGradient>
#include <optional>
#include <QWidget>

// One of our own symbols (SymbolCatalog) drawn in one colour, fitted into the widget's square.
class SymbolIcon : public QWidget
{
    Q_OBJECT
public:
    SymbolIcon(const QString &name, QColor color, int size, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // A brush over the whole symbol in place of the colour (a gradient); none clears it.
    void setGradient(std::optional<QLinearGradient> gradient);
    void setRotation(double degrees);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QColor m_color;
    int m_size;
    double m_rotation = 0;
    std::optional<QLinearGradient> m_gradient;
};
