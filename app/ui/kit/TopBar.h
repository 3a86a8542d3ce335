#pragma once

#include <QObject>

class QWidget;

// The bar across the top of a page (its title, back button, tabs and main actions) stands where a
// window's toolbar would: overlays that belong at the top of the window, such as the update
// banner, come down below it and leave its controls in reach.
namespace TopBar {

// `edge` is the lowest widget of a page's top bar; the bar ends at its bottom.
void mark(QWidget *edge);

// The lowest bottom edge, in `area`'s coordinates, of the marked bars shown inside `area`; 0 when
// none is shown.
int bottomIn(const QWidget *area);

// Reports when a marked bar is shown, hidden, moved or resized.
class Notifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};
Notifier *notifier();

} // namespace TopBar
