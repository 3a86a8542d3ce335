/*
 * Draws the restore sheet from a model that holds all the state and makes all the decisions. The
 * constructor builds both body pages and every footer button once. After that a single method,
 * `sync`, reads the model again on each `changed` signal and sets texts, visibility and the
 * default button from its phase. Clicks go the other way, straight to the model, and change
 * nothing here by themselves. Only the backup rows and the entries for unreadable backups are made
 * anew, and kept widgets are reused as long as the data they were built from compares equal.
 */
#include "app/ui/projects/RestoreFromICloudViewWidget.h"

#include "app/ai/ErrorContext.h"
#include "app/core/TelemetryScreen.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/projects/ProjectWidgets.h"
#include "app/ui/projects/RestoreFromICloudView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A backup row: a glass panel that takes clicks over its whole area.
class BackupRow : public QPushButton
{
public:
    explicit BackupRow(QWidget *parent)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

    // A push button measures its text and icon, and a row has neither: its content sits in a
    // layout. The layout's size is therefore used, with the button's own as the fallback until a
    // layout is installed.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // Replaces the button's drawing altogether, so no frame, text or pressed look comes from the
    // style. The labels and symbols are child widgets and paint themselves on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The half-pixel inset keeps the rounded edge inside the widget: a row of 400 by 60 is
        // painted as 399 by 59, starting at 0.5, 0.5.
        GlassPanel::paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    }
};

// The coordinates are fractions of the painted shape's bounding box, so 0, 0 to 1, 1 runs from its
// top left corner to its bottom right one at any symbol size.
QLinearGradient markGradient()
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, BrandPalette::brandViolet);
    gradient.setColorAt(1, BrandPalette::brandBlue);
    return gradient;
}

} // namespace

