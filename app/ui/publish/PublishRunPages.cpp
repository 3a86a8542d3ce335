// The pages a run passes through: the listing check and the progress.

#include "app/model/Project.h"
#include "app/publish/UploadBoard.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/parts/LocalizedFieldRow.h"
#include "app/ui/publish/PublishSheetPages.h"
#include "app/ui/publish/PublishSheetParts.h"
#include "app/ui/publish/UploadBoardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace PublishSheetParts;

namespace {

// One locale's fields over their limits.
QWidget *violationCard(const LocaleCode &locale, const QList<ListingViolation> &violations, QWidget *parent)
{
    // The header is built from `locale` alone and the loop never looks at a violation's own
    // locale, so the caller must pass entries of one locale only. showViolations() ensures that by
    // grouping first.
    auto *card = new GlassPanel(12, parent);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(10, 10, 10, 10);
    cardColumn->setSpacing(6);
    auto *cardHeader = new QHBoxLayout;
    cardHeader->setSpacing(6);
    cardHeader->addWidget(KitLabels::make(LocaleCode::flag(locale), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, card));
    QLabel *code = KitLabels::make(locale.rawValue, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, card);
    code->setFont(TextStyles::font(TextStyle::callout, QFont::Bold, true));
    cardHeader->addWidget(code);
    cardHeader->addWidget(KitLabels::make(LocalizedFieldRow::languageName(locale), TextStyle::caption,
        BrandPalette::textSecondary, std::nullopt, card));
    cardHeader->addStretch(1);
    cardColumn->addLayout(cardHeader);
    for (const ListingViolation &v : violations) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        // The row's text names the field but not the store, so this symbol is what tells whose
        // limit was passed: the apple for the Apple family, the phone for any other.
        auto *storeSymbol = new SymbolIcon(v.family == PlatformFamily::apple ? QStringLiteral("apple.logo") : QStringLiteral("smartphone"),
            BrandPalette::textSecondary, 14, card);
        // A fixed width lines up the titles from row to row. The footer note below also reads it
        // for its indent: 16 for the symbol plus the line's spacing of 8 puts the note 24 pixels
        // in.
        storeSymbol->setFixedWidth(16);
        line->addWidget(storeSymbol, 0, Qt::AlignTop);
        line->addWidget(KitLabels::make(LocalizedFieldRow::title(v.field), TextStyle::callout, BrandPalette::textPrimary,
            std::nullopt, card));
        line->addStretch(1);
        QLabel *count = KitLabels::make(QStringLiteral("%1 / %2").arg(v.charCount).arg(v.limit), TextStyle::caption,
            BrandPalette::systemRed, std::nullopt, card);
        count->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        count->setObjectName(QStringLiteral("violationCount"));
        line->addWidget(count);
        // Relies on the entry really being over its limit, or the number would be zero or
        // negative. A text of 35 characters with a limit of 30 reads "35 / 30" and then "(5
        // over)".
        QLabel *overBy = KitLabels::make(QStringLiteral("(%1 over)").arg(v.charCount - v.limit), TextStyle::caption2,
            BrandPalette::textSecondary, std::nullopt, card);
        overBy->setFont(TextStyles::font(TextStyle::caption2, std::nullopt, true));
        line->addWidget(overBy);
        cardColumn->addLayout(line);
        // The note is optional per field and limit; without one the row ends with its counts and
        // takes no extra space.
        if (const auto footer = LocalizedFieldRow::footerNote(v.field, v.limit)) {
            QLabel *note = KitLabels::wrapping(*footer, TextStyle::caption2, BrandPalette::textSecondary, std::nullopt, card);
            // Under the field's title, past its store's symbol.
            note->setContentsMargins(storeSymbol->width() + line->spacing(), 0, 0, 0);
            cardColumn->addWidget(note);
        }
    }
    return card;
}

} // namespace

// ---- Listing check.

