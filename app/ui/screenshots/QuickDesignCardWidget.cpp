#include "app/ui/screenshots/QuickDesignCardWidget.h"

#include "app/compose/ComposedScreen.h"
#include "app/compose/ProjectSlot.h"
#include "app/compose/SymbolCatalog.h"
#include "app/core/ProfileStore.h"
#include "app/design/MarketingScreen.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/ChipFlow.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/WorkButton.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/StagedShotViewerWidget.h"

#include <QApplication>
#include <QCoroTask>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quickdesign {

namespace {

QColor orange()
{
    return BrandPalette::systemOrange;
}

QColor systemGray(double opacity)
{
    return BrandPalette::withOpacity(QColor(0x8E, 0x8E, 0x93), opacity);
}

// Runs a model action that outlives the click (the model guards itself after each wait).
void start(QCoro::Task<void> task, QObject *context)
{
    QCoro::connect(std::move(task), context, [] {});
}

// Deletes every item of a layout (widgets included).
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

// A widget added to a layout that is on screen shows only with the next event round, and until
// then the layout leaves it out of its size. Showing them at once lets a height taken right after
// count every row.
void showLaidOut(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                widget->show();
        } else if (QLayout *inner = item->layout()) {
            showLaidOut(inner);
        }
    }
}

QWidget *symbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
    std::optional<QFont::Weight> weight, QWidget *parent, bool wraps = false)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const int size = TextStyles::spec(style).pixelSize + 2;
    layout->addWidget(new SymbolIcon(symbol, color, size, row), 0, wraps ? Qt::AlignTop : Qt::AlignVCenter);
    QLabel *label = wraps ? KitLabels::wrapping(text, style, color, weight, row) : KitLabels::make(text, style, color, weight, row);
    layout->addWidget(label, 1);
    return row;
}

// A scroll area that shows the card through it (a scroll area paints its content's background).
QScrollArea *clearScroll(QWidget *content, Qt::ScrollBarPolicy horizontal, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(horizontal);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// The card's own drags carry their payload in a private type; the drop targets take only drags
// that started inside the same card.
std::optional<QString> ownPayload(const QDropEvent *event, const QWidget *card)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasFormat(QuickDesignCard::dragMimeType()))
        return std::nullopt;
    const auto *source = qobject_cast<const QWidget *>(event->source());
    if (!source || !(source == card || card->isAncestorOf(source)))
        return std::nullopt;
    return QString::fromUtf8(data->data(QuickDesignCard::dragMimeType()));
}

void startDrag(QWidget *source, const QString &payload, const QPixmap &picture)
{
    auto *data = new QMimeData;
    data->setData(QuickDesignCard::dragMimeType(), payload.toUtf8());
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    drag->exec(Qt::MoveAction);
}

// Turns a press and a long enough move into a drag of one of the card's payloads; a press and
// release without that move is a click.
class DragStarter
{
public:
    void press(const QMouseEvent *event)
    {
        if (event->button() == Qt::LeftButton)
            m_at = event->position().toPoint();
    }
    void move(QWidget *source, const QMouseEvent *event, const QString &payload, int pictureHeight)
    {
        if (!m_at || (event->position().toPoint() - *m_at).manhattanLength() < QApplication::startDragDistance())
            return;
        m_at.reset();
        startDrag(source, payload, source->grab().scaledToHeight(std::min(source->height(), pictureHeight)));
    }
    // Whether the release ends a click.
    bool release(const QMouseEvent *event)
    {
        const bool click = m_at && event->button() == Qt::LeftButton;
        m_at.reset();
        return click;
    }

private:
    std::optional<QPoint> m_at;
};

} // namespace

