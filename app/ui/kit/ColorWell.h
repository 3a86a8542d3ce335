#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;
class QAbstractButton;

// Asks the user for a colour (never with opacity) without a nested event loop: `pick` returns at
// once and the chosen colour arrives through the callback, which a cancel never calls. Tests put
// a recorder in place of the panel.
namespace ColorPanel {
using Picked = std::function<void(const QColor &color)>;
using Handler = std::function<void(QWidget *parent, const QColor &initial, const QString &title, Picked picked)>;
void pick(QWidget *parent, const QColor &initial, const QString &title, Picked picked);
// Replaces the panel and returns the previous handler; an empty handler restores the panel.
Handler setHandler(Handler handler);
} // namespace ColorPanel

// A titled colour well: a swatch of the shown colour and its title beside it; a click opens the
// colour panel and reports the chosen colour (opaque). The colour belongs to the screen: `setColor`
// shows it, `colorPicked` reports the user's choice.
class ColorWell : public QWidget
{
    Q_OBJECT
public:
    explicit ColorWell(const QString &title, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QString title() const;
    // Opens the panel, as a click does.
    void choose();

Q_SIGNALS:
    void colorPicked(const QColor &color);

private:
    QAbstractButton *m_swatch;
    QLabel *m_title;
    QColor m_color;
};
