/*
 * Turns clicks, keys and drops on the zone into calls on the model, and shows the model's state in
 * the zone and the status rows. Both widgets take their texts, sizes and visibility from the model
 * in sync(), so a model change appears there only after sync() has run again. The drop highlight
 * is the exception: painting asks the model for it directly, and needs just a repaint.
 */
#pragma once

#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/QuickDesignParts.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

// The Quick Design card's drop zone and its status rows (one under the staged shots, one under
// the restyle controls). Built and synchronised by QuickDesignCardWidget.
namespace quickdesign {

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
        // The first sync() has to run this block even if the zone is large and m_large already
        // says so, because the constructor leaves the margins and the symbol's fixed size unset.
        // m_synced forces that one pass; later syncs come in here only when the mode flips.
        if (large != m_large || !m_synced) {
            m_large = large;
            m_synced = true;
            // The symbol is 4 pixels larger than the text size of a style picked by mode: a 22
            // pixel style would give a 26 pixel symbol.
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
        // The small zone keeps its caption text but hides the label, and the layout gives a hidden
        // label no room.
        m_caption->setVisible(large);
        // phase() holds a value while a run is in flight; the zone is disabled for that time, so
        // it takes no clicks or keys.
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
        // Qt counts dash lengths in pen widths, so dividing by the width keeps dashes and gaps 6
        // pixels long in both states: at width 2 the pattern is 3 units of 2 pixels, at width 1 it
        // is 6 units of 1.
        pen.setDashPattern({6 / width, 6 / width});
        pen.setMiterLimit(10);
        painter.setPen(pen);
        QPainterPath border;
        // A pen is centred on its path. Moving the path in by half the width, 1 pixel for the
        // targeted border of 2, keeps the outer half from being cut off at the widget's edge.
        border.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
        painter.drawPath(border);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acting on the release lets the user call off a click by moving out of the zone before
        // letting go.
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
        // Returning without accepting refuses the drag, so no drop follows and the highlight stays
        // off. Text dragged from an editor ends here.
        if (!event->mimeData()->hasUrls())
            return;
        event->acceptProposedAction();
        m_model->setDropTargeted(true);
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_model->setDropTargeted(false); }
    void dropEvent(QDropEvent *event) override
    {
        // A drop is not followed by a leave event, so the highlight has to be cleared here as
        // well.
        m_model->setDropTargeted(false);
        QStringList paths;
        for (const QUrl &url : event->mimeData()->urls()) {
            // Web addresses are left out: two files and a web link dropped together give two
            // paths. A folder arrives as one path, and the list can be empty.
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
        // The spinner, text and button share one container, so sync() shows or hides them in one
        // call. The error below is built the same way.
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
        // An empty optional hides the line, while a phase with an empty text would still show the
        // spinner and Stop.
        m_progress->setVisible(phase.has_value());
        m_phase->setText(phase.value_or(QString()));
        const auto &error = m_model->errorText();
        m_error->setVisible(error.has_value());
        m_errorText->setText(error.value_or(QString()));
        // Progress and error can show together. With neither, the whole row hides and takes no
        // height in the layout around it.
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

} // namespace quickdesign