RestoreFromICloudViewWidget::RestoreFromICloudViewWidget(RestoreFromICloudView *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("restoreFromICloud"));
    // The widget takes ownership: the model is deleted with it, as its child. `model` must not be
    // null, since it is used from here on without a check.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout();
    header->setContentsMargins(16, 14, 16, 12);
    header->setSpacing(2);
    header->addWidget(
        KitLabels::make(tr("Restore from the Vault"), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, this));
    m_headerLine = KitLabels::wrapping(m_model->headerLine(), TextStyle::caption, BrandPalette::textSecondary);
    m_headerLine->setObjectName(QStringLiteral("headerLine"));
    header->addWidget(m_headerLine);
    column->addLayout(header);
    column->addWidget(MediaParts::divider(this));

    m_body = new QStackedWidget(this);
    // The list, under the notice of the backups that could not be read.
    auto *choosing = new QWidget();
    auto *choosingColumn = new QVBoxLayout(choosing);
    choosingColumn->setContentsMargins(0, 0, 0, 0);
    choosingColumn->setSpacing(0);
    m_notice = new GlassPanel(16);
    m_notice->setObjectName(QStringLiteral("unreadableNotice"));
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(12, 12, 12, 12);
    noticeRow->setSpacing(12);
    noticeRow->addWidget(
        new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 18, m_notice), 0,
        Qt::AlignTop);
    auto *noticeColumn = new QVBoxLayout();
    noticeColumn->setSpacing(8);
    m_noticeText = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_notice);
    m_noticeText->setObjectName(QStringLiteral("noticeText"));
    noticeColumn->addWidget(m_noticeText);
    m_noticeEntries = new QWidget(m_notice);
    m_noticeEntries->setObjectName(QStringLiteral("noticeEntries"));
    noticeColumn->addWidget(m_noticeEntries);
    noticeRow->addLayout(noticeColumn, 1);
    m_readAgain = new BrandSecondaryButton(tr("Try Again"), false, m_notice);
    m_readAgain->setObjectName(QStringLiteral("readAgain"));
    noticeRow->addWidget(m_readAgain, 0, Qt::AlignVCenter);
    // The holder carries the 20 pixels above the notice. `sync` hides the holder and not the
    // notice alone, so that the gap goes away with it.
    m_noticeHolder = new QWidget();
    auto *noticeMargins = new QVBoxLayout(m_noticeHolder);
    noticeMargins->setContentsMargins(0, 20, 0, 0);
    noticeMargins->addWidget(ProjectWidgets::centred(m_notice, 560, 20));
    choosingColumn->addWidget(m_noticeHolder);
    m_list = new QWidget();
    auto *rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // Needs the layout of `m_list`, which it fetches back from the widget, so it can run only
    // after that layout has been installed.
    buildRows();
    choosingColumn->addWidget(ProjectWidgets::scrolled(ProjectWidgets::centred(m_list, 560), 20), 1);
    // Added first, so the list is page 0 and the status panel, added below, page 1. `sync`
    // switches by these numbers, so the order of the two calls matters.
    m_body->addWidget(choosing);

    // The status panel.
    auto *status = new QWidget();
    auto *statusOuter = new QVBoxLayout(status);
    statusOuter->setContentsMargins(30, 30, 30, 30);
    auto *panel = new QWidget();
    auto *stack = new QVBoxLayout(panel);
    stack->setSpacing(14);
    m_bigSpinner = new Spinner(32, panel);
    stack->addWidget(m_bigSpinner, 0, Qt::AlignHCenter);
    m_statusSymbol = new SymbolIcon(QString(), BrandPalette::systemGreen, 40, panel);
    stack->addWidget(m_statusSymbol, 0, Qt::AlignHCenter);
    m_statusTitle = KitLabels::wrapping(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, panel);
    m_statusTitle->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_statusTitle);
    m_statusText = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, panel);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_statusText);
    m_statusEntries = new QWidget(panel);
    m_statusEntries->setObjectName(QStringLiteral("statusEntries"));
    stack->addWidget(m_statusEntries);
    // The hint object belongs to the sheet and its view to the panel. The context is set once
    // here; the message changes with the phase, in `sync`.
    m_hint = new AIErrorHint({}, this);
    m_hint->setContext(ErrorContext(QStringLiteral(
        "Restoring a backed-up project from the app's vault folder in Brevano")));
    m_hintView = new AIErrorHintWidget(m_hint, panel);
    stack->addWidget(m_hintView);
    // Centred by stretches, not an alignment, so the wrapping lines get the panel's width.
    statusOuter->addStretch();
    statusOuter->addWidget(ProjectWidgets::centred(panel, 480));
    statusOuter->addStretch();
    m_body->addWidget(status);
    column->addWidget(m_body, 1);
    column->addWidget(MediaParts::divider(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    m_cancel = new BrandSecondaryButton(m_model->cancelTitle(), false, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    footer->addWidget(m_cancel);
    m_back = new BrandSecondaryButton(tr("Back"), false, this);
    m_back->setObjectName(QStringLiteral("back"));
    footer->addWidget(m_back);
    footer->addStretch();
    m_smallSpinner = new Spinner(16, this);
    footer->addWidget(m_smallSpinner);
    // After a failure the way on without those projects is a plain button; trying again leads.
    m_continue = new BrandSecondaryButton(tr("Continue"), false, this);
    m_continue->setObjectName(QStringLiteral("continue"));
    footer->addWidget(m_continue);
    m_retryFailed = new BrandSecondaryButton(tr("Try Again"), false, this);
    m_retryFailed->setObjectName(QStringLiteral("retryFailed"));
    footer->addWidget(m_retryFailed);
    m_restore = new BrandButton(QString(), BrandButtonStyle {true, false}, this);
    m_restore->setObjectName(QStringLiteral("restore"));
    m_tryAgain = new BrandButton(tr("Try Again"), BrandButtonStyle {true, false}, this);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    m_close = new BrandButton(tr("Close"), BrandButtonStyle {true, false}, this);
    m_close->setObjectName(QStringLiteral("close"));
    for (QPushButton *button : {m_restore, m_tryAgain, m_close})
        footer->addWidget(button);
    column->addLayout(footer);

    connect(m_cancel, &QPushButton::clicked, m_model, &RestoreFromICloudView::close);
    // The lambda drops the task that `startRestore` returns, so the click handler doesn't wait for
    // the run. What happens later reaches the sheet through the `changed` connection below.
    connect(m_restore, &QPushButton::clicked, this, [this] { m_model->startRestore(); });
    connect(m_back, &QPushButton::clicked, m_model, &RestoreFromICloudView::goBack);
    connect(m_continue, &QPushButton::clicked, m_model, &RestoreFromICloudView::close);
    connect(m_close, &QPushButton::clicked, m_model, &RestoreFromICloudView::finish);
    // All three buttons make the same call, and the model decides from its own state whether that
    // means a new read or another restore. They differ only in where and when they are shown.
    for (QPushButton *button : {m_tryAgain, m_readAgain, m_retryFailed})
        connect(button, &QPushButton::clicked, this, [this] { m_model->tryAgain(); });
    TelemetryScreenBinding::attach(this, TelemetryScreen::icloudRestore);
    connect(m_model, &RestoreFromICloudView::changed, this, &RestoreFromICloudViewWidget::sync);
    // Must stay last: `sync` touches nearly every widget made above, and their pointers have no
    // initial value. This first call also fills in what was built empty, such as the restore
    // button's title and the status texts.
    sync();
}

// Makes one row per vaulted backup, in the model's order, so that index i means the same backup in
// `m_rows`, `m_marks` and `vaulted()`. `sync` relies on this when it sets the marks.
void RestoreFromICloudViewWidget::buildRows()
{
    QList<QUuid> ids;
    for (const auto &backup : m_model->vaulted())
        ids << backup.id;
    // With the same ids in the same order the rows stay, so a row isn't deleted if `changed`
    // arrives while its own click is still being handled. Only ids are compared: a changed name or
    // date under the same id doesn't rebuild the row. An empty list always passes on, which merely
    // replaces the stretch.
    if (ids == m_rowIDs && !m_rows.isEmpty())
        return;
    m_rowIDs = ids;
    auto *rows = static_cast<QVBoxLayout *>(m_list->layout());
    // Taking an item out of a layout hands over the item but leaves its widget alive, so both are
    // deleted, the widget first because it is reached through the item. For the stretch at the end
    // `widget()` is null, and deleting null does nothing.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    m_marks.clear();
    const QLocale locale;
    // Hours and minutes in the user's style, without seconds.
    QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    // A format such as "HH:mm:ss" becomes "HH:mm", while one without ":ss", such as "h:mm AP",
    // stays as it is.
    shortTime.remove(QStringLiteral(":ss"));
    for (const auto &backup : m_model->vaulted()) {
        auto *row = new BackupRow(m_list);
        row->setObjectName(QStringLiteral("backup.") + backup.id.toString(QUuid::WithoutBraces));
        // The button has no text of its own, as the name is shown by a child label, so assistive
        // tools are given it here.
        row->setAccessibleName(backup.name);
        auto *content = new QHBoxLayout(row);
        content->setContentsMargins(12, 12, 12, 12);
        content->setSpacing(12);
        auto *mark = new SymbolIcon(QStringLiteral("circle"), BrandPalette::textSecondary, 22, row);
        content->addWidget(mark);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(3);
        QLabel *name = KitLabels::make(backup.name, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, row);
        texts->addWidget(name);
        auto *info = new QHBoxLayout();
        info->setSpacing(8);
        info->addWidget(new SymbolIcon(QStringLiteral("photo"), BrandPalette::textSecondary, 12, row));
        info->addWidget(KitLabels::make(RestoreFromICloudView::screenshotsLabel(backup.screenshotCount), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, row));
        info->addWidget(KitLabels::make(RestoreFromICloudView::platformsLabel(backup.platforms), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, row));
        info->addStretch();
        texts->addLayout(info);
        // Converted once, before date and time are taken apart, so the two agree. A backup saved
        // at 23:30 UTC shows the next day's date and 01:30 for a user two hours ahead.
        const QDateTime saved = backup.updatedAt.toLocalTime();
        texts->addWidget(KitLabels::make(tr("Last saved ") + locale.toString(saved.date(), QLocale::ShortFormat)
                + QStringLiteral(", ") + locale.toString(saved.time(), shortTime),
            TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, row));
        content->addLayout(texts, 1);
        // The labels let mouse events through, so that the row beneath gets them. This has to come
        // after the last label is made, because the search finds only children that exist by now.
        for (QLabel *label : row->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Copied, because the handler runs long after the loop's reference to the backup has gone.
        const QUuid id = backup.id;
        connect(row, &QPushButton::clicked, m_model, [this, id] { m_model->toggleSelection(id); });
        rows->addWidget(row);
        m_rows << row;
        m_marks << mark;
    }
    // Takes up the spare height, so a few rows stay together at the top instead of spreading out.
    rows->addStretch();
}

// Clears `into` and fills it from the model's current entries, so it can be called again on the
// same widget. With no entries it still installs an empty layout, which `sync` takes as the sign
// that the first filling has happened.
void RestoreFromICloudViewWidget::showEntries(QWidget *into, Qt::Alignment alignment)
{
    // Each backup on lines of its own: its name (or folder), then why, then the way to its folder.
    delete into->layout();
    // Deleting the layout leaves its widgets behind, so they are deleted separately. Only direct
    // children are listed: a deeper search would also return their children, which are already
    // destroyed along with their parents. The old layout has to be gone first, as a widget doesn't
    // accept a second one.
    qDeleteAll(into->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *column = new QVBoxLayout(into);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const auto &entry : m_model->unreadableEntries()) {
        auto *block = new QVBoxLayout();
        block->setSpacing(2);
        QLabel *title = KitLabels::wrapping(entry.title, TextStyle::caption, BrandPalette::textPrimary, QFont::Bold, into);
        title->setAlignment(alignment);
        block->addWidget(title);
        QLabel *reason = KitLabels::wrapping(entry.reason, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, into);
        reason->setAlignment(alignment);
        block->addWidget(reason);
        if (!entry.folderToShow.isEmpty()) {
            auto *show = new PlainTextButton(
                tr("Show in File Manager"), TextStyle::caption, BrandPalette::brandViolet, QFont::Bold, into);
            show->setObjectName(QStringLiteral("showFolder"));
            show->setSymbol(QStringLiteral("folder"));
            // The entries are a temporary list that ends with the loop, so the handler keeps its
            // own copy of the path.
            const QString folder = entry.folderToShow;
            connect(show, &QAbstractButton::clicked, this, [folder] { RestoreFromICloudView::showFolder(folder); });
            block->addSpacing(2);
            // Only the horizontal part of the alignment is passed on. It also keeps the button at
            // its own width instead of stretching it across the column.
            block->addWidget(show, 0, alignment & Qt::AlignHorizontal_Mask);
        }
        column->addLayout(block);
    }
}

// Sets everything from the model's present state and not from what changed, so it can run at any
// time and any number of times. The rows are brought up to date before the marks, which are
// matched to the backups by index.
void RestoreFromICloudViewWidget::sync()
{
    using Phase = RestoreFromICloudView::Phase;
    const Phase phase = m_model->phase();
    buildRows();
    m_headerLine->setText(m_model->headerLine());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool ticked = m_model->selected().contains(m_model->vaulted().at(i).id);
        m_marks.at(i)->setName(ticked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        m_marks.at(i)->setGradient(ticked ? std::optional(markGradient()) : std::nullopt);
        m_marks.at(i)->setColor(BrandPalette::textSecondary);
    }
    const QString notice = m_model->unreadableNotice();
    m_noticeText->setText(notice);
    const auto entries = m_model->unreadableEntries();
    // The entry widgets are rebuilt only when the entries differ, so other changes leave the
    // folder buttons alone. The layout test covers the first call: with no unreadable backups both
    // lists are empty and equal, yet the two containers still have to be set up.
    if (entries != m_shownEntries || !m_noticeEntries->layout()) {
        m_shownEntries = entries;
        showEntries(m_noticeEntries, Qt::AlignLeft);
        showEntries(m_statusEntries, Qt::AlignHCenter);
    }
    m_statusEntries->setVisible(phase == Phase::readFailed && !entries.isEmpty());
    m_noticeHolder->setVisible(phase == Phase::choosing && !notice.isEmpty());
    // No phase is tested here because the button sits inside the notice, which is hidden with its
    // holder in every phase but choosing.
    m_readAgain->setVisible(m_model->canTryAgain());

    m_body->setCurrentIndex(phase == Phase::choosing ? 0 : 1);
    const bool busy = phase == Phase::restoring || phase == Phase::reading;
    m_bigSpinner->setVisible(busy);
    // Splits the done phase in two. If one of three projects failed, `partial` is true: orange
    // triangle, the error text, and Try Again and Close in the footer. If none failed, `fine` is
    // true: green tick and no footer button at all, as the sheet then closes without the user.
    const bool partial = m_model->waitsForClose();
    const bool fine = phase == Phase::done && !partial;
    m_statusSymbol->setVisible(phase == Phase::done || phase == Phase::failed || phase == Phase::readFailed);
    m_statusSymbol->setName(fine ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"));
    m_statusSymbol->setColor(fine ? BrandPalette::systemGreen : BrandPalette::systemOrange);
    m_statusTitle->setVisible(phase == Phase::done);
    m_statusTitle->setText(phase == Phase::done ? m_model->doneMessage() : QString());
    const QString error = m_model->errorMessage().value_or(QString());
    switch (phase) {
    case Phase::restoring:
        m_statusText->setText(m_model->progress());
        break;
    case Phase::reading:
        m_statusText->setText(tr("Reading your vault folder\u2026"));
        break;
    case Phase::failed:
        m_statusText->setText(error.isEmpty() ? tr("Something went wrong.") : error);
        break;
    case Phase::readFailed:
        m_statusText->setText(m_model->readFailureText());
        break;
    case Phase::done:
        m_statusText->setText(partial ? error : QString());
        break;
    case Phase::choosing:
        m_statusText->clear();
        break;
    }
    // Decided by the text just set, so a phase with nothing to say leaves no empty line in the
    // panel.
    m_statusText->setVisible(!m_statusText->text().isEmpty());
    // The hint gets the model's own message, not the general sentence shown when that is empty. In
    // the other phases it is cleared, so a hint from an earlier failure doesn't linger.
    m_hint->setMessage(phase == Phase::failed ? error : QString());
    m_hintView->setVisible(phase == Phase::failed);

    // The phases in which Cancel is offered. After a failure Continue takes its place and calls
    // the same `close`; during a restore the footer shows only its spinner.
    const bool leavable = phase == Phase::choosing || phase == Phase::reading || phase == Phase::readFailed;
    m_cancel->setVisible(leavable);
    m_restore->setVisible(phase == Phase::choosing);
    m_restore->setText(m_model->restoreTitle());
    m_restore->setEnabled(m_model->canRestore());
    // While the vault is read the sheet's own spinner says so; the footer's belongs to a restore.
    m_smallSpinner->setVisible(phase == Phase::restoring);
    m_back->setVisible(phase == Phase::failed);
    m_continue->setVisible(phase == Phase::failed);
    m_tryAgain->setVisible((phase == Phase::failed || phase == Phase::readFailed) && m_model->canTryAgain());
    m_retryFailed->setVisible(partial);
    m_close->setVisible(partial);
    // Return presses the leading choice of the phase.
    m_restore->setDefault(phase == Phase::choosing);
    // Asks whether the button would show once the sheet does. `isVisible` would be false for every
    // child during the first `sync`, before the sheet is on screen. It depends on the visibility
    // set a few lines above. At most one of the three buttons becomes the default, since their
    // phases don't overlap.
    m_tryAgain->setDefault(m_tryAgain->isVisibleTo(this));
    m_close->setDefault(partial);
}

void RestoreFromICloudViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
