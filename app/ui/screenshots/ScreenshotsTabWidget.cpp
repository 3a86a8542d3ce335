#include "app/ui/screenshots/ScreenshotsTabWidget.h"

#include "app/ai/ErrorContext.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/FileReveal.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Transition.h"
#include "app/ui/screenshots/AppPreviewSection.h"
#include "app/ui/screenshots/AppPreviewSectionWidget.h"
#include "app/ui/screenshots/CreativeAssetSection.h"
#include "app/ui/screenshots/CreativeAssetSectionWidget.h"
#include "app/ui/screenshots/DeviceScreenRow.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/screenshots/ScreenshotsTab.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QColor tinted(const QColor &color, double opacity)
{
    return BrandPalette::withOpacity(color, opacity);
}

// The heading of a group of device rows.
QWidget *familyHeader(const QString &label, const QString &icon)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(2, 8, 2, 4);
    h->setSpacing(6);
    // A family without a symbol shows its name alone.
    if (!icon.isEmpty())
        h->addWidget(new SymbolIcon(icon, BrandPalette::textSecondary, 12, row));
    h->addWidget(KitLabels::make(label, TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, row));
    h->addStretch(1);
    return row;
}

// One device's drop well for the selected screen: tile, texts, orientation, buttons.
class DeviceScreenRowWidget : public DropWell
{
public:
    DeviceScreenRowWidget(DeviceScreenRow row, QWidget *parent = nullptr)
        : DropWell(parent)
        , m_row(std::move(row))
    {
        setObjectName(m_row.slot().id());
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);