// The zone that takes dropped files and folders, and opens the image panel when clicked.
class DropZone : public QWidget
{
    Q_OBJECT
public:
    DropZone(QuickDesignCard *model, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
    {
        setObjectName(QStringLiteral("dropZone"));
        setAccessibleName(tr("Add screenshots"));
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);
        m_symbol = new SymbolIcon(QStringLiteral("square.and.arrow.down.on.square"), BrandPalette::brandViolet, 30, this);
        m_title = KitLabels::wrapping(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this);
        m_title->setAlignment(Qt::AlignCenter);
        m_caption = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
        m_caption->setAlignment(Qt::AlignCenter);
        column->addWidget(m_symbol, 0, Qt::AlignHCenter);
        column->addWidget(m_title);
        column->addWidget(m_caption);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void sync()
    {
        const bool large = m_model->largeDropZone();
        if (large != m_large || !m_synced) {
            m_large = large;
            m_synced = true;
            const int size = TextStyles::spec(large ? TextStyle::largeTitle : TextStyle::title3).pixelSize + 4;
            m_symbol->setFixedSize(size, size);
            if (large)
                KitLabels::setUp(m_title, TextStyle::headline, BrandPalette::textPrimary);
            else
                KitLabels::setUp(m_title, TextStyle::subheadline, BrandPalette::textPrimary, QFont::DemiBold);
            layout()->setContentsMargins(12, large ? 36 : 14, 12, large ? 36 : 14);
        }
        m_title->setText(m_model->dropZoneTitle());
        m_caption->setText(m_model->dropZoneCaption());
        m_caption->setVisible(large);
        setEnabled(!m_model->phase());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool targeted = m_model->isDropTargeted();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        if (targeted)
            painter.fillPath(shape, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.12));
        const double width = targeted ? 2 : 1;
        QPen pen(targeted ? BrandPalette::brandViolet : systemGray(0.35), width);
        pen.setDashPattern({6 / width, 6 / width});
        pen.setMiterLimit(10);
        painter.setPen(pen);
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
        painter.drawPath(border);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_model->setPicking(true);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_model->setPicking(true);
        else
            QWidget::keyPressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (!event->mimeData()->hasUrls())
            return;
        event->acceptProposedAction();
        m_model->setDropTargeted(true);
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_model->setDropTargeted(false); }
    void dropEvent(QDropEvent *event) override
    {
        m_model->setDropTargeted(false);
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        event->acceptProposedAction();
        m_model->importShots(paths);
    }

private:
    QuickDesignCard *m_model;
    SymbolIcon *m_symbol;
    QLabel *m_title;
    QLabel *m_caption;
    bool m_large = true;
    bool m_synced = false;
};

// The progress line of the AI run in flight with its Stop button, and the last error.
class StatusRow : public QWidget
{
    Q_OBJECT
public:
    StatusRow(QuickDesignCard *model, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        m_progress = new QWidget(this);
        auto *row = new QHBoxLayout(m_progress);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new Spinner(14, m_progress));
        m_phase = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_progress);
        m_phase->setObjectName(QStringLiteral("phaseText"));
        row->addWidget(m_phase, 1);
        m_stop = new BrandSecondaryButton(tr("Stop"), false, m_progress);
        m_stop->setObjectName(QStringLiteral("stopButton"));
        row->addWidget(m_stop);
        column->addWidget(m_progress);
        m_error = new QWidget(this);
        auto *errorRow = new QHBoxLayout(m_error);
        errorRow->setContentsMargins(0, 0, 0, 0);
        errorRow->setSpacing(6);
        errorRow->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), orange(), 13, m_error), 0, Qt::AlignTop);
        m_errorText = KitLabels::wrapping(QString(), TextStyle::caption, orange(), std::nullopt, m_error);
        m_errorText->setObjectName(QStringLiteral("errorText"));
        errorRow->addWidget(m_errorText, 1);
        column->addWidget(m_error);
        connect(m_stop, &QAbstractButton::clicked, model, &QuickDesignCard::stopRun);
    }

    void sync()
    {
        const auto &phase = m_model->phase();
        m_progress->setVisible(phase.has_value());
        m_phase->setText(phase.value_or(QString()));
        const auto &error = m_model->errorText();
        m_error->setVisible(error.has_value());
        m_errorText->setText(error.value_or(QString()));
        setVisible(phase || error);
    }

private:
    QuickDesignCard *m_model;
    QWidget *m_progress;
    QLabel *m_phase;
    BrandSecondaryButton *m_stop;
    QWidget *m_error;
    QLabel *m_errorText;
};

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
        if (m_shot.thumbnail && !m_shot.thumbnail->isNull())
            width = std::min(150.0, height * m_shot.thumbnail->width() / std::max(1, m_shot.thumbnail->height()));
        else
            width = std::min(150.0, height);
        setFixedSize(int(std::round(width)), int(std::round(height)));
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