PublishListingCheckPage::PublishListingCheckPage(PublishSheet *model, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
{
    // Builds the fixed parts once; everything that depends on the sheet's state is left blank or
    // unset here and filled in by sync(). The column ends up with four items of its own: header,
    // actions, fix note and closing stretch. showViolations() counts on exactly these four, so an
    // item added to or removed from the column means changing the count there.
    setObjectName(QStringLiteral("listingCheck"));
    QVBoxLayout *column = nullptr;
    QWidget *page = scrollingPage(this, 16, &column);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 24, page));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(KitLabels::make(QStringLiteral("Listing copy too long"), TextStyle::title3, BrandPalette::textPrimary, QFont::Bold, page));
    titles->addWidget(caption(QStringLiteral("Some fields exceed the store's character limit. Fix them in the Listing tab, "
                                             "or skip these locales and publish the rest."),
        BrandPalette::textSecondary, page));
    header->addLayout(titles, 1);
    column->addLayout(header);
    // The cards sit in the page's own column (the same spacing between them as around them).
    m_cardsColumn = column;

    // The click handlers live as long as the page, so they reach the sheet through a guarded
    // pointer that turns null when the sheet is destroyed. sync() uses m_model directly and
    // therefore must run only while the sheet exists.
    QPointer guard(model);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_back = new BrandSecondaryButton(QStringLiteral("Back to Edit"), false, page);
    m_back->setObjectName(QStringLiteral("backToEdit"));
    connect(m_back, &QPushButton::clicked, page, [guard] {
        if (guard)
            guard->backToEdit();
    });
    actions->addWidget(m_back);
    m_fix = new BrandButton(QStringLiteral("Auto-fix with AI"), {true, true}, page);
    m_fix->setObjectName(QStringLiteral("autoFix"));
    connect(m_fix, &QPushButton::clicked, page, [guard] {
        if (guard)
            guard->startAutoFix();
    });
    actions->addWidget(m_fix);
    m_skip = new BrandSecondaryButton(QString(), true, page);
    m_skip->setObjectName(QStringLiteral("skipLocales"));
    // In a dialog, Enter presses the default button, so here it skips the locales and goes on to
    // publish.
    m_skip->setDefault(true);
    connect(m_skip, &QPushButton::clicked, page, [guard] {
        // The set of remaining locales is asked for at the click, not remembered from the last
        // sync(), so the sheet gets the locales that fit at that moment.
        if (guard)
            guard->skipOverLimitLocales(guard->localesWithinLimits());
    });
    actions->addWidget(m_skip);
    m_nothingLeft = caption(QStringLiteral("All selected locales have at least one over-limit field — nothing left to "
                                           "publish."),
        BrandPalette::systemOrange, page);
    actions->addWidget(m_nothingLeft, 1);
    actions->addStretch(1);
    column->addLayout(actions);
    m_fixError = new SymbolCaption(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, QString(),
        BrandPalette::systemOrange, page);
    auto *fixNote = new QHBoxLayout;
    fixNote->setSpacing(10);
    fixNote->addWidget(m_fixError, 0, Qt::AlignVCenter);
    // Beside a note that names the keyring: unlock it or ask it again where the user is.
    m_fixKeyring = new BrandSecondaryButton(QString(), false, page);
    m_fixKeyring->setObjectName(QStringLiteral("autoFixKeyring"));
    connect(m_fixKeyring, &QPushButton::clicked, page, [guard] {
        if (guard)
            guard->actOnAutoFixKeyring();
    });
    fixNote->addWidget(m_fixKeyring, 0, Qt::AlignVCenter);
    fixNote->addStretch(1);
    column->addLayout(fixNote);
    column->addStretch(1);
    setWidget(page);
    // Has to follow setWidget(): the cards are created with widget() as their parent, and the
    // scroll area only knows its widget from that call on. It also gives the skip button, the
    // error note and the keyring button their first texts and visibility.
    sync();
}

// Replaces all cards instead of updating them. Index 0 is the header, so taking index 1 repeatedly
// removes the cards in turn until only the column's four fixed items are left. With three cards
// there are seven items, and the loop runs three times.
void PublishListingCheckPage::showViolations(const QList<ListingViolation> &violations)
{
    // The cards are the items between the header and the actions.
    while (m_cardsColumn->count() > 4) {
        QLayoutItem *item = m_cardsColumn->takeAt(1);
        if (QWidget *card = item->widget()) {
            // deleteLater() waits for the event loop, and a card already out of the layout would
            // stay painted at its old place until then, over the new ones.
            card->hide();
            card->deleteLater();
        }
        // takeAt() hands the layout item to the caller. Deleting it frees only the wrapper, not
        // the card.
        delete item;
    }
    // The map sorts by locale code, which gives the cards a stable order whatever the order of the
    // input, while fields within a locale keep theirs. Two entries for "de" and one for "fr" make
    // two cards, at positions 1 and 2, and push the actions to 3.
    QMap<QString, QList<ListingViolation>> groups;
    for (const ListingViolation &violation : violations)
        groups[violation.locale.rawValue].append(violation);
    int at = 1;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        m_cardsColumn->insertWidget(at++, violationCard(LocaleCode(it.key()), it.value(), widget()));
    // Kept for the comparison in sync(), so that the cards are rebuilt only when the list differs
    // and not at each change of the sheet.
    m_shownViolations = violations;
}