        auto *tile = new QWidget(this);
        tile->setFixedSize(40, 40);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(tinted(m_row.hasFile() ? BrandPalette::systemGreen : QColor(Qt::gray), 0.18)
                                         .name(QColor::HexArgb)));
        auto *tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(m_row.hasFile()
                ? new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, 20, tile)
                : new SymbolIcon(sfSymbol(m_row.slot().platform), BrandPalette::textSecondary, 20, tile),
            0, Qt::AlignCenter);
        h->addWidget(tile, 0, Qt::AlignVCenter);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(KitLabels::make(m_row.title(), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold));
        auto *sizeRow = new QHBoxLayout;
        sizeRow->setSpacing(6);
        sizeRow->addWidget(KitLabels::make(m_row.requiredSizeText(), TextStyle::caption, BrandPalette::textSecondary));
        sizeRow->addWidget(KitLabels::make(QStringLiteral("\u00B7"), TextStyle::caption, BrandPalette::textSecondary));
        sizeRow->addWidget(new SymbolLabel(m_row.orientationSymbol(), m_row.orientationText(), TextStyle::caption,
            BrandPalette::textSecondary));
        sizeRow->addStretch(1);
        texts->addLayout(sizeRow);
        if (!m_row.hasFile()) {
            texts->addWidget(KitLabels::make(
                tr("Click anywhere, or drag and drop an image"), TextStyle::caption, BrandPalette::brandViolet));
        } else {
            QLabel *file = KitLabels::make(tr("File: ") + QFileInfo(*m_row.existingURL()).fileName(), TextStyle::caption,
                BrandPalette::textSecondary);
            file->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
            file->setObjectName(QStringLiteral("fileName"));
            file->setMinimumWidth(0);
            file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(file);
            if (const auto uploaded = m_row.uploadedText()) {
                QLabel *size = KitLabels::make(*uploaded, TextStyle::caption,
                    m_row.isWrongShape() ? BrandPalette::systemOrange : BrandPalette::textSecondary);
                size->setObjectName(QStringLiteral("uploaded"));
                texts->addWidget(size);
            }
            if (m_row.showsOrientationWarning()) {
                texts->addWidget(KitLabels::wrapping(
                    DeviceScreenRow::orientationWarning(), TextStyle::caption, BrandPalette::systemOrange));
            }
        }
        h->addLayout(texts, 1);

        if (m_row.hasOrientationPicker()) {
            auto *segments = new QWidget(this);
            segments->setObjectName(QStringLiteral("orientation"));
            segments->setToolTip(tr("Portrait / Landscape for %1.").arg(displayName(m_row.slot().platform)));
            segments->setMaximumWidth(70);
            auto *s = new QHBoxLayout(segments);
            s->setContentsMargins(0, 0, 0, 0);
            s->setSpacing(2);
            for (const Orientation o : {Orientation::portrait, Orientation::landscape}) {
                auto *button = new IconButton(o == Orientation::portrait ? QStringLiteral("rectangle.portrait")
                                                                         : QStringLiteral("rectangle"),
                    o == Orientation::portrait ? tr("Portrait") : tr("Landscape"), 30, 14, segments);
                const bool chosen = m_row.orientation() == o;
                button->setColor(chosen ? BrandPalette::textPrimary : BrandPalette::textTertiary);
                button->setStyleSheet(chosen ? QStringLiteral("background: %1; border-radius: 6px;")
                                                   .arg(tinted(BrandPalette::brandViolet, 0.45).name(QColor::HexArgb))
                                             : QString());
                s->addWidget(button);
                connect(button, &QAbstractButton::clicked, this, [this, o] { m_row.setOrientation(o); });
            }
            h->addWidget(segments, 0, Qt::AlignVCenter);
        }

        auto *choose = new IconButton(m_row.hasFile() ? QStringLiteral("arrow.up.doc.fill") : QStringLiteral("arrow.up.doc"),
            m_row.hasFile() ? tr("Replace") : tr("Choose file…"), 28, 16, this);
        choose->setObjectName(QStringLiteral("choose"));
        choose->setColor(BrandPalette::textSecondary);
        h->addWidget(choose);
        connect(choose, &QAbstractButton::clicked, this, [this] { pick(); });
        if (m_row.hasFile()) {
            auto *reveal = new IconButton(QStringLiteral("arrow.up.right.square"), tr("Reveal / Share"), 28, 16, this);
            reveal->setObjectName(QStringLiteral("reveal"));
            reveal->setColor(BrandPalette::textSecondary);
            h->addWidget(reveal);
            const QString file = *m_row.existingURL();
            connect(reveal, &QAbstractButton::clicked, this, [file] { FileReveal::reveal(file); });
            auto *remove = new IconButton(QStringLiteral("trash"), tr("Remove"), 28, 16, this);
            remove->setObjectName(QStringLiteral("remove"));
            remove->setColor(BrandPalette::systemRed);
            h->addWidget(remove);
            connect(remove, &QAbstractButton::clicked, this, [this] { m_row.removeFile(); });
        }
        setAccessibleDescription(m_row.hasFile() ? tr("Replaces this screenshot") : tr("Adds a screenshot"));
        m_importer = new ImageImporter(this, false, [this](const QList<QUrl> &urls) {
            if (!urls.isEmpty())
                startImport(urls.first().toLocalFile());
        });
        connect(this, &DropWell::dropped, this, [this](const QList<QUrl> &urls) {
            if (!urls.isEmpty())
                startImport(urls.first().toLocalFile());
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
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
        if (isDropTargeted()) {
            pen = QPen(BrandPalette::brandViolet, 2);
        } else {
            pen = QPen(tinted(m_row.hasFile() ? BrandPalette::systemGreen : QColor(Qt::gray), 0.25), 1);
            if (!m_row.hasFile())
                pen.setDashPattern({4, 4});
        }
        painter.setPen(pen);
        painter.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            pick();
    }

private:
    void pick()
    {
        if (!m_busy)
            m_importer->request();
    }
    void startImport(const QString &file)
    {
        if (m_busy || file.isEmpty())
            return;
        m_busy = true;
        setEnabled(false); // conforming runs on the thread pool; the row waits for it
        QPointer<DeviceScreenRowWidget> self(this);
        QCoro::connect(m_row.importImage(file), this, [self](bool) {
            if (self) {
                self->m_busy = false;
                self->setEnabled(true);
            }
        });
    }

    DeviceScreenRow m_row;
    ImageImporter *m_importer;
    bool m_busy = false;
};