protected:
    QRectF closeRect() const { return QRectF(width() - 22, 4, 18, 18); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        painter.save();
        painter.setClipPath(clip);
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
        SymbolCatalog::paint(painter, u"xmark", closeRect().adjusted(5, 5, -5, -5), Qt::white);
    }

    void mousePressEvent(QMouseEvent *event) override { m_drag.press(event); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        m_drag.move(this, event, QuickDesignCard::itemPayload(m_shot.id), 120);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_drag.release(event))
            return;
        if (closeRect().adjusted(-4, -4, 4, 4).contains(event->position()))
            m_model->removeStaged(m_shot.id);
        else if (rect().contains(event->position().toPoint()))
            m_model->viewFullSize(m_shot);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        QuickDesignCard *model = m_model;
        const QuickDesignCard::Staged shot = m_shot;
        menu.addAction(tr("View full size"), this, [model, shot] { model->viewFullSize(shot); });
        QMenu *move = menu.addMenu(tr("Move to screen"));
        for (const auto &item : model->moveMenuItems(shot)) {
            const int screen = item.screen;
            move->addAction(item.title, this, [model, shot, screen] {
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
QWidget *caption(const QuickDesignCard::Staged &shot, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedWidth(150);
    box->setToolTip(shot.source);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QFileInfo info(shot.source);
    for (const auto &[text, color, weight] :
        {std::tuple {info.fileName(), BrandPalette::textPrimary, std::optional<QFont::Weight>(QFont::DemiBold)},
            std::tuple {info.dir().dirName(), BrandPalette::textSecondary, std::optional<QFont::Weight>()}}) {
        QLabel *label = KitLabels::make(QString(), TextStyle::caption2, color, weight, box);
        label->setAlignment(Qt::AlignHCenter);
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
        m_dim = model->isBeyondEverywhere(screen);
        m_label = KitLabels::make(tr("Screen %1").arg(screen), TextStyle::caption,
            m_dim ? BrandPalette::textSecondary : BrandPalette::textPrimary, QFont::DemiBold, this);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setFixedSize(150, 26);
        column->addWidget(m_label);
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
        capsule.addRoundedRect(QRectF(m_label->geometry()), 13, 13);
        painter.fillPath(capsule, BrandPalette::withOpacity(BrandPalette::brandViolet, m_dim ? 0.05 : 0.15));
    }
    void mousePressEvent(QMouseEvent *event) override { m_drag.press(event); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        m_drag.move(this, event, QuickDesignCard::screenPayload(m_screen), height());
    }
    void mouseReleaseEvent(QMouseEvent *event) override { m_drag.release(event); }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (const auto payload = ownPayload(event, m_card); payload && payload->startsWith(QStringLiteral("screen:")))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const auto payload = ownPayload(event, m_card);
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
        setObjectName(QStringLiteral("cell-%1-%2").arg(rawValue(device)).arg(screen));
        setAcceptDrops(true);
        const double tile = model->tileHeight(device);
        setFixedSize(150, int(std::round(tile + 30)));
        m_beyond = screen > model->screenLimit(device);
        if (const auto shot = model->stagedShot(device, screen)) {
            m_empty = false;
            auto *column = new QVBoxLayout(this);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            column->addStretch(1);
            column->addWidget(new ShotThumb(model, *shot, tile, m_beyond, this), 0, Qt::AlignHCenter);
            column->addWidget(caption(*shot, this), 0, Qt::AlignHCenter);
            column->addStretch(1);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_empty)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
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
        if (const auto payload = ownPayload(event, m_card); payload && payload->startsWith(QStringLiteral("item:")))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        const auto payload = ownPayload(event, m_card);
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
        m_clear->setEnabled(!m_model->phase());
        QString signature = QStringLiteral("%1|%2|%3|%4").arg(m_model->isReplacing()).arg(m_model->firstFreeScreen())
                                .arg(m_model->maxScreens()).arg(m_model->locale().rawValue);
        for (const auto &s : m_model->staged())
            signature += QStringLiteral("|%1:%2:%3").arg(s.id.toString(), s.device ? rawValue(*s.device) : QString()).arg(s.screen);
        if (signature == m_signature)
            return;
        m_signature = signature;
        rebuild();
    }

private:
    void rebuild()
    {
        clear(m_rowsLayout);
        const QList<TargetPlatform> devices = m_model->stagedDevices();
        const QList<int> screens = m_model->stagedScreens();
        m_scroll->setVisible(!devices.isEmpty());
        if (!devices.isEmpty()) {
            auto *headers = new QHBoxLayout;
            headers->setSpacing(8);
            headers->addSpacing(130);
            for (int n : screens)
                headers->addWidget(new ScreenHeader(m_model, m_card, n, m_rows), 0, Qt::AlignBottom);
            headers->addStretch(1);
            m_rowsLayout->addLayout(headers);
            for (TargetPlatform device : devices) {
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(rowLabel(device), 0, Qt::AlignVCenter);
                for (int n : screens)
                    row->addWidget(new GridCell(m_model, m_card, device, n, m_rows), 0, Qt::AlignVCenter);
                row->addStretch(1);
                m_rowsLayout->addLayout(row);
            }
            m_rowsLayout->addStretch(1);
            showLaidOut(m_rowsLayout);
            m_scroll->setFixedHeight(m_rows->sizeHint().height() + m_scroll->horizontalScrollBar()->sizeHint().height());
        }

        clear(m_trayLayout);
        const int unsorted = m_model->unsortedCount();
        m_tray->setVisible(unsorted > 0);
        if (unsorted > 0)
            buildTray();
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
        const QString takes = family(device) == PlatformFamily::apple ? tr("App Store takes %1").arg(limit)
                                                                       : tr("Play Store takes %1").arg(limit);
        column->addWidget(KitLabels::make(takes, TextStyle::caption2, BrandPalette::textSecondary, std::nullopt, box));
        if (const int beyond = m_model->beyondCount(device); beyond > 0) {
            column->addWidget(KitLabels::make(tr("%1 won't be added").arg(beyond), TextStyle::caption2, orange(),
                QFont::DemiBold, box));
        }
        return box;
    }

    void buildTray()
    {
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
            auto *column = new QVBoxLayout(cell);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            auto *frame = new QWidget(cell);
            frame->setFixedSize(150, int(std::round(height)));
            auto *frameLayout = new QHBoxLayout(frame);
            frameLayout->setContentsMargins(0, 0, 0, 0);
            frameLayout->addWidget(new ShotThumb(m_model, shot, height, false, frame), 0, Qt::AlignCenter);
            column->addWidget(frame, 0, Qt::AlignHCenter);
            column->addWidget(caption(shot, cell), 0, Qt::AlignHCenter);
            auto *choose = new QPushButton(tr("Choose") + QStringLiteral(" \u25BE"), cell);
            choose->setObjectName(QStringLiteral("chooseDevice"));
            choose->setToolTip(tr("Which device this screenshot is for"));
            choose->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
            choose->setCursor(Qt::PointingHandCursor);
            choose->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                                 " padding: 3px 8px; } QPushButton::menu-indicator { image: none; width: 0; }")
                                      .arg(orange().name()));
            auto *menu = new QMenu(choose);
            QuickDesignCard *model = m_model;
            const QUuid id = shot.id;
            for (TargetPlatform d : model->deviceMenuDevices(shot))
                menu->addAction(displayName(d), choose, [model, id, d] { model->chooseDevice(id, d); });
            choose->setMenu(menu);
            column->addWidget(choose, 0, Qt::AlignHCenter);
            row->addWidget(cell, 0, Qt::AlignTop);
        }
        row->addStretch(1);
        QScrollArea *scroll = clearScroll(strip, Qt::ScrollBarAsNeeded, m_tray);
        scroll->setFixedHeight(strip->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
        m_trayLayout->addWidget(scroll);
    }

    QuickDesignCard *m_model;
    QWidget *m_card;
    BrandSecondaryButton *m_clear;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_tray;
    QVBoxLayout *m_trayLayout;
    QString m_signature;
};