// Brings the page in line with the sheet and can be called any number of times. While the auto-fix
// runs, back, fix and skip are all disabled, so none of them can act on copy that is being
// rewritten.
void PublishListingCheckPage::sync()
{
    PublishSheet *m = m_model;
    if (m->listingViolations() != m_shownViolations)
        showViolations(m->listingViolations());
    const bool running = m->autoFixRunning();
    m_back->setEnabled(!running);
    m_fix->setEnabled(!running);
    if (running) {
        m_fix->setText(QStringLiteral("Generating…"));
        m_fix->setSpinner(true);
    } else {
        m_fix->setText(QStringLiteral("Auto-fix with AI"));
        m_fix->setSpinner(false);
        m_fix->setSymbol(QStringLiteral("wand.and.stars"));
    }
    m_fix->setToolTip(QStringLiteral("Re-translate the over-limit fields from ") + m->project()->defaultLocale().rawValue
        + QStringLiteral(" with the store's character cap in the prompt. Uses Anthropic; falls back to local trimming if "
                         "no key is set."));
    // The skip button and the "nothing left" caption exclude each other: with at least one locale
    // within its limits there is something to publish, with none there is only the caption.
    const QSet<LocaleCode> remaining = m->localesWithinLimits();
    m_skip->setVisible(!remaining.isEmpty());
    m_nothingLeft->setVisible(remaining.isEmpty());
    if (!remaining.isEmpty()) {
        // This counts locales, not fields, so a locale with three long fields is one. One locale
        // over and three within gives "Skip 1 locale and Publish (3 left)"; two over gives "Skip 2
        // locales".
        const qsizetype n = m->localesOverLimits().size();
        m_skip->setText(QStringLiteral("Skip %1 locale%2 and Publish (%3 left)")
                            .arg(n)
                            .arg(n == 1 ? QString() : QStringLiteral("s"))
                            .arg(remaining.size()));
        m_skip->setEnabled(!running);
    }
    m_fixError->setVisible(m->autoFixError().has_value());
    if (m->autoFixError())
        m_fixError->setText(*m->autoFixError());
    // Hidden during a run, so that the keyring is not acted on while a fix is already under way.
    m_fixKeyring->setVisible(m->autoFixKeyringDoubt().has_value() && !running);
    if (m->autoFixKeyringDoubt())
        m_fixKeyring->setText(KeyringDoubt::actionTitle(*m->autoFixKeyringDoubt()));
}

// ---- Progress.

PublishProgressPage::PublishProgressPage(PublishSheet *model, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("progressView"));
    QVBoxLayout *column = nullptr;
    QWidget *page = scrollingPage(this, 14, &column);
    // Holds the header and the preparing note. sync() appends the board's view here, which keeps
    // it above the "Details" title that follows in the outer column.
    m_phase = new QVBoxLayout;
    m_phase->setSpacing(8);
    QVBoxLayout *headerColumn = nullptr;
    QWidget *header = PublishSheetParts::column(page, 6, &headerColumn);
    auto *line = new QHBoxLayout;
    m_title = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, header);
    m_title->setObjectName(QStringLiteral("progressTitle"));
    line->addWidget(m_title);
    line->addStretch(1);
    m_count = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, header);
    m_count->setObjectName(QStringLiteral("progressCount"));
    m_count->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    line->addWidget(m_count);
    headerColumn->addLayout(line);
    m_bar = new QProgressBar(header);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    headerColumn->addWidget(m_bar);
    m_phase->addWidget(header);
    m_preparingNote = caption(QStringLiteral("Nothing is sent until every image is ready. Then each store, device and "
                                             "language gets its own line here."),
        BrandPalette::textSecondary, page);
    m_phase->addWidget(m_preparingNote);
    column->addLayout(m_phase);

    // The log, under a "Details" disclosure.
    m_details = new FoldableTitle(
        KitLabels::make(QStringLiteral("Details"), TextStyle::caption, BrandPalette::textSecondary, QFont::DemiBold), page);
    m_details->setObjectName(QStringLiteral("details"));
    QPointer guard(model);
    connect(m_details, &FoldableTitle::collapsedChanged, page, [guard](bool collapsed) {
        if (guard)
            guard->setShowLog(!collapsed);
    });
    column->addWidget(m_details, 0, Qt::AlignLeft);
    m_log = new QWidget(page);
    m_log->setObjectName(QStringLiteral("progressLog"));
    auto *logColumn = new QVBoxLayout(m_log);
    logColumn->setContentsMargins(0, 6, 0, 0);
    logColumn->setSpacing(4);
    column->addWidget(m_log);
    column->addStretch(1);
    setWidget(page);
    // Comes last because sync() parents the board's view to widget() and puts the log rows into
    // m_log, so both must be in place.
    sync();
}

