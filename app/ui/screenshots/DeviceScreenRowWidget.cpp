/*
 * Shows one DeviceScreenRow as a clickable drop well and lets it be pointed at another screen
 * without being rebuilt. Clicks, the choose button and drops all end in startImport, which
 * disables the well until the import finishes. The owner answers changes by passing a new row to
 * setRow, and sync then redraws everything from it. A generation counter, raised whenever the well
 * moves to another screen, language or slot, keeps late answers from pickers and imports away from
 * the row now shown.
 */
#include "app/ui/screenshots/DeviceScreenRowWidget.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/FileReveal.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolLabel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QColor tinted(const QColor &color, double opacity)
{
    return BrandPalette::withOpacity(color, opacity);
}

// The tile's and the edge's colour: green for a file the store takes, orange for one it would
// refuse, gray without a file.
QColor markTint(DeviceScreenRow::Mark mark)
{
    return mark == DeviceScreenRow::Mark::ready ? BrandPalette::systemGreen
        : mark == DeviceScreenRow::Mark::flagged ? BrandPalette::systemOrange
                                                 : QColor(Qt::gray);
}

// Setting a style sheet makes Qt work out the widget's style again even for the same text, and
// sync runs often, so an unchanged sheet is skipped.
void setStyleSheetIfNew(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace

// Creates the widgets with mostly empty texts and leaves their content to the closing sync. The
// lambdas read m_row when they run instead of capturing its values, so they follow setRow.
DeviceScreenRowWidget::DeviceScreenRowWidget(DeviceScreenRow row, QWidget *parent)
    : DropWell(parent)
    , m_row(std::move(row))
{
    setObjectName(m_row.slot().id());
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent needs for its hover
    // colours.
    setAttribute(Qt::WA_Hover);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);

    m_tile = new QWidget(this);
    m_tile->setFixedSize(40, 40);
    auto *tileLayout = new QVBoxLayout(m_tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileIcon = new SymbolIcon(QString(), BrandPalette::textSecondary, 20, m_tile);
    tileLayout->addWidget(m_tileIcon, 0, Qt::AlignCenter);
    h->addWidget(m_tile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = KitLabels::make(QString(), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold);
    texts->addWidget(m_title);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    m_size = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(KitLabels::make(QStringLiteral("\u00B7"), TextStyle::caption, BrandPalette::textSecondary));
    m_orientation = new SymbolLabel(QString(), QString(), TextStyle::caption, BrandPalette::textSecondary);
    sizeRow->addWidget(m_orientation);
    sizeRow->addStretch(1);
    texts->addLayout(sizeRow);
    m_dropHint = KitLabels::make(
        tr("Click anywhere, or drag and drop an image"), TextStyle::caption, BrandPalette::brandViolet);
    texts->addWidget(m_dropHint);
    m_file = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_file->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    m_file->setObjectName(QStringLiteral("fileName"));
    m_file->setMinimumWidth(0);
    // With the width ignored, a long file name is cut off instead of widening the whole row.
    m_file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_file);
    m_uploaded = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_uploaded->setObjectName(QStringLiteral("uploaded"));
    texts->addWidget(m_uploaded);
    m_warning = KitLabels::wrapping(DeviceScreenRow::orientationWarning(), TextStyle::caption, BrandPalette::systemOrange);
    texts->addWidget(m_warning);
    h->addLayout(texts, 1);

    // Whether a device has the picker is the device's own: it stays with the well.
    if (m_row.hasOrientationPicker()) {
        auto *segments = new QWidget(this);
        segments->setObjectName(QStringLiteral("orientation"));
        segments->setToolTip(tr("Portrait / Landscape for %1.").arg(displayName(m_row.slot().platform)));
        segments->setMaximumWidth(70);
        auto *s = new QHBoxLayout(segments);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(2);
        // Portrait first, landscape second: sync tells the segments apart by this index.
        for (const Orientation o : {Orientation::portrait, Orientation::landscape}) {
            auto *button = new IconButton(o == Orientation::portrait ? QStringLiteral("rectangle.portrait")
                                                                     : QStringLiteral("rectangle"),
                o == Orientation::portrait ? tr("Portrait") : tr("Landscape"), 30, 14, segments);
            s->addWidget(button);
            m_segments << button;
            // Only the project changes here; the highlight moves with the next sync, which reads
            // the orientation back.
            connect(button, &QAbstractButton::clicked, this, [this, o] { m_row.setOrientation(o); });
        }
        h->addWidget(segments, 0, Qt::AlignVCenter);
    }

    m_choose = new IconButton(QString(), QString(), 28, 16, this);
    m_choose->setObjectName(QStringLiteral("choose"));
    m_choose->setColor(BrandPalette::textSecondary);
    h->addWidget(m_choose);
    connect(m_choose, &QAbstractButton::clicked, this, [this] { pick(); });
    m_reveal = new IconButton(QStringLiteral("arrow.up.right.square"), tr("Reveal / Share"), 28, 16, this);
    m_reveal->setObjectName(QStringLiteral("reveal"));
    m_reveal->setColor(BrandPalette::textSecondary);
    h->addWidget(m_reveal);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (const auto file = m_row.existingURL())
            FileReveal::reveal(*file);
    });
    m_remove = new IconButton(QStringLiteral("trash"), tr("Remove"), 28, 16, this);
    m_remove->setObjectName(QStringLiteral("remove"));
    m_remove->setColor(BrandPalette::systemRed);
    h->addWidget(m_remove);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_row.removeFile(); });

    m_importer = new ImageImporter(this, false, [this](const QList<QUrl> &urls) {
        // A panel opened for another screen or language answers into nothing, as it did when
        // that screen's well went away.
        if (m_pickGeneration == m_generation && !urls.isEmpty())
            startImport(urls.first().toLocalFile());
    });
    // A drop concerns the row visible at that moment, so unlike the picker it needs no check of
    // the generation.
    connect(this, &DropWell::dropped, this, [this](const QList<QUrl> &urls) {
        if (!urls.isEmpty())
            importFile(urls.first().toLocalFile());
    });
    sync();
}

