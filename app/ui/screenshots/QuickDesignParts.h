#pragma once

#include "app/ui/kit/TextStyle.h"

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QPoint>
#include <QString>
#include <optional>

class QDropEvent;
class QLayout;
class QMouseEvent;
class QObject;
class QPixmap;
class QScrollArea;
class QWidget;

// Small helpers the Quick Design card's pieces share (the card, its drop zone and status rows,
// the staged grid and the strip of screens).
namespace quickdesign {

QColor orange();
QColor systemGray(double opacity);
// Runs a model action that outlives the click (the model guards itself after each wait).
void start(QCoro::Task<void> task, QObject *context);
// Deletes every item of a layout (widgets included).
void clear(QLayout *layout);
// Shows the widgets of a layout at once. A widget added to a layout that is on screen shows only
// with the next event round, and until then the layout leaves it out of its size: a height taken
// right after adding rows counts them all only after this.
void showLaidOut(QLayout *layout);
// A symbol before a label, in one row.
QWidget *symbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
    std::optional<QFont::Weight> weight, QWidget *parent, bool wraps = false);
// A scroll area that shows the card through it (a scroll area paints its content's background).
QScrollArea *clearScroll(QWidget *content, Qt::ScrollBarPolicy horizontal, QWidget *parent);
// The card's own drags carry their payload in a private type; the drop targets take only drags
// that started inside the same card.
std::optional<QString> ownPayload(const QDropEvent *event, const QWidget *card);
void startDrag(QWidget *source, const QString &payload, const QPixmap &picture);

// Turns a press and a long enough move into a drag of one of the card's payloads; a press and
// release without that move is a click.
class DragStarter
{
public:
    void press(const QMouseEvent *event);
    void move(QWidget *source, const QMouseEvent *event, const QString &payload, int pictureHeight);
    // Whether the release ends a click.
    bool release(const QMouseEvent *event);

private:
    std::optional<QPoint> m_at;
};

} // namespace quickdesign