// One screen of the strip: its name, a check mark when it has a picture, and its commands.
class ScreenChipWidget : public QWidget
{
public:
    ScreenChipWidget(const ScreenshotsTab::Chip &chip, ScreenshotsTab *tab, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_chip(chip)
        , m_tab(tab)
    {
        setObjectName(QStringLiteral("screen%1").arg(chip.index));
        setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(14, 6, 8, 6);
        h->setSpacing(6);
        QLabel *name = KitLabels::make(chip.displayName, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, this);
        h->addWidget(name);
        if (chip.hasAny)
            h->addWidget(new SymbolIcon(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, 14, this));
        auto *more = new IconButton(QStringLiteral("ellipsis"), tr("Screen actions"), 22, 14, this);
        more->setObjectName(QStringLiteral("more"));
        more->setColor(BrandPalette::textPrimary);
        h->addWidget(more);
        connect(more, &QAbstractButton::clicked, this, [this, more] { menu(true)->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu(false)->popup(mapToGlobal(at)); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        if (m_chip.selected) {
            QPainterPath shadow;
            shadow.addRoundedRect(box.translated(0, 2), box.height() / 2, box.height() / 2);
            painter.fillPath(shadow, tinted(BrandPalette::brandViolet, 0.3));
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, BrandPalette::brandViolet);
            gradient.setColorAt(1, BrandPalette::brandBlue);
            painter.fillPath(capsule, gradient);
            painter.setPen(QPen(tinted(Qt::white, 0.18), 1));
        } else {
            painter.fillPath(capsule, BrandPalette::glassFill);
            painter.setPen(QPen(BrandPalette::glassStroke, 1));
        }
        painter.drawPath(capsule);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tab)
            m_tab->selectScreen(m_chip.index);
    }

private:
    QMenu *menu(bool withMoves)
    {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const int n = m_chip.index;
        QPointer<ScreenshotsTab> tab(m_tab);
        // The commands rebuild the strip, this chip included: run them after the menu is gone.
        const auto later = [tab](std::function<void(ScreenshotsTab &)> command) {
            return [tab, command] {
                QMetaObject::invokeMethod(
                    tab.data(), [tab, command] { if (tab) command(*tab); }, Qt::QueuedConnection);
            };
        };
        menu->addAction(tr("Duplicate"), this, later([n](ScreenshotsTab &t) { t.duplicateScreen(n); }));
        if (withMoves && m_chip.canMoveLeft)
            menu->addAction(tr("Move left"), this, later([n](ScreenshotsTab &t) { t.moveScreen(n, -1); }));
        if (withMoves && m_chip.canMoveRight)
            menu->addAction(tr("Move right"), this, later([n](ScreenshotsTab &t) { t.moveScreen(n, 1); }));
        menu->addAction(tr("Rename…"), this, later([n](ScreenshotsTab &t) { t.askRename(n); }));
        menu->addSeparator();
        menu->addAction(tr("Delete"), this, later([n](ScreenshotsTab &t) { t.askDelete(n); }));
        return menu;
    }

    ScreenshotsTab::Chip m_chip;
    QPointer<ScreenshotsTab> m_tab;
};

// The "Add Screen" capsule.
class AddScreenButton : public QAbstractButton
{
public:
    explicit AddScreenButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("addScreen"));
        setText(tr("Add Screen"));
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyles::font(TextStyle::callout, QFont::Bold));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 28 + 20, metrics.height() + 16};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, BrandPalette::glassFill);
        painter.setPen(QPen(tinted(BrandPalette::brandViolet, 0.4), 1));
        painter.drawPath(capsule);
        const QFontMetrics metrics(font());
        const double x = 14;
        SymbolCatalog::paint(painter, u"plus", QRectF(x, (height() - 14) / 2.0, 14, 14), BrandPalette::brandViolet);
        painter.setPen(BrandPalette::brandViolet);
        painter.drawText(QRectF(x + 20, 0, width() - x - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// The rename dialog: a name field with Save and Cancel.
class RenameSheet : public QWidget
{
public:
    RenameSheet(const QString &title, const QString &message, const QString &draft, std::function<void(QString)> save,
        std::function<void()> cancel)
    {
        setObjectName(QStringLiteral("renameScreen"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(20, 20, 20, 20);
        v->setSpacing(12);
        v->addWidget(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary));
        v->addWidget(KitLabels::wrapping(message, TextStyle::callout, BrandPalette::textSecondary));
        auto *field = new BrandInputField(tr("Screen name"), {}, this);
        field->setObjectName(QStringLiteral("name"));
        field->setText(draft);
        v->addWidget(field);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancelButton = new BrandSecondaryButton(tr("Cancel"), false, this);
        auto *saveButton = new BrandButton(tr("Save"), BrandButtonStyle {}, this);
        saveButton->setObjectName(QStringLiteral("save"));
        saveButton->setDefault(true);
        buttons->addWidget(cancelButton);
        buttons->addWidget(saveButton);
        v->addLayout(buttons);
        connect(saveButton, &QPushButton::clicked, this, [save, field] { save(field->text()); });
        connect(cancelButton, &QPushButton::clicked, this, [cancel] { cancel(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        AppBackground::paint(painter, rect());
    }
};

QWidget *hostedOrNothing(const std::function<QWidget *(ScreenshotsTab &)> &factory, ScreenshotsTab &tab)
{
    return factory ? factory(tab) : nullptr;
}

} // namespace

ScreenshotsTabWidget::ScreenshotsTabWidget(ScreenshotsTab *model, Hosted hosted, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted))
{
    setObjectName(QStringLiteral("screenshotsTab"));
    const auto scheduleVault = model->services().scheduleVault;
    m_previews = new AppPreviewSection(model->project(), model->locale(), model->deviceSlots(), {scheduleVault}, this);
    m_creative
        = new CreativeAssetSection(model->project(), model->locale(), model->deviceSlots(), {{}, {}, scheduleVault}, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("screenshotsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 20, 20, 20);
    auto *columnHolder = new QWidget(page);
    columnHolder->setMaximumWidth(1100);
    centre->addWidget(columnHolder, 1);
    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll->setWidget(page);

    if (QWidget *card = hostedOrNothing(m_hosted.quickDesignCard, *model))
        column->addWidget(card);

    auto *languageRow = new QHBoxLayout;
    languageRow->setSpacing(8);
    languageRow->addStretch(1);
    languageRow->addWidget(KitLabels::make(tr("Language"), TextStyle::callout, BrandPalette::textSecondary));
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->setAccessibleName(tr("Language"));
    languageRow->addWidget(m_language);
    column->addLayout(languageRow);

    m_lockNotice = new SymbolLabel(QStringLiteral("lock.fill"),
        tr("Finish Quick Design first: add the screenshots above, or clear them. The editor below unlocks right after."),
        TextStyle::caption, BrandPalette::textSecondary);
    m_lockNotice->setObjectName(QStringLiteral("quickDesignLock"));
    column->addWidget(m_lockNotice);

    m_editorBlock = new QWidget(this);
    m_editorBlock->setObjectName(QStringLiteral("editorBlock"));
    m_dim = new QGraphicsOpacityEffect(m_editorBlock);
    m_dim->setOpacity(1);
    m_dim->setEnabled(false);
    m_editorBlock->setGraphicsEffect(m_dim);
    auto *block = new QVBoxLayout(m_editorBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(16);
    column->addWidget(m_editorBlock);

    // Screens header.
    auto *titleLabel = new QWidget;
    auto *titleRow = new QHBoxLayout(titleLabel);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(KitLabels::make(tr("Screens"), TextStyle::headline, BrandPalette::textPrimary));
    m_foldedCount = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_foldedCount->setObjectName(QStringLiteral("screenCount"));
    titleRow->addWidget(m_foldedCount);
    m_screensTitle = new FoldableTitle(titleLabel, this);
    m_screensTitle->setObjectName(QStringLiteral("screensTitle"));
    block->addWidget(m_screensTitle, 0, Qt::AlignLeft);

    auto *chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("screenStrip"));
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    chipScroll->setFixedHeight(44);
    m_chipStrip = chipScroll;
    auto *chipHolder = new QWidget(chipScroll);
    m_chips = new QHBoxLayout(chipHolder);
    m_chips->setContentsMargins(0, 2, 0, 2);
    m_chips->setSpacing(8);
    chipScroll->setWidget(chipHolder);
    EdgeFade::attach(chipScroll);
    block->addWidget(chipScroll);

    m_screensBody = new QWidget(this);
    auto *body = new QVBoxLayout(m_screensBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    if (QWidget *editor = hostedOrNothing(m_hosted.screenEditor, *model))
        body->addWidget(editor);
    m_playNotice = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::caption,
        BrandPalette::systemOrange);
    m_playNotice->setObjectName(QStringLiteral("playLimit"));
    m_playNotice->setContentsMargins(8, 8, 8, 8);
    m_playNotice->setStyleSheet(QStringLiteral("#playLimit { background: %1; border-radius: 6px; }")
                                    .arg(tinted(BrandPalette::systemOrange, 0.08).name(QColor::HexArgb)));
    m_playNotice->setAttribute(Qt::WA_StyledBackground);
    body->addWidget(m_playNotice);

    auto *card = new GlassPanel(14, this);
    card->setObjectName(QStringLiteral("picturesCard"));
    m_picturesCard = card;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(14, 14, 14, 14);
    cardColumn->setSpacing(10);
    auto *cardHeader = new QHBoxLayout;
    cardHeader->setSpacing(8);
    cardHeader->addWidget(new SymbolIcon(QStringLiteral("photo.on.rectangle"), BrandPalette::brandViolet, 18, card));
    m_picturesTitle = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary);
    cardHeader->addWidget(m_picturesTitle);
    cardHeader->addStretch(1);
    m_picturesCount = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_picturesCount->setObjectName(QStringLiteral("picturesCount"));
    cardHeader->addWidget(m_picturesCount);
    cardColumn->addLayout(cardHeader);
    cardColumn->addWidget(new SymbolLabel(QStringLiteral("wand.and.stars"),
        tr("Add the largest size for each device. The stores make the smaller sizes for you."), TextStyle::caption,
        BrandPalette::textSecondary));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    cardColumn->addLayout(m_rows);
    body->addWidget(card);

    m_marketingNotice = new QWidget(this);
    m_marketingNotice->setObjectName(QStringLiteral("marketingNotice"));
    auto *notice = new QVBoxLayout(m_marketingNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(10);
    auto *noticeHeader = new QHBoxLayout;
    noticeHeader->setSpacing(8);
    noticeHeader->addWidget(new SymbolIcon(QStringLiteral("iphone.gen3"), BrandPalette::brandViolet, 18, m_marketingNotice));
    m_marketingTitle = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary);
    noticeHeader->addWidget(m_marketingTitle);
    noticeHeader->addStretch(1);
    notice->addLayout(noticeHeader);
    auto *marketingText = new SymbolLabel(QStringLiteral("megaphone.fill"),
        tr("This is a marketing screen, so there's nothing to upload. It's drawn from the words and colours above."),
        TextStyle::caption, BrandPalette::textSecondary);
    marketingText->setObjectName(QStringLiteral("marketingText"));
    marketingText->setContentsMargins(8, 8, 8, 8);
    marketingText->setAttribute(Qt::WA_StyledBackground);
    marketingText->setStyleSheet(QStringLiteral("#marketingText { background: %1; border-radius: 6px; }")
                                     .arg(tinted(BrandPalette::brandViolet, 0.06).name(QColor::HexArgb)));
    notice->addWidget(marketingText);
    body->addWidget(m_marketingNotice);
    block->addWidget(m_screensBody);

    auto *playField = m_hosted.playVideoField ? m_hosted.playVideoField(*m_previews) : nullptr;
    block->addWidget(new AppPreviewSectionWidget(m_previews, playField, this));
    block->addWidget(new CreativeAssetSectionWidget(m_creative, this));

    m_error = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::callout,
        BrandPalette::systemRed);
    m_error->setObjectName(QStringLiteral("lastError"));
    column->addWidget(m_error);
    m_hint = new AIErrorHint({}, this);
    m_hint->setContext(ErrorContext {
        QStringLiteral("Importing or exporting screenshot images in the Screenshots editor of Brevano"), {}, {}, {}});
    column->addWidget(new AIErrorHintWidget(m_hint, this));
    if (QWidget *footer = hostedOrNothing(m_hosted.publishFooter, *model))
        column->addWidget(footer);
    column->addStretch(1);

    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QList<LocaleCode> languages = m_model->languages();
        if (index >= 0 && index < languages.size())
            m_model->setLocale(languages[index]);
    });
    connect(m_screensTitle, &FoldableTitle::collapsedChanged, m_model, &ScreenshotsTab::setScreensCollapsed);
    connect(m_model, &ScreenshotsTab::changed, this, &ScreenshotsTabWidget::sync);
    connect(m_model, &ScreenshotsTab::renameRequested, this, &ScreenshotsTabWidget::askRename);
    connect(m_model, &ScreenshotsTab::deleteQuestionRequested, this, &ScreenshotsTabWidget::askDelete);
    sync();
}

ScreenshotsTabWidget::~ScreenshotsTabWidget()
{
    if (m_model)
        m_model->leave();
}

void ScreenshotsTabWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

void ScreenshotsTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && m_model)
        m_model->enter();
}

void ScreenshotsTabWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving for another tab hides this page without destroying it: that is leaving too.
    if (!event->spontaneous() && m_model)
        m_model->leave();
}

void ScreenshotsTabWidget::sync()
{
    // Language menu.
    const QList<LocaleCode> languages = m_model->languages();
    {
        const QSignalBlocker block(m_language);
        QStringList labels;
        for (const LocaleCode &code : languages)
            labels << ScreenshotsTab::languageLabel(code);
        QStringList shown;
        for (int i = 0; i < m_language->count(); ++i)
            shown << m_language->itemText(i);
        if (labels != shown) {
            m_language->clear();
            m_language->addItems(labels);
        }
        m_language->setCurrentIndex(int(languages.indexOf(m_model->locale())));
    }

    const bool pending = m_model->quickDesignPending();
    m_lockNotice->setVisible(pending);
    m_editorBlock->setEnabled(!pending);
    if (pending != m_dimmed) {
        m_dimmed = pending;
        // An enabled effect draws the whole block through an off-screen picture on every update of
        // any child (a shining button's frame included): only while it dims anything.
        m_dim->setEnabled(true);
        const double from = m_dim->opacity();
        const double to = pending ? 0.35 : 1.0;
        Transition::run(this, "dim", from, to, 200, Transition::easeInOut(),
            [this](double opacity) { m_dim->setOpacity(opacity); },
            [this] { m_dim->setEnabled(m_dimmed); });
    }

    const bool collapsed = m_model->screensCollapsed();
    m_screensTitle->setCollapsed(collapsed);
    m_foldedCount->setText(QString::number(m_model->screenCount()));
    m_foldedCount->setVisible(collapsed);
    m_chipStrip->setVisible(!collapsed);
    m_screensBody->setVisible(!collapsed);
    if (!collapsed) {
        rebuildChips();
        m_playNotice->setVisible(m_model->showsPlayLimit());
        m_playNotice->setText(m_model->playLimitText());
        const bool pictures = !m_model->uploadSlots().isEmpty();
        m_picturesCard->setVisible(pictures);
        m_marketingNotice->setVisible(!pictures);
        m_picturesTitle->setText(tr("Screen %1 picture").arg(m_model->screenIndex()));
        m_marketingTitle->setText(tr("Screen %1").arg(m_model->screenIndex()));
        m_picturesCount->setText(m_model->picturesCountText());
        rebuildRows();
    }

    m_previews->setInputs(m_model->locale(), m_model->deviceSlots());
    m_creative->setInputs(m_model->locale(), m_model->deviceSlots(), m_model->refreshToken());

    const QString error = m_model->lastError().value_or(QString());
    m_error->setVisible(!error.isEmpty());
    m_error->setText(error);
    m_hint->setMessage(error);
}