// Takes a new row for the same place, as after an import, or for another one. Only a move to
// another place raises the generation and frees a busy well; a new row for the same place leaves
// the running import to end the busy state itself.
void DeviceScreenRowWidget::setRow(DeviceScreenRow row)
{
    // Compared before the assignment below, which overwrites the old row.
    const bool elsewhere = row.screenIndex() != m_row.screenIndex() || row.locale() != m_row.locale()
        || row.slot() != m_row.slot();
    m_row = std::move(row);
    if (elsewhere) {
        ++m_generation;
        if (m_busy) {
            // The import goes on for its own screen; this well is free for the one it shows now.
            m_busy = false;
            setEnabled(true);
        }
    }
    sync();
}

void DeviceScreenRowWidget::importFile(const QString &file)
{
    startImport(file);
}

// Brings every child in line with m_row. It changes neither the row nor the busy state, so it can
// be repeated freely.
void DeviceScreenRowWidget::sync()
{
    const bool hasFile = m_row.hasFile();
    const DeviceScreenRow::Mark mark = m_row.mark();
    const QColor tint = markTint(mark);
    setStyleSheetIfNew(m_tile, QStringLiteral("background: %1; border-radius: 8px;").arg(tinted(tint, 0.18).name(QColor::HexArgb)));
    m_tileIcon->setName(mark == DeviceScreenRow::Mark::ready ? QStringLiteral("checkmark.seal.fill")
            : mark == DeviceScreenRow::Mark::flagged         ? QStringLiteral("exclamationmark.triangle.fill")
                                                             : sfSymbol(m_row.slot().platform));
    m_tileIcon->setColor(mark == DeviceScreenRow::Mark::none ? BrandPalette::textSecondary : tint);

    m_title->setText(m_row.title());
    m_size->setText(m_row.requiredSizeText());
    m_orientation->setSymbol(m_row.orientationSymbol());
    m_orientation->setText(m_row.orientationText());
    m_dropHint->setVisible(!hasFile);
    m_file->setVisible(hasFile);
    m_file->setText(hasFile ? tr("File: ") + QFileInfo(*m_row.existingURL()).fileName() : QString());
    // Stays empty for a file whose size couldn't be read, and the label is then hidden although
    // the file name shows.
    const auto uploaded = hasFile ? m_row.uploadedText() : std::nullopt;
    m_uploaded->setVisible(uploaded.has_value());
    if (uploaded) {
        m_uploaded->setText(*uploaded);
        KitLabels::setColor(m_uploaded, m_row.isWrongShape() ? BrandPalette::systemOrange : BrandPalette::textSecondary);
    }
    m_warning->setVisible(hasFile && m_row.showsOrientationWarning());

    // Empty for devices without a picker, whose orientation isn't asked for.
    if (!m_segments.isEmpty()) {
        const Orientation chosen = m_row.orientation();
        for (int i = 0; i < m_segments.size(); ++i) {
            const bool on = chosen == (i == 0 ? Orientation::portrait : Orientation::landscape);
            m_segments[i]->setColor(on ? BrandPalette::textPrimary : BrandPalette::textTertiary);
            // The empty sheet takes the highlight off the segment that was chosen before.
            setStyleSheetIfNew(m_segments[i], on ? QStringLiteral("background: %1; border-radius: 6px;")
                                                       .arg(tinted(BrandPalette::brandViolet, 0.45).name(QColor::HexArgb))
                                                 : QString());
        }
    }

    m_choose->setSymbol(hasFile ? QStringLiteral("arrow.up.doc.fill") : QStringLiteral("arrow.up.doc"));
    m_choose->setLabel(hasFile ? tr("Replace") : tr("Choose file…"));
    m_reveal->setVisible(hasFile);
    m_remove->setVisible(hasFile);
    setAccessibleDescription(hasFile ? tr("Replaces this screenshot") : tr("Adds a screenshot"));
    update();
}

void DeviceScreenRowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hovering = underMouse();
    QColor fill;
    if (m_row.isWrongShape())
        fill = tinted(BrandPalette::systemOrange, hovering ? 0.12 : 0.06);
    else if (m_row.hasFile())
        fill = tinted(BrandPalette::systemGreen, hovering ? 0.14 : 0.08);
    else
        fill = tinted(QColor(Qt::gray), hovering ? 0.10 : 0.04);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, fill);
    QPen pen;
    // A drag over the well takes priority over the mark: the edge turns solid and thicker, even
    // without a file, where it is otherwise dashed.
    if (isDropTargeted()) {
        pen = QPen(BrandPalette::brandViolet, 2);
    } else {
        pen = QPen(tinted(markTint(m_row.mark()), 0.25), 1);
        if (!m_row.hasFile())
            pen.setDashPattern({4, 4});
    }
    painter.setPen(pen);
    painter.drawPath(path);
}

void DeviceScreenRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release inside the row, so a press can be called off by dragging out before letting
    // go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        pick();
}

// Remembers which generation the picker was opened for. If setRow moves the well from generation 3
// to 4 while the picker is open, the importer's callback sees 3 against 4 and drops the file
// instead of storing it for the wrong screen.
void DeviceScreenRowWidget::pick()
{
    if (m_busy)
        return;
    m_pickGeneration = m_generation;
    m_importer->request();
}

// The common end of picker and drop. An empty path, which toLocalFile gives for a URL that isn't a
// local file, is ignored, as is a file that arrives during an import.
void DeviceScreenRowWidget::startImport(const QString &file)
{
    if (m_busy || file.isEmpty())
        return;
    m_busy = true;
    setEnabled(false); // conforming runs on the thread pool; the row waits for it
    QPointer<DeviceScreenRowWidget> self(this);
    // Kept by value to compare at the end: if the well has moved on, setRow has already freed it,
    // and a newer import may have made it busy again, which this older one mustn't undo.
    const int generation = m_generation;
    // Success and failure free the well alike, so the result is ignored; the row reports them
    // itself through onChange and onError.
    QCoro::connect(m_row.importImage(file), this, [self, generation](bool) {
        if (self && self->m_generation == generation) {
            self->m_busy = false;
            self->setEnabled(true);
        }
    });
}