// One composed screen of the strip: drawn by the composition the publish uses; a click opens it.
class ScreenTile : public QAbstractButton
{
    Q_OBJECT
public:
    ScreenTile(QImage picture, QSizeF size, int screen, QWidget *parent)
        : QAbstractButton(parent)
        , m_picture(std::move(picture))
        , m_tile(size)
    {
        setObjectName(QStringLiteral("screenTile%1").arg(screen));
        setToolTip(tr("Edit screen %1").arg(screen));
        setText(tr("Screen %1").arg(screen));
        setAccessibleName(toolTip());
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyles::font(TextStyle::caption2));
        setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())) + 4 + QFontMetrics(font()).height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRectF box(QPointF(0, 0), m_tile);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(box, m_picture);
        painter.restore();
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.12), 1));
        painter.drawPath(clip);
        painter.setPen(BrandPalette::textSecondary);
        painter.drawText(QRectF(0, m_tile.height() + 4, width(), height() - m_tile.height() - 4), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    QImage m_picture;
    QSizeF m_tile;
};

// The designed set: one row of composed screens per device that has screenshots.
class ScreensStrip : public QWidget
{
    Q_OBJECT
public:
    ScreensStrip(QuickDesignCard *model, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
    {
        setObjectName(QStringLiteral("screensStrip"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(12);
    }

    void sync(const QList<int> &screens)
    {
        // The refresh counter moves after every change the card or the tab makes to the set.
        QString signature = QStringLiteral("%1|%2").arg(m_model->refreshToken()).arg(m_model->locale().rawValue);
        for (int n : screens)
            signature += u',' + QString::number(n);
        for (const DeviceSlot &slot : m_model->slots())
            signature += u';' + slot.id();
        if (signature == m_signature)
            return;
        m_signature = signature;
        clear(m_column);
        for (const DeviceSlot &slot : m_model->slotsWithShots())
            m_column->addWidget(row(slot, screens));
    }

private:
    QWidget *row(const DeviceSlot &slot, const QList<int> &screens)
    {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("placedRow-%1").arg(slot.id()));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(symbolLabel(sfSymbol(slot.platform), displayName(slot.platform), TextStyle::subheadline,
            BrandPalette::textPrimary, QFont::DemiBold, box));
        auto *strip = new QWidget;
        auto *line = new QHBoxLayout(strip);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        const QSizeF size = QuickDesignCard::tileSize(slot);
        for (int n : screens) {
            // A screen without a screenshot on this device leaves no gap.
            if (auto *tile = makeTile(slot, n, size, strip))
                line->addWidget(tile, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        QScrollArea *scroll = clearScroll(strip, Qt::ScrollBarAsNeeded, box);
        scroll->setFixedHeight(strip->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
        column->addWidget(scroll);
        return box;
    }

    ScreenTile *makeTile(const DeviceSlot &slot, int screen, QSizeF size, QWidget *parent)
    {
        const auto file = m_model->sourceScreenshot(slot, screen);
        if (!file || size.isEmpty())
            return nullptr;
        const Project &project = *m_model->project();
        const ScreenshotRenderer::Slot stored = ProjectSlot::make(
            project, ProfileStore::projectFolder(project), slot.platform, slot.orientation, screen, m_model->locale());
        ComposedScreen composed;
        composed.platform = slot.platform;
        composed.orientation = slot.orientation;
        composed.screenIndex = screen;
        composed.locale = m_model->locale();
        composed.canvasSize = size;
        composed.screenshotPath = *file;
        const qreal ratio = devicePixelRatioF();
        composed.preloadedScreenshot = QuickDesignCard::cachedImage(
            *file, m_model->refreshToken(), (size * ratio * 2).toSize());
        composed.storedStyle = stored.storedStyle;
        composed.headline = stored.headline;
        composed.subtitle = stored.subtitle;
        composed.appName = stored.appName;
        composed.award = stored.award;
        composed.stats = stored.stats;
        composed.templateID = stored.templateID;
        composed.projectFolder = stored.projectFolder;
        composed.poster = MarketingScreen::painter();
        QImage picture((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::black);
        {
            QPainter painter(&picture);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
            composed.paint(painter);
        }
        auto *tile = new ScreenTile(std::move(picture), size, screen, parent);
        QuickDesignCard *model = m_model;
        connect(tile, &QAbstractButton::clicked, this, [model, screen] { model->selectScreen(screen); });
        return tile;
    }

    QuickDesignCard *m_model;
    QVBoxLayout *m_column;
    QString m_signature;
};

} // namespace quickdesign

using namespace quickdesign;

QuickDesignCardWidget::QuickDesignCardWidget(QuickDesignCard *model, QWidget *parent)
    : GlassCard(16, 16, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("quickDesignCard"));
    model->setParent(this);
    QVBoxLayout *content = contentLayout();

    // Header.
    auto *header = new QHBoxLayout;
    m_plainHeader = new CardHeader(tr("Quick Design"), QStringLiteral("wand.and.stars"), false, this);
    m_foldable = new FoldableTitle(new CardHeader(tr("Quick Design"), QStringLiteral("wand.and.stars"), false), this);
    m_startOver = new BrandSecondaryButton(tr("Start over") + QStringLiteral("  \u25BE"), false, this);
    m_startOver->setSymbol(QStringLiteral("arrow.counterclockwise"));
    m_startOver->setObjectName(QStringLiteral("startOver"));
    m_startOver->setToolTip(tr("Swap in new screenshots and keep the text, or erase every screen."));
    m_startOverMenu = new QMenu(m_startOver);
    m_startOverMenu->addAction(tr("Replace screenshots, keep text"), model, &QuickDesignCard::startReplacing);
    m_startOverMenu->addAction(tr("Erase everything"), model, &QuickDesignCard::askToStartOver);
    connect(m_startOver, &QAbstractButton::clicked, this,
        [this] { m_startOverMenu->popup(m_startOver->mapToGlobal(QPoint(0, m_startOver->height()))); });
    header->addWidget(m_plainHeader);
    header->addWidget(m_foldable);
    header->addStretch(1);
    header->addSpacing(8);
    header->addWidget(m_startOver);
    content->addLayout(header);
    connect(m_foldable, &FoldableTitle::collapsedChanged, model, &QuickDesignCard::setCollapsed);

    m_summary = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_summary->setObjectName(QStringLiteral("summary"));
    content->addWidget(m_summary);
    m_intro = KitLabels::wrapping(tr("Drop all your screenshots, then let AI style the whole set: one look, colours "
                                     "from your app, a headline on every screen."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_intro->setObjectName(QStringLiteral("intro"));
    content->addWidget(m_intro);

    m_dropZone = new DropZone(model, this);
    content->addWidget(m_dropZone);
    m_grid = new StagedGrid(model, this, this);
    content->addWidget(m_grid);

    // Action row.
    m_actionRow = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_replace = new BrandButton(tr("Replace screenshots"), BrandButtonStyle {true, false}, m_actionRow);
    m_replace->setObjectName(QStringLiteral("replaceButton"));
    m_replace->setToolTip(tr("Put the new screenshots on their screens. Headlines and style stay as they are."));
    m_cancelReplace = new BrandSecondaryButton(tr("Cancel"), false, m_actionRow);
    m_cancelReplace->setObjectName(QStringLiteral("cancelReplace"));
    m_design = new BrandButton(QString(), BrandButtonStyle {true, true}, m_actionRow);
    m_design->setObjectName(QStringLiteral("designButton"));
    m_design->setToolTip(tr("AI picks one look and colours from your app, applies them to every screen on every "
                            "device, and writes each headline."));
    m_justAdd = new BrandSecondaryButton(tr("Just add them"), false, m_actionRow);
    m_justAdd->setObjectName(QStringLiteral("justAdd"));
    m_justAdd->setToolTip(tr("Add the screenshots as screens without styling them."));
    m_unsortedHint = KitLabels::wrapping(tr("Choose a device for the shots marked in orange first."), TextStyle::caption,
        BrandPalette::systemOrange, std::nullopt, m_actionRow);
    actions->addWidget(m_replace);
    actions->addWidget(m_cancelReplace);
    actions->addWidget(m_design);
    actions->addWidget(m_justAdd);
    actions->addWidget(m_unsortedHint, 1);
    actions->addStretch(0);
    content->addWidget(m_actionRow);
    connect(m_replace, &QAbstractButton::clicked, this, [this] {
        if (m_model->importPhase() == WorkPhase::idle)
            start(m_model->runPlacement(true), m_model);
    });
    connect(m_justAdd, &QAbstractButton::clicked, this, [this] {
        if (m_model->importPhase() == WorkPhase::idle)
            start(m_model->runPlacement(false), m_model);
    });
    connect(m_design, &QAbstractButton::clicked, this, [this] { start(m_model->design(), m_model); });
    connect(m_cancelReplace, &QAbstractButton::clicked, model, &QuickDesignCard::cancelReplacing);

    m_status = new StatusRow(model, this);
    content->addWidget(m_status);
    m_strip = new ScreensStrip(model, this);
    content->addWidget(m_strip);

    // Restyle controls.
    m_restyle = new QWidget(this);
    m_restyle->setObjectName(QStringLiteral("restyle"));
    auto *restyle = new QVBoxLayout(m_restyle);
    restyle->setContentsMargins(0, 0, 0, 0);
    restyle->setSpacing(8);
    restyle->addWidget(KitLabels::make(tr("Tell AI what to change"), TextStyle::subheadline, BrandPalette::textPrimary,
        QFont::DemiBold, m_restyle));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_refineField = new BrandInputField(tr("For example: make it blue, less tilt, bigger headline"), {}, m_restyle);
    m_refineField->setObjectName(QStringLiteral("refineField"));
    m_apply = new BrandButton(tr("Apply"), BrandButtonStyle {true, true}, m_restyle);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    fieldRow->addWidget(m_refineField, 1);
    fieldRow->addWidget(m_apply);
    restyle->addLayout(fieldRow);
    m_restyleStatus = new StatusRow(model, m_restyle);
    restyle->addWidget(m_restyleStatus);
    auto *chipsHolder = new QWidget(m_restyle);
    m_chips = new ChipFlow(8, chipsHolder);
    m_anotherStyle = new BrandSecondaryButton(tr("Try another style"), false, chipsHolder);
    m_anotherStyle->setObjectName(QStringLiteral("anotherStyle"));
    m_anotherStyle->setToolTip(tr("A different look and palette. Headlines stay as they are."));
    m_headlines = new BrandSecondaryButton(tr("Rewrite headlines"), false, chipsHolder);
    m_headlines->setObjectName(QStringLiteral("rewriteHeadlines"));
    m_headlines->setToolTip(tr("New headline and subtitle for every screen. The style stays."));
    m_undo = new BrandSecondaryButton(tr("Undo"), false, chipsHolder);
    m_undo->setSymbol(QStringLiteral("arrow.uturn.backward"));
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_undo->setToolTip(tr("Put back the styles and headlines from before the last AI run."));
    m_chips->addWidget(m_anotherStyle);
    m_chips->addWidget(m_headlines);
    m_chips->addWidget(m_undo);
    for (const QString &request : QuickDesignCard::restyleChips()) {
        auto *chip = new BrandSecondaryButton(request, false, chipsHolder);
        chip->setObjectName(QStringLiteral("restyleChip"));
        m_chipButtons.append(chip);
        m_chips->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, request] { start(m_model->refineStyle(request), m_model); });
    }
    restyle->addWidget(chipsHolder);
    m_note = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemGreen, std::nullopt, m_restyle);
    m_note->setObjectName(QStringLiteral("refineNote"));
    restyle->addWidget(m_note);
    content->addWidget(m_restyle);

    connect(m_refineField, &BrandInputField::textEdited, model, &QuickDesignCard::setRefineText);
    const auto apply = [this] {
        if (m_model->canApplyRefine())
            start(m_model->refineStyle(m_model->refineText()), m_model);
    };
    connect(m_refineField, &BrandInputField::submitted, this, apply);
    connect(m_apply, &QAbstractButton::clicked, this, apply);
    connect(m_anotherStyle, &QAbstractButton::clicked, this, [this] { start(m_model->startStyleRun(false), m_model); });
    connect(m_headlines, &QAbstractButton::clicked, this, [this] { start(m_model->rewriteHeadlines(), m_model); });
    connect(m_undo, &QAbstractButton::clicked, model, &QuickDesignCard::undoLastRun);

    connect(model, &QuickDesignCard::changed, this, &QuickDesignCardWidget::sync);
    sync();
}

void QuickDesignCardWidget::sync()
{
    QuickDesignCard &m = *m_model;
    const QList<int> screens = m.designableScreens();
    const bool hasScreens = !screens.isEmpty();
    const bool nothingStaged = m.staged().isEmpty();
    const bool designedSet = hasScreens && nothingStaged;
    const bool collapsed = m.collapsedPreference() && designedSet && !m.phase() && !m.isReplacing();
    const bool running = m.phase().has_value();

    m_plainHeader->setVisible(!designedSet);
    m_foldable->setVisible(designedSet);
    m_foldable->setCollapsed(collapsed);
    m_startOver->setVisible(designedSet && !collapsed && !m.isReplacing());
    m_startOver->setEnabled(!running);

    m_summary->setVisible(collapsed);
    if (collapsed)
        m_summary->setText(m.summaryText());
    m_intro->setVisible(!collapsed);

    const bool dropZone = !collapsed && (!designedSet || m.isReplacing());
    m_dropZone->setVisible(dropZone);
    if (dropZone)
        m_dropZone->sync();
    m_grid->setVisible(!collapsed && !nothingStaged);
    if (!nothingStaged)
        m_grid->sync();

    // Action row.
    const auto form = m.actionForm();
    m_actionRow->setVisible(!collapsed && form != QuickDesignCard::ActionForm::none);
    const bool replace = form == QuickDesignCard::ActionForm::replace;
    m_replace->setVisible(replace);
    m_cancelReplace->setVisible(replace);
    m_design->setVisible(form == QuickDesignCard::ActionForm::design);
    m_justAdd->setVisible(form == QuickDesignCard::ActionForm::design && !nothingStaged);
    m_unsortedHint->setVisible(m.unsortedCount() > 0);
    WorkLabel {tr("Replace screenshots"), QStringLiteral("photo.on.rectangle.angled"), tr("Replacing…"), tr("Replaced"), true}
        .show(m_replace, m.importPhase());
    WorkLabel {tr("Just add them"), QStringLiteral("plus.rectangle.on.rectangle"), tr("Adding…"), tr("Added"), false}
        .show(m_justAdd, m.importPhase());
    m_replace->setEnabled(m.replaceEnabled());
    m_justAdd->setEnabled(m.justAddEnabled());
    m_cancelReplace->setEnabled(!running);
    m_design->setText(m.designTitle());
    m_design->setAccessibleName(m.designTitle());
    m_design->setSpinner(running);
    if (!running)
        m_design->setSymbol(QStringLiteral("wand.and.stars"));
    m_design->setEnabled(m.designEnabled());

    m_status->setVisible(!collapsed && dropZone);
    if (!collapsed && dropZone)
        m_status->sync();

    m_strip->setVisible(!collapsed && hasScreens);
    if (!collapsed && hasScreens)
        m_strip->sync(screens);

    // Restyle controls.
    const bool restyle = !collapsed && hasScreens && nothingStaged && !m.isReplacing();
    m_restyle->setVisible(restyle);
    if (restyle) {
        m_refineField->setText(m.refineText());
        m_refineField->lineEdit()->setReadOnly(false);
        m_apply->setEnabled(m.canApplyRefine());
        m_apply->setSpinner(running);
        if (!running)
            m_apply->setSymbol(QStringLiteral("wand.and.stars"));
        m_apply->setText(running ? tr("Applying…") : tr("Apply"));
        m_restyleStatus->sync();
        WorkLabel {tr("Try another style"), QStringLiteral("arrow.triangle.2.circlepath"), tr("Working…"), tr("Try another style")}
            .show(m_anotherStyle, m.actionPhase(QuickDesignCard::anotherStyleKey()));
        WorkLabel {tr("Rewrite headlines"), QStringLiteral("text.cursor"), tr("Working…"), tr("Rewrite headlines")}
            .show(m_headlines, m.actionPhase(QuickDesignCard::headlinesKey()));
        m_anotherStyle->setEnabled(!running);
        m_headlines->setEnabled(!running);
        m_undo->setVisible(m.undo().has_value());
        m_undo->setEnabled(!running);
        for (BrandSecondaryButton *chip : m_chipButtons) {
            const WorkPhase phase = m.actionPhase(chip->text());
            chip->setSpinner(phase == WorkPhase::working);
            if (phase != WorkPhase::working)
                chip->setSymbol(phase == WorkPhase::done ? QStringLiteral("checkmark") : QString());
            chip->setEnabled(!running);
        }
        const QString note = m.refineNote().value_or(QString());
        m_note->setVisible(!note.isEmpty());
        m_note->setText(note);
        m_chips->invalidate();
    }
    syncPresentations();
}

void QuickDesignCardWidget::syncPresentations()
{
    if (m_model->isPicking()) {
        m_model->setPicking(false);
        pickFiles();
    }
    if (m_model->confirmingStartOver() && !m_alertShown) {
        m_alertShown = true;
        Alert alert;
        alert.title = tr("Erase every screen and start over?");
        alert.message = tr("All screenshots, styles and headlines on every screen, device and language are deleted. "
                           "This can't be undone.");
        alert.buttons = {{tr("Erase everything"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}};
        QPointer self(this);
        AlertPresenter::present(this, alert, [self](int button) {
            if (!self)
                return;
            self->m_alertShown = false;
            self->m_model->answerStartOver(button == 0);
        });
    }
    const auto &viewing = m_model->viewing();
    if (viewing && !m_viewer) {
        QPointer model(m_model);
        auto *viewer = new StagedShotViewer(m_model->viewerShots(*viewing), viewing->id, [model] {
            if (model)
                model->closeViewer();
        });
        auto *widget = new StagedShotViewerWidget(viewer);
        m_viewer = widget;
        SheetHost *host = SheetHost::of(this);
        connect(host, &SheetHost::dismissed, m_model, [model, widget](QWidget *content) {
            if (content == widget && model)
                model->closeViewer();
        });
        host->present(widget, {QSize(960, 760), QSize(720, 560)});
    } else if (!viewing && m_viewer) {
        QWidget *viewer = m_viewer;
        m_viewer = nullptr;
        SheetHost::of(this)->dismiss(viewer);
    }
}

void QuickDesignCardWidget::pickFiles()
{
    FilePicker::Request request;
    request.mode = FilePicker::Mode::filesAndFolders;
    request.multiple = true;
    request.nameFilters = {tr("Screenshots (*.png *.jpg *.jpeg *.heic *.PNG *.JPG *.JPEG *.HEIC)")};
    request.title = tr("Add screenshots");
    QPointer model(m_model);
    FilePicker::pick(this, request, [model](const QList<QUrl> &urls) {
        if (!model)
            return;
        QStringList paths;
        for (const QUrl &url : urls) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        model->importShots(paths);
    });
}

void QuickDesignCardWidget::hideEvent(QHideEvent *event)
{
    GlassCard::hideEvent(event);
    m_model->stopRun();
}

#include "QuickDesignCardWidget.moc"
