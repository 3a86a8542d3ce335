/*
 * Lays the staged shots out as a table, devices down and screens across, with a tray below for
 * shots that have no device. Drags, menus and buttons only call the model; the widgets never move
 * a shot themselves. StagedGrid::sync() then sees a changed signature and rebuilds the headers,
 * cells and tray from the model. Cells and headers therefore take what they show in their
 * constructors. The payload's prefix, item: for a shot or screen: for a header, decides which
 * places accept a drag.
 */
#pragma once

#include "app/compose/SymbolCatalog.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Transition.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/QuickDesignParts.h"
#include "app/ui/screenshots/StagedShotViewerWidget.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

// The Quick Design card's staged shots: a grid of screens, each with its shots per device, the
// unsorted row and the cells shots are dragged between. Built and synchronised by
// QuickDesignCardWidget.
namespace quickdesign {

// A staged shot's picture: fitted, rounded, with its remove button, dimmed with the badge when
// the store will not take it. A click opens it full size; a drag carries it to another cell.
class ShotThumb : public QWidget
{
    Q_OBJECT
public:
    ShotThumb(QuickDesignCard *model, QuickDesignCard::Staged shot, double height, bool beyond, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
        , m_shot(std::move(shot))
        , m_beyond(beyond)
    {
        setObjectName(QStringLiteral("stagedThumb"));
        setToolTip(tr("Click to view full size. Drag to move."));
        setCursor(Qt::PointingHandCursor);
        double width = 150;
        // The width follows the picture's shape up to 150. At height 240 a thumbnail of 100 by 200
        // gives 120; one of 400 by 200 would give 480 and is cut to 150, and the picture is then
        // fitted inside. Without a thumbnail the place is a square of at most 150.
        if (m_shot.thumbnail && !m_shot.thumbnail->isNull())
            width = std::min(150.0, height * m_shot.thumbnail->width() / std::max(1, m_shot.thumbnail->height()));
        else
            width = std::min(150.0, height);
        setFixedSize(int(std::round(width)), int(std::round(height)));
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

protected:
    // Shared by painting and the hit test, so the button is where it looks to be. In a thumb 150
    // wide it spans 128 to 146 across and 4 to 22 down.
    QRectF closeRect() const { return QRectF(width() - 22, 4, 18, 18); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        painter.save();
        painter.setClipPath(clip);
        // Set between save and restore, so only the picture or its placeholder is dimmed; the
        // badge and the remove button are drawn at full strength.
        painter.setOpacity(m_beyond ? 0.35 : 1);
        if (m_shot.thumbnail) {
            painter.drawImage(ShotImageView::fittedRect(m_shot.thumbnail->size(), rect()), *m_shot.thumbnail);
        } else {
            painter.fillRect(rect(), BrandPalette::glassFill);
            const QRectF icon(QPointF(width() / 2.0 - 14, height() / 2.0 - 14), QSizeF(28, 28));
            SymbolCatalog::paint(painter, u"photo", icon, BrandPalette::textSecondary);
        }
        painter.restore();
        if (m_beyond) {
            const QString text = tr("Won't be added");
            QFont font = TextStyles::font(TextStyle::caption2, QFont::Bold);
            painter.setFont(font);
            const QFontMetricsF metrics(font);
            // The text gets 6 pixels on each side and 2 above and below. The box then sits 6
            // pixels above the lower edge, and a radius of half its height makes it a capsule.
            const QSizeF badge(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
            const QRectF box(QPointF((width() - badge.width()) / 2, height() - badge.height() - 6), badge);
            QPainterPath capsule;
            capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
            painter.fillPath(capsule, orange());
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, text);
        }
        // The remove button: a white cross on a dark disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrandPalette::withOpacity(Qt::black, 0.6));
        painter.drawEllipse(closeRect());
        // Taking 5 off each side of the 18 pixel disc leaves a cross of 8.
        SymbolCatalog::paint(painter, u"xmark", closeRect().adjusted(5, 5, -5, -5), Qt::white);
    }

    void mousePressEvent(QMouseEvent *event) override { m_drag.press(event); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The payload carries the shot's id, not its place, so the drop target finds the shot
        // through the model. The drag picture is at most 120 tall.
        m_drag.move(this, event, QuickDesignCard::itemPayload(m_shot.id), 120);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // release() has to run on each mouse release because it also forgets the press. It returns
        // false after a drag, so dropping a shot neither removes nor opens it.
        if (!m_drag.release(event))
            return;
        // The clickable area is 4 larger on each side than the disc, 26 by 26, and reaches the
        // thumb's corner. It is tested first, since it lies inside the thumb and would otherwise
        // open the viewer.
        if (closeRect().adjusted(-4, -4, 4, 4).contains(event->position()))
            m_model->removeStaged(m_shot.id);
        else if (rect().contains(event->position().toPoint()))
            m_model->viewFullSize(m_shot);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        QuickDesignCard *model = m_model;
        // The actions capture this copy and the model pointer, so they do not read the thumb's
        // members when they run.
        const QuickDesignCard::Staged shot = m_shot;
        menu.addAction(tr("View full size"), this, [model, shot] { model->viewFullSize(shot); });
        QMenu *move = menu.addMenu(tr("Move to screen"));
        for (const auto &item : model->moveMenuItems(shot)) {
            const int screen = item.screen;
            move->addAction(item.title, this, [model, shot, screen] {
                // assign needs a device, and an unsorted shot has none. The submenu is disabled
                // for such a shot below, and this test guards the dereference.
                if (shot.device)
                    model->assign(shot.id, *shot.device, screen);
            });
        }
        move->setEnabled(shot.device.has_value() && !move->isEmpty());
        QMenu *device = menu.addMenu(tr("Device"));
        for (TargetPlatform d : model->deviceMenuDevices(shot))
            device->addAction(displayName(d), this, [model, shot, d] { model->chooseDevice(shot.id, d); });
        menu.addSeparator();
        menu.addAction(tr("Remove"), this, [model, shot] { model->removeStaged(shot.id); });
        menu.exec(event->globalPos());
    }

private:
    QuickDesignCard *m_model;
    QuickDesignCard::Staged m_shot;
    bool m_beyond;
    DragStarter m_drag;
};

// The two lines under a shot: its file name and its folder.
inline QWidget *caption(const QuickDesignCard::Staged &shot, QWidget *parent)
{
    // Fixed to the width of a grid column, so a long name cannot widen its cell. The full path
    // stays readable in the tooltip.
    auto *box = new QWidget(parent);
    box->setFixedWidth(150);
    box->setToolTip(shot.source);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QFileInfo info(shot.source);
    // For a source of shots/phone/home.png the lines read home.png in bold and phone in the
    // secondary colour.
    for (const auto &[text, color, weight] :
        {std::tuple {info.fileName(), BrandPalette::textPrimary, std::optional<QFont::Weight>(QFont::DemiBold)},
            std::tuple {info.dir().dirName(), BrandPalette::textSecondary, std::optional<QFont::Weight>()}}) {
        QLabel *label = KitLabels::make(QString(), TextStyle::caption2, color, weight, box);
        label->setAlignment(Qt::AlignHCenter);
        // The label is made empty and filled here because the shortening needs the metrics of its
        // final font. Cutting in the middle keeps the start of the name and its extension.
        label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, 150));
        column->addWidget(label);
    }
    return box;
}

// A screen's column header: draggable, and the place to drop another screen's header.
class ScreenHeader : public QWidget
{
    Q_OBJECT
public:
    ScreenHeader(QuickDesignCard *model, QWidget *card, int screen, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
        , m_card(card)
        , m_screen(screen)
    {
        setObjectName(QStringLiteral("screenHeader%1").arg(screen));
        setAcceptDrops(true);
        setToolTip(tr("Drag onto another screen to move this screen on every device"));
        setFixedWidth(150);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        // Has to be set before the label is made, as the label's colour depends on it. It is read
        // once; a later change shows when the grid builds new headers.
        m_dim = model->isBeyondEverywhere(screen);
        m_label = KitLabels::make(tr("Screen %1").arg(screen), TextStyle::caption,
            m_dim ? BrandPalette::textSecondary : BrandPalette::textPrimary, QFont::DemiBold, this);
        m_label->setAlignment(Qt::AlignCenter);
        // The height of 26 goes with the radius of 13 in paintEvent, which makes the ends full
        // half circles.
        m_label->setFixedSize(150, 26);
        column->addWidget(m_label);
        // While replacing, a second line tells which existing screen the column stands for, by its
        // headline in the current locale. A screen with no headline there is called a new screen.
        if (model->isReplacing()) {
            QString headline = ProjectScreens::headline(*model->project(), screen, model->locale());
            if (headline.isEmpty())
                headline = tr("New screen");
            QLabel *line = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textSecondary, std::nullopt, this);
            line->setAlignment(Qt::AlignHCenter);
            line->setText(QFontMetrics(line->font()).elidedText(headline, Qt::ElideRight, 150));
            column->addWidget(line);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // The capsule covers the label's area alone, not the headline line. A parent paints before
        // its children, so the text ends up on top of it.
        capsule.addRoundedRect(QRectF(m_label->geometry()), 13, 13);
        painter.fillPath(capsule, BrandPalette::withOpacity(BrandPalette::brandViolet, m_dim ? 0.05 : 0.15));
    }
    void mousePressEvent(QMouseEvent *event) override { m_drag.press(event); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Passing the header's own height leaves the height of the drag picture uncut.
        m_drag.move(this, event, QuickDesignCard::screenPayload(m_screen), height());
    }
    // A click on a header does nothing, so the result is dropped, but the call is needed to forget
    // the press.
    void mouseReleaseEvent(QMouseEvent *event) override { m_drag.release(event); }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // A shot dragged over a header is refused at once, as its payload starts with item:
        // instead.
        if (const auto payload = ownPayload(event, m_card); payload && payload->startsWith(QStringLiteral("screen:")))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const auto payload = ownPayload(event, m_card);
        // The model has the last word: it returns whether it took the drop, and a refused one is
        // reported back to the drag as ignored.
        if (payload && m_model->dropOnHeader(*payload, m_screen))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        QMenu *move = menu.addMenu(tr("Move screen to"));
        QuickDesignCard *model = m_model;
        const int from = m_screen;
        // Offers the other staged screens: with 1, 2 and 3 staged, the header of 2 lists 1 and 3.
        for (int to : model->stagedScreens()) {
            if (to != from)
                move->addAction(tr("Screen %1").arg(to), this, [model, from, to] { model->moveScreen(from, to); });
        }
        menu.exec(event->globalPos());
    }

private:
    QuickDesignCard *m_model;
    QWidget *m_card;
    int m_screen;
    bool m_dim = false;
    QLabel *m_label;
    DragStarter m_drag;
};

// One cell of the grid: the shot of a device and screen, or an empty place to drop one.
class GridCell : public QWidget
{
    Q_OBJECT
public:
    GridCell(QuickDesignCard *model, QWidget *card, TargetPlatform device, int screen, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
        , m_card(card)
        , m_device(device)
        , m_screen(screen)
    {
        // The name is unique within the grid, and rebuild() uses it as the key for what the cell
        // showed before.
        setObjectName(QStringLiteral("cell-%1-%2").arg(rawValue(device)).arg(screen));
        setAcceptDrops(true);
        const double tile = model->tileHeight(device);
        // Filled and empty cells have the same size, so the columns stay in line. The 30 beyond
        // the tile's height are for the gap and the caption.
        setFixedSize(150, int(std::round(tile + 30)));
        // The limit itself still fits: with a limit of 10, screen 10 is taken and screen 11 is
        // beyond.
        m_beyond = screen > model->screenLimit(device);
        // The shot is read once, here. A cell never changes its content; the grid replaces it with
        // a new one.
        if (const auto shot = model->stagedShot(device, screen)) {
            m_empty = false;
            auto *column = new QVBoxLayout(this);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            // The stretches above and below keep the picture and its caption together in the
            // middle of the cell.
            column->addStretch(1);
            column->addWidget(new ShotThumb(model, *shot, tile, m_beyond, this), 0, Qt::AlignHCenter);
            column->addWidget(caption(*shot, this), 0, Qt::AlignHCenter);
            column->addStretch(1);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A filled cell leaves the drawing to its thumb and caption.
        if (!m_empty)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel in on each side keeps the 1 pixel line wholly inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (m_beyond)
            painter.fillPath(shape, systemGray(0.08));
        QPen pen(systemGray(m_beyond ? 0.15 : 0.35), 1);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        painter.drawPath(shape);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Filled cells accept a shot here too; what happens to the shot already there is up to the
        // model's dropOnCell.
        if (const auto payload = ownPayload(event, m_card); payload && payload->startsWith(QStringLiteral("item:")))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const auto payload = ownPayload(event, m_card);
        // Ignoring the event covers both a foreign drag and a drop the model turned down.
        if (!payload || !m_model->dropOnCell(*payload, m_device, m_screen)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
    }

private:
    QuickDesignCard *m_model;
    QWidget *m_card;
    TargetPlatform m_device;
    int m_screen;
    bool m_beyond = false;
    bool m_empty = true;
};

// The staged shots by device and screen, the "Clear all" button and the tray of unsorted shots.
class StagedGrid : public QWidget
{
    Q_OBJECT
public:
    StagedGrid(QuickDesignCard *model, QWidget *card, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
        , m_card(card)
    {
        setObjectName(QStringLiteral("stagedGrid"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *header = new QHBoxLayout;
        header->addWidget(KitLabels::wrapping(tr("Sorted by device from each image's size. Drag a shot to another screen, "
                                                 "or drag a screen's header to move it on every device."),
                              TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this),
            1);
        header->addSpacing(8);
        m_clear = new BrandSecondaryButton(tr("Clear all"), false, this);
        m_clear->setSymbol(QStringLiteral("xmark.circle"));
        m_clear->setObjectName(QStringLiteral("clearAll"));
        m_clear->setToolTip(tr("Remove every screenshot waiting here. Nothing is added to the project."));
        header->addWidget(m_clear, 0, Qt::AlignTop);
        column->addLayout(header);
        connect(m_clear, &QAbstractButton::clicked, model, &QuickDesignCard::clearAll);

        // Made without a parent, since clearScroll passes it to the scroll area. It stays for the
        // grid's lifetime; rebuild() replaces only what is inside.
        m_rows = new QWidget;
        m_rowsLayout = new QVBoxLayout(m_rows);
        m_rowsLayout->setContentsMargins(0, 0, 0, 6);
        m_rowsLayout->setSpacing(8);
        m_scroll = clearScroll(m_rows, Qt::ScrollBarAsNeeded, this);
        m_scroll->setObjectName(QStringLiteral("gridScroll"));
        column->addWidget(m_scroll);

        m_tray = new QWidget(this);
        m_trayLayout = new QVBoxLayout(m_tray);
        m_trayLayout->setContentsMargins(0, 0, 0, 0);
        m_trayLayout->setSpacing(4);
        column->addWidget(m_tray);
    }

    void sync()
    {
        // Set ahead of the signature test because the phase is not part of the signature: a run
        // that starts or ends must switch the button without a rebuild.
        m_clear->setEnabled(!m_model->phase());
        QString signature = QStringLiteral("%1|%2|%3|%4").arg(m_model->isReplacing()).arg(m_model->firstFreeScreen())
                                .arg(m_model->maxScreens()).arg(m_model->locale().rawValue);
        // Each shot adds its id, device and screen, with the device part left empty for an
        // unsorted shot. Moving one shot from screen 1 to 2 thus changes the signature. Anything
        // new that the cells show has to be added here, or they keep their old look.
        for (const auto &s : m_model->staged())
            signature += QStringLiteral("|%1:%2:%3").arg(s.id.toString(), s.device ? rawValue(*s.device) : QString()).arg(s.screen);
        if (signature == m_signature)
            return;
        m_signature = signature;
        // The signature is stored before this call, so a sync() arriving while the grid is being
        // rebuilt with the same state returns early.
        rebuild();
    }

private:
    void rebuild()
    {
        // Takes the old headers and cells out of the layout at once but deletes them later, which
        // lets a cell finish the drop handler that led here.
        clear(m_rowsLayout);
        // What each cell and the tray showed before, so a change from a drop or a menu brings in
        // only the places whose shot changed, on the default animation.
        const QHash<QString, QUuid> before = std::exchange(m_shown, {});
        QList<QWidget *> changed;
        // Records what a place shows now and lists it as changed if it is new or its shot differs.
        // Moving a shot from screen 1 to an empty screen 2 lists both cells: one goes from the id
        // to null, the other from null to the id. The first build lists nothing, as m_built is
        // still false.
        const auto note = [&](QWidget *place, const QString &key, const QUuid &shot) {
            m_shown.insert(key, shot);
            if (m_built && (!before.contains(key) || before.value(key) != shot))
                changed << place;
        };
        const QList<TargetPlatform> devices = m_model->stagedDevices();
        const QList<int> screens = m_model->stagedScreens();
        // With only unsorted shots there are no devices, so the whole table hides and the tray
        // stands alone.
        m_scroll->setVisible(!devices.isEmpty());
        if (!devices.isEmpty()) {
            auto *headers = new QHBoxLayout;
            headers->setSpacing(8);
            // A blank as wide as the row labels: a widget, not a spacing, so the 8 between it and
            // the first header matches the 8 after each row label and the headers stand over
            // their cells.
            auto *corner = new QWidget(m_rows);
            // The 130 has to match the fixed width in rowLabel(), or the headers shift against
            // their columns.
            corner->setFixedSize(130, 1);
            headers->addWidget(corner, 0, Qt::AlignBottom);
            for (int n : screens)
                headers->addWidget(new ScreenHeader(m_model, m_card, n, m_rows), 0, Qt::AlignBottom);
            headers->addStretch(1);
            m_rowsLayout->addLayout(headers);
            for (TargetPlatform device : devices) {
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(rowLabel(device), 0, Qt::AlignVCenter);
                // Runs over the same list as the headers, so each cell falls under its own header,
                // and a device without a shot for a screen gets an empty cell there.
                for (int n : screens) {
                    auto *cell = new GridCell(m_model, m_card, device, n, m_rows);
                    const auto shot = m_model->stagedShot(device, n);
                    // An empty cell is recorded with the null id, so a cell that loses its shot
                    // counts as changed.
                    note(cell, cell->objectName(), shot ? shot->id : QUuid());
                    row->addWidget(cell, 0, Qt::AlignVCenter);
                }
                row->addStretch(1);
                m_rowsLayout->addLayout(row);
            }
            m_rowsLayout->addStretch(1);
            // Has to come before the height is taken on the next line; otherwise the new rows
            // could be missing from the size hint and the table would be too low.
            showLaidOut(m_rowsLayout);
            m_scroll->setFixedHeight(m_rows->sizeHint().height() + m_scroll->horizontalScrollBar()->sizeHint().height());
        }

        clear(m_trayLayout);
        const int unsorted = m_model->unsortedCount();
        m_tray->setVisible(unsorted > 0);
        // Tray cells are keyed by the shot's own id, not by position. When one shot leaves the
        // tray, the others keep their keys and are not faded in again.
        if (unsorted > 0)
            for (QWidget *cell : buildTray())
                note(cell, QStringLiteral("tray-") + cell->property("shot").toString(), cell->property("shot").toUuid());
        // Set after all places are noted, so the fade starts with the second build.
        m_built = true;
        Transition::fadeInEased(this, "staged", changed, Transition::defaultMilliseconds, Transition::easeInOut());
    }

    QWidget *rowLabel(TargetPlatform device)
    {
        auto *box = new QWidget(m_rows);
        box->setFixedWidth(130);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(symbolLabel(sfSymbol(device), displayName(device), TextStyle::subheadline,
            BrandPalette::textPrimary, QFont::DemiBold, box));
        const int limit = m_model->screenLimit(device);
        // The limit comes from the model per device; the family only picks which store the text
        // names.
        const QString takes = family(device) == PlatformFamily::apple ? tr("App Store takes %1").arg(limit)
                                                                       : tr("Play Store takes %1").arg(limit);
        column->addWidget(KitLabels::make(takes, TextStyle::caption2, BrandPalette::textSecondary, std::nullopt, box));
        // The orange line appears only when at least one shot of this device lies beyond the
        // limit.
        if (const int beyond = m_model->beyondCount(device); beyond > 0) {
            column->addWidget(KitLabels::make(tr("%1 won't be added").arg(beyond), TextStyle::caption2, orange(),
                QFont::DemiBold, box));
        }
        return box;
    }

    QList<QWidget *> buildTray()
    {
        // The cells go back to rebuild(), which notes them for the fade. Shots that have a device
        // are skipped below, as the table shows them.
        QList<QWidget *> cells;
        m_trayLayout->addWidget(symbolLabel(QStringLiteral("questionmark.circle.fill"),
            tr("Choose a device for these: pick from the menu, or drag onto a row above."), TextStyle::subheadline,
            orange(), QFont::DemiBold, m_tray, true));
        auto *strip = new QWidget;
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        const double height = m_model->trayHeight();
        for (const auto &shot : m_model->staged()) {
            if (shot.device)
                continue;
            auto *cell = new QWidget(strip);
            cell->setObjectName(QStringLiteral("trayCell"));
            // Carries the shot's id to rebuild(), which reads it back both as key and as value.
            cell->setProperty("shot", shot.id);
            cells << cell;
            auto *column = new QVBoxLayout(cell);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            auto *frame = new QWidget(cell);
            // A frame of fixed size around the thumb keeps captions and buttons level and centred,
            // whatever the picture's shape.
            frame->setFixedSize(150, int(std::round(height)));
            auto *frameLayout = new QHBoxLayout(frame);
            frameLayout->setContentsMargins(0, 0, 0, 0);
            // Passes false for beyond, because a store limit applies per device and this shot has
            // none yet.
            frameLayout->addWidget(new ShotThumb(m_model, shot, height, false, frame), 0, Qt::AlignCenter);
            column->addWidget(frame, 0, Qt::AlignHCenter);
            column->addWidget(caption(shot, cell), 0, Qt::AlignHCenter);
            auto *choose = new QPushButton(tr("Choose") + QStringLiteral(" \u25BE"), cell);
            choose->setObjectName(QStringLiteral("chooseDevice"));
            choose->setToolTip(tr("Which device this screenshot is for"));
            choose->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
            choose->setCursor(Qt::PointingHandCursor);
            // The button text already ends in an arrow, so the style sheet hides the indicator Qt
            // adds to a button with a menu.
            choose->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                                 " padding: 3px 8px; } QPushButton::menu-indicator { image: none; width: 0; }")
                                      .arg(orange().name()));
            // setMenu does not take ownership, so the button is made the menu's parent and the two
            // are deleted together.
            auto *menu = new QMenu(choose);
            QuickDesignCard *model = m_model;
            // The actions outlive this loop, so they capture a copy of the id and not the
            // reference to the shot.
            const QUuid id = shot.id;
            for (TargetPlatform d : model->deviceMenuDevices(shot))
                menu->addAction(displayName(d), choose, [model, id, d] { model->chooseDevice(id, d); });
            choose->setMenu(menu);
            column->addWidget(choose, 0, Qt::AlignHCenter);
            row->addWidget(cell, 0, Qt::AlignTop);
        }
        row->addStretch(1);
        QScrollArea *scroll = clearScroll(strip, Qt::ScrollBarAsNeeded, m_tray);
        // As with the table, the scroll bar's height is added so that a bar does not cover the
        // Choose buttons.
        scroll->setFixedHeight(strip->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
        m_trayLayout->addWidget(scroll);
        return cells;
    }

    QuickDesignCard *m_model;
    // Passed to headers and cells, which accept a drag only if it started inside this widget.
    QWidget *m_card;
    BrandSecondaryButton *m_clear;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_tray;
    QVBoxLayout *m_trayLayout;
    QString m_signature;
    // Maps each cell's name or tray key to the shot shown by the last build, with the null id for
    // an empty cell.
    QHash<QString, QUuid> m_shown;
    bool m_built = false;
};

} // namespace quickdesign