void ScreenshotsTabWidget::rebuildChips()
{
    QStringList keys;
    const QList<ScreenshotsTab::Chip> chips = m_model->chips();
    for (const ScreenshotsTab::Chip &chip : chips) {
        keys << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(chip.index)
                    .arg(chip.displayName)
                    .arg(chip.selected)
                    .arg(chip.hasAny)
                    .arg(chip.canMoveLeft)
                    .arg(chip.canMoveRight);
    }
    keys << QString::number(m_model->canAddScreen());
    if (keys == m_builtChips)
        return;
    m_builtChips = keys;
    MediaParts::clear(m_chips);
    for (const ScreenshotsTab::Chip &chip : chips)
        m_chips->addWidget(new ScreenChipWidget(chip, m_model));
    if (m_model->canAddScreen()) {
        auto *add = new AddScreenButton;
        connect(add, &QAbstractButton::clicked, m_model, &ScreenshotsTab::addScreen);
        m_chips->addWidget(add);
    }
    m_chips->addStretch(1);
}

void ScreenshotsTabWidget::rebuildRows()
{
    const QList<DeviceSlot> slots = m_model->uploadSlots();
    QStringList keys {QString::number(m_model->screenIndex()), m_model->locale().rawValue,
        QString::number(m_model->refreshToken())};
    for (const DeviceSlot &slot : slots) {
        const auto file = m_model->sourceFile(slot, m_model->screenIndex());
        keys << slot.id() + rawValue(slot.orientation) + file.value_or(QString());
    }
    if (keys == m_builtRows)
        return;
    m_builtRows = keys;
    // The rows go and come back: without this the page is shorter for a moment, the scroll
    // position is clamped to it and the page jumps after every added file.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("screenshotsScroll"))) {
        QPointer<QScrollBar> bar(scroll->verticalScrollBar());
        const int kept = bar->value();
        QTimer::singleShot(0, bar, [bar, kept] {
            if (bar)
                bar->setValue(kept);
        });
    }
    MediaParts::clear(m_rows);
    QPointer<ScreenshotsTab> tab(m_model);
    const auto onChange = [tab] {
        if (tab)
            tab->refresh();
    };
    const auto onError = [tab](const QString &message) {
        if (tab)
            tab->report(message);
    };
    for (const PlatformFamily family : {PlatformFamily::apple, PlatformFamily::google}) {
        bool headed = false;
        for (const DeviceSlot &slot : slots) {
            if (::family(slot.platform) != family)
                continue;
            if (!headed) {
                m_rows->addWidget(family == PlatformFamily::apple ? familyHeader(tr("Apple"), QStringLiteral("apple.logo"))
                                                                  : familyHeader(tr("Android"), QString()));
                headed = true;
            }
            m_rows->addWidget(new DeviceScreenRowWidget(DeviceScreenRow(slot, m_model->project(), m_model->locale(),
                m_model->screenIndex(), m_model->sourceFile(slot, m_model->screenIndex()), onChange, onError)));
        }
    }
}

void ScreenshotsTabWidget::askRename()
{
    SheetHost *host = SheetHost::of(this);
    if (!host) {
        m_model->cancelRename();
        return;
    }
    QPointer<ScreenshotsTabWidget> self(this);
    QWidget *sheet = new RenameSheet(
        m_model->renameTitle(), ScreenshotsTab::renameMessage(), m_model->renameDraft(),
        [self, host](const QString &name) {
            if (!self)
                return;
            self->m_model->setRenameDraft(name);
            self->m_model->saveRename();
            host->dismissTop();
        },
        [host] { host->dismissTop(); });
    connect(host, &SheetHost::dismissed, this, [self, sheet](QWidget *content) {
        if (!self || content != sheet)
            return;
        if (self->m_model->renamingScreen())
            self->m_model->cancelRename();
    });
    host->present(sheet, {QSize(440, 0), QSize(360, 0)});
}

void ScreenshotsTabWidget::askDelete()
{
    Alert alert {m_model->deleteTitle(), ScreenshotsTab::deleteMessage(),
        {{tr("Delete"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}}};
    QPointer<ScreenshotsTabWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        if (button == 0)
            self->m_model->confirmDelete();
        else
            self->m_model->cancelDelete();
    });
}