// The counts have two sources. Until a board exists they are the sheet's own progress numbers, for
// images or an export; once there is a board they are its upload units, so count and bar start
// over when uploading begins.
void PublishProgressPage::sync()
{
    PublishSheet *m = m_model;
    const auto board = m->board();
    int completed = 0;
    int total = 0;
    if (board) {
        m_title->setText(QStringLiteral("Uploading"));
        completed = int(board->completedUnits());
        total = int(board->totalUnits());
    } else {
        m_title->setText(m->lastRunWasStoreUpload() ? QStringLiteral("Getting images ready") : QStringLiteral("Exporting…"));
        completed = std::min(m->progressCompleted(), m->progressTotal());
        total = m->progressTotal();
    }
    m_count->setText(QStringLiteral("%1 of %2").arg(completed).arg(total));
    // A range of 0 to 0 would turn QProgressBar into a busy indicator, so the maximum is at least
    // 1. With nothing to count yet the label reads "0 of 0" and the bar is simply empty.
    m_bar->setRange(0, total < 2 ? 1 : total);
    // QProgressBar ignores a value above its maximum, which would leave the bar at its former
    // position, so the value is capped first.
    m_bar->setValue(std::min(completed, total < 2 ? 1 : total));
    m_preparingNote->setVisible(!board && m->lastRunWasStoreUpload());
    if (board != m_board) {
        // A new run's board gets a view of its own; the old one goes with its rows.
        if (m_boardView) {
            m_boardView->hide();
            m_boardView->deleteLater();
        }
        // Remembered so that the next sync() finds the same board and keeps its view. A change to
        // no board, as after beginRun(), removes the old view and adds none.
        m_board = board;
        if (board) {
            m_boardView = new UploadBoardView(board, widget());
            m_phase->addWidget(m_boardView);
        }
    }

    {
        // Folding from code would otherwise emit collapsedChanged and come back to the sheet as
        // setShowLog(), as if the user had clicked.
        const QSignalBlocker quiet(m_details);
        m_details->setCollapsed(!m->showLog());
    }
    m_log->setVisible(m->showLog());
    const QStringList lines = m->progressLog();
    while (m_logRows.size() < std::min<qsizetype>(PublishSheet::shownLogRows, lines.size()))
        addLogRow();
    // Rows are reused and never removed. If one run left three rows and the next has logged one
    // line, row 0 shows it and the other two are hidden until needed.
    for (int i = 0; i < m_logRows.size(); ++i) {
        const bool shown = i < lines.size();
        m_logRows.at(i).row->setVisible(shown);
        if (shown && m_logRows.at(i).text->text() != lines.at(i))
            m_logRows.at(i).text->setText(lines.at(i));
    }
}

// A row's look is fixed by its position when it is created: the first one keeps the arrow for
// good, later ones the check mark. Lines move down through the rows as new ones arrive, and a line
// turns from current to done by landing in row 1. This holds only while rows are appended in
// order.
void PublishProgressPage::addLogRow()
{
    // The newest line leads with an arrow; the ones it follows are done.
    const bool newest = m_logRows.isEmpty();
    auto *row = new QWidget(m_log);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    rowLayout->addWidget(new SymbolIcon(newest ? QStringLiteral("arrow.right.circle.fill") : QStringLiteral("checkmark.circle"),
                             newest ? BrandPalette::brandViolet : BrandPalette::systemGreen, 12, row),
        0, Qt::AlignTop);
    QLabel *text = KitLabels::wrapping(QString(), TextStyle::caption,
        newest ? BrandPalette::textPrimary : BrandPalette::textSecondary, std::nullopt, row);
    text->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    // Room for two lines plus 2 pixels; longer text is cut off. A line spacing of 14 gives 30. The
    // font has to be set before this, since the height is measured from it.
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
    rowLayout->addWidget(text, 1);
    m_log->layout()->addWidget(row);
    m_logRows.append({row, text});
}
