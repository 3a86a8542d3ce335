/*
 * Turns the summary of a finished publish into words and into a scrollable report. The
 * PublishResults functions only read the summary: some word the title and message of a finished
 * run, others word single rows, and two more pick one store error and describe its setting for the
 * AI hint. FailureSummaryView calls the row and error functions while its constructor builds the
 * whole page, top to bottom, so later changes to a summary do not reach a view already made. The
 * storeRun flag separates sending to a store from exporting to a folder, and with it whether the
 * folder is offered to the user.
 */
#include "app/ui/publish/PublishResults.h"

#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PublishResults {

namespace {

// Joins the parts without adding spaces, so word and rest bring their own leading space. Every
// count but 1 gets an "s": 1 with " listing" and " updated" gives "1 listing updated", 3 gives "3
// listings updated", and 0 would read "0 listings updated". The word must therefore form its
// plural with a plain "s".
QString counted(int count, const QString &word, const QString &rest)
{
    return QString::number(count) + word + (count == 1 ? QString() : QStringLiteral("s")) + rest;
}

bool storeCountsSet(const PublishExporter::Summary &s)
{
    // Any one of these counts earns the title "Published" whatever the kind of run, whereas the
    // counts in the next function do so only for a store run.
    return s.ascUploaded > 0 || s.playUploaded > 0 || s.ascListingUpdated > 0 || s.playListingUpdated > 0
        || s.ascPrivacyUpdated > 0 || s.releaseNotesUpdated > 0;
}

// What a store run sent besides the counts of the success message.
bool otherStoreCountsSet(const PublishExporter::Summary &s)
{
    return s.ascPreviewsUploaded > 0 || s.ascCreativesPlaced > 0 || s.appIconDone || s.featureGraphicsCopied > 0
        || s.previewsCopied > 0 || s.creativesCopied > 0 || s.textFilesWritten > 0;
}

} // namespace

// The order of the tests is the ranking: a dispatched release run beats every upload count, and
// the fallbacks come last. With previewsCopied at 2 and all else zero, a store run is "Published"
// while an export is "Export Complete", because the second group of counts is consulted only when
// storeRun is set.
QString finishedTitle(const PublishExporter::Summary &summary, bool storeRun)
{
    if (summary.releaseRunsDispatched > 0)
        return QStringLiteral("Released");
    if (storeCountsSet(summary) || (storeRun && otherStoreCountsSet(summary)))
        return QStringLiteral("Published");
    // A store run that had nothing to send has not published and has no folder to speak of.
    return storeRun ? QStringLiteral("Up to Date") : QStringLiteral("Export Complete");
}

// Collects one sentence per kind of result, in a fixed order, and joins them with newlines. With
// ascUploaded 3 and playUploaded 1 the result is "3 screenshots uploaded to App Store Connect"
// and, on the next line, "1 screenshot uploaded to Play Store".
QString finishedMessage(const PublishExporter::Summary &s, bool storeRun)
{
    QStringList lines;
    if (s.ascUploaded > 0)
        lines << counted(s.ascUploaded, QStringLiteral(" screenshot"), QStringLiteral(" uploaded to App Store Connect"));
    if (s.playUploaded > 0)
        lines << counted(s.playUploaded, QStringLiteral(" screenshot"), QStringLiteral(" uploaded to Play Store"));
    // The two stores share one line: 2 App Store listings and 1 Play listing read "3 listings
    // updated".
    if (s.ascListingUpdated > 0 || s.playListingUpdated > 0)
        lines << counted(s.ascListingUpdated + s.playListingUpdated, QStringLiteral(" listing"), QStringLiteral(" updated"));
    // The count stands at the end of this sentence, so counted() gets an empty rest and the
    // lead-in is prepended to its result: 2 gives "Privacy policy updated in 2 languages".
    if (s.ascPrivacyUpdated > 0)
        lines << counted(s.ascPrivacyUpdated, QStringLiteral(" language"), QString())
                     .prepend(QStringLiteral("Privacy policy updated in "));
    if (s.releaseNotesUpdated > 0)
        lines << counted(s.releaseNotesUpdated, QStringLiteral(" release-note localization"), QStringLiteral(" updated"));
    if (storeRun) {
        // A store run's previews, images and icon are news too; its working folder is not.
        for (const OutcomeLine &line : outcomeLines(s))
            lines << line.text;
    }
    if (s.playReleaseNotesDraftCreated)
        lines << QStringLiteral("Created a DRAFT Play release for your What's New — review & publish it in Play Console "
                                "to make it live.");
    // The opening bracket comes from the prepended text and the closing one from the appended
    // text, so the two must be edited together: 1 gives "(1 release run)".
    if (s.releaseRunsDispatched > 0)
        lines << counted(s.releaseRunsDispatched, QStringLiteral(" release run"), QString())
                     .prepend(QStringLiteral("The app is building on GitHub ("))
                     .append(QStringLiteral("). Watch it from the Git pane of the Releases tab."));
    // Has to follow every test above, since it speaks only when none of them added a line. A plain
    // export ends here and names its folder, because its copied files are not listed; an export
    // that also has one of the counts above gets those lines and no folder.
    if (lines.isEmpty())
        return storeRun ? QStringLiteral("Nothing new needed sending.")
                        : QStringLiteral("Saved to ") + s.folder + QStringLiteral(".");
    return lines.join(QLatin1Char('\n'));
}

// Serves two callers: finishedMessage takes just the text, while FailureSummaryView also draws the
// symbol. A count below 1 adds no line, so an empty list means there is nothing to tell, and the
// view then leaves out the section.
QList<OutcomeLine> outcomeLines(const PublishExporter::Summary &s)
{
    QList<OutcomeLine> lines;
    if (s.previewsCopied >= 1)
        lines.append({QStringLiteral("play.rectangle"),
            counted(s.previewsCopied, QStringLiteral(" app preview"), QStringLiteral(" copied"))});
    if (s.featureGraphicsCopied >= 1)
        lines.append({QStringLiteral("photo"),
            counted(s.featureGraphicsCopied, QStringLiteral(" feature graphic"), QStringLiteral(" copied"))});
    // Placed and copied images are counted separately, so one summary can produce this line and
    // the next one together.
    if (s.ascCreativesPlaced >= 1)
        lines.append({QStringLiteral("rectangle.fill.on.rectangle.fill"),
            QString::number(s.ascCreativesPlaced)
                + QStringLiteral(" header and search image(s) placed. They go to review with your version.")});
    if (s.creativesCopied >= 1)
        lines.append({QStringLiteral("rectangle.fill.on.rectangle.fill"),
            QString::number(s.creativesCopied) + QStringLiteral(" header and search image(s) copied")});
    if (s.ascPreviewsUploaded >= 1)
        lines.append({QStringLiteral("play.rectangle"),
            QString::number(s.ascPreviewsUploaded)
                + QStringLiteral(" app preview video(s) uploaded. Apple processes video for a few minutes before it "
                                 "shows in App Store Connect.")});
    if (s.appIconDone)
        lines.append({QStringLiteral("app.badge"), QStringLiteral("Play Store app icon included")});
    if (s.textFilesWritten >= 1)
        lines.append({QStringLiteral("doc.text"),
            counted(s.textFilesWritten, QStringLiteral(" text JSON file"), QStringLiteral(" written"))});
    return lines;
}

// Picks a single error by fixed rank: App Store uploads, listings and release notes, then the same
// three for Google Play, then the Play track error. The first entry of the first non-empty list
// wins, so a Play upload failure is returned only when all three App Store lists are empty.
// Translation and release-run failures are not looked at; with those alone the result is nullopt
// and the view shows no AI hint.
std::optional<StoreError> firstStoreError(const PublishExporter::Summary &s)
{
    const QString apple = QStringLiteral("App Store Connect");
    const QString google = QStringLiteral("Google Play");
    if (!s.ascFailures.isEmpty())
        return StoreError {apple, s.ascFailures.first().message};
    if (!s.ascListingFailures.isEmpty())
        return StoreError {apple, s.ascListingFailures.first().message};
    if (!s.ascReleaseNotesFailures.isEmpty())
        return StoreError {apple, s.ascReleaseNotesFailures.first().message};
    if (!s.playFailures.isEmpty())
        return StoreError {google, s.playFailures.first().message};
    if (!s.playListingFailures.isEmpty())
        return StoreError {google, s.playListingFailures.first().message};
    if (!s.playReleaseNotesFailures.isEmpty())
        return StoreError {google, s.playReleaseNotesFailures.first().message};
    // Unlike the lists above, this is one optional message, so it is tested for presence and then
    // dereferenced.
    if (s.playReleaseNotesTrackError)
        return StoreError {google, *s.playReleaseNotesTrackError};
    return std::nullopt;
}

ErrorContext errorContext(const PublishExporter::Summary &summary, const StoreError &error)
{
    // The store's display name doubles as the key. It must stay identical to the literal in
    // firstStoreError, because any other text falls through to the App Store wording.
    const bool play = error.store == QLatin1String("Google Play");
    QStringList platforms;
    // Lists every platform of the summary, not just those of the store that reported the error.
    for (const auto &entry : summary.perPlatform)
        platforms << displayName(entry.first);
    return ErrorContext(QStringLiteral("Publishing an app's listing copy, screenshots and release notes from Brevano up "
                                       "to the store"),
        play ? QStringLiteral("Google Play Android Developer API") : QStringLiteral("App Store Connect API"),
        play ? QStringLiteral("Android app") : QStringLiteral("iOS app"),
        {{QStringLiteral("Platforms in this publish"), platforms.join(QStringLiteral(", "))}});
}

// Searches the two upload lists, where one match in either is enough. Listing and release-note
// failures carry a locale but are not matched to a platform, so they leave a platform's row
// unmarked.
bool uploadFailed(const PublishExporter::Summary &summary, TargetPlatform platform)
{
    const auto names = [platform](const PublishExporter::PlatformFailure &failure) { return failure.platform == platform; };
    return std::any_of(summary.ascFailures.begin(), summary.ascFailures.end(), names)
        || std::any_of(summary.playFailures.begin(), summary.playFailures.end(), names);
}

// Lets a reader tell a rendering gap from an upload problem. With 5 of 5 rendered and a failed
// upload the text is "rendered 5/5 · upload failed"; without the failure it is "5 / 5 screens".
QString countText(
    const PublishExporter::Summary &summary, TargetPlatform platform, const PublishExporter::Summary::PlatformStats &stats)
{
    if (uploadFailed(summary, platform))
        return QStringLiteral("rendered %1/%2 · upload failed").arg(stats.rendered).arg(stats.expected);
    return QStringLiteral("%1 / %2 screens").arg(stats.rendered).arg(stats.expected);
}

} // namespace PublishResults

namespace {

// The parent may be null when the label goes straight to symbolLine, which adopts it. For mono the
// font is replaced after the label is built, with the same text style.
QLabel *caption(const QString &text, QWidget *parent, bool mono = false)
{
    QLabel *label = KitLabels::wrapping(text, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, parent);
    if (mono)
        label->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    return label;
}

// Takes over content by making it a child of the new line, so callers can pass a widget without a
// parent and need not delete it. A symbolColumn above 0 fixes the icon's width, which makes the
// texts of neighbouring lines start at the same place even when their symbols differ in width; 0
// leaves the icon its own width.
QWidget *symbolLine(const QString &symbol, const QColor &tint, QWidget *content, QWidget *parent, int symbolColumn = 0)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *icon = new SymbolIcon(symbol, tint, 13, line);
    if (symbolColumn > 0)
        icon->setFixedWidth(symbolColumn);
    // Top alignment keeps the icon beside the first line of a text that wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    content->setParent(line);
    row->addWidget(content, 1);
    return line;
}

} // namespace

// Adds a box to the given column and returns it for the caller to fill. Callers cast the box's
// layout to QVBoxLayout, which holds only as long as this function installs that type. An empty
// headline adds no label, for sections that bring their own headings or need none.
QWidget *FailureSummaryView::section(QVBoxLayout *into, const QString &headline)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!headline.isEmpty())
        column->addWidget(KitLabels::make(headline, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, box));
    // Adding the box to the column's layout also moves it from this view to the page the layout
    // belongs to, so it scrolls with the rest.
    into->addWidget(box);
    return box;
}

// Builds the sections in display order into one column. The header, the per-platform section and
// the button row are present in every report; the others appear only when there is something to
// show. The view takes ownership of boardView, which may be null, and any of the actions may be
// empty.
FailureSummaryView::FailureSummaryView(
    PublishExporter::Summary summary, bool storeRun, QWidget *boardView, Actions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("failureSummary"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = MediaParts::clearScrollArea(this);
    EdgeFade::attachOverBackground(scroll);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    // The scroll area owns the page from here on, which is why the page was created without a
    // parent. Qt needs the page's layout to be in place before this call, or the page would not
    // show.
    scroll->setWidget(page);
    outer->addWidget(scroll);

    // 1. Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 26, page),
        0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(KitLabels::make(QStringLiteral("Export finished with issues"), TextStyle::title3,
        BrandPalette::textPrimary, QFont::Bold, page));
    // The header reads the same after a store run as after an export.
    titles->addWidget(caption(QStringLiteral("Files that succeeded are in your export folder; below is what didn't."), page));
    header->addLayout(titles, 1);
    column->addLayout(header);

    // 2. Upload board.
    if (boardView) {
        // The board is now destroyed together with this page, so a caller that wants to keep it
        // must take it out before the view goes.
        boardView->setParent(page);
        column->addWidget(boardView);
    }

    // 3. Per platform.
    QWidget *platforms = section(column, QStringLiteral("Per platform"));
    auto *platformColumn = static_cast<QVBoxLayout *>(platforms->layout());
    for (const auto &[platform, stats] : summary.perPlatform) {
        auto *rowBox = new QWidget(platforms);
        auto *rowColumn = new QVBoxLayout(rowBox);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        const bool failed = PublishResults::uploadFailed(summary, platform);
        QString symbol = QStringLiteral("checkmark.circle.fill");
        QColor tint = BrandPalette::systemGreen;
        // A rendering mismatch outranks a failed upload. 4 of 5 rendered is red even if the upload
        // failed too, 5 of 5 with a failed upload is orange, and 5 of 5 without one stays green.
        // The count text still mentions the upload failure in the red case.
        if (stats.rendered != stats.expected) {
            symbol = QStringLiteral("xmark.octagon.fill");
            tint = BrandPalette::systemRed;
        } else if (failed) {
            symbol = QStringLiteral("exclamationmark.triangle.fill");
            tint = BrandPalette::systemOrange;
        }
        line->addWidget(new SymbolIcon(symbol, tint, 16, rowBox));
        line->addWidget(KitLabels::make(displayName(platform), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, rowBox));
        line->addStretch(1);
        QLabel *count = KitLabels::make(PublishResults::countText(summary, platform, stats), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, rowBox);
        // Every platform row uses this same name, so a lookup by it has to expect several labels.
        count->setObjectName(QStringLiteral("countText"));
        line->addWidget(count);
        rowColumn->addLayout(line);
        if (!stats.failures.isEmpty()) {
            auto *failures = new QVBoxLayout;
            failures->setContentsMargins(26, 0, 0, 0);
            failures->setSpacing(2);
            // Shows ten failures at most, so that one bad platform cannot flood the page. With 13
            // failures there are ten lines and then "… and 3 more"; with exactly 10 the closing
            // line is left out. The explicit qsizetype gives std::min one common type for the
            // literal and the list's size.
            for (int i = 0; i < std::min<qsizetype>(10, stats.failures.size()); ++i)
                failures->addWidget(caption(QStringLiteral("• ") + stats.failures.at(i), rowBox, true));
            if (stats.failures.size() > 10)
                failures->addWidget(KitLabels::wrapping(QStringLiteral("… and %1 more (see README.txt in export folder)")
                                                            .arg(stats.failures.size() - 10),
                    TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, rowBox));
            rowColumn->addLayout(failures);
        }
        platformColumn->addWidget(rowBox);
    }

    // 4. Translation errors.
    if (!summary.translationFailures.isEmpty()) {
        QWidget *box = section(column, QStringLiteral("Translation errors"));
        auto *boxColumn = static_cast<QVBoxLayout *>(box->layout());
        boxColumn->setSpacing(6);
        for (const auto &failure : summary.translationFailures) {
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            line->addWidget(KitLabels::make(LocaleCode::flag(failure.locale), TextStyle::callout, BrandPalette::textPrimary,
                                std::nullopt, box),
                0, Qt::AlignTop);
            QLabel *code = KitLabels::make(failure.locale.rawValue, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, box);
            code->setFont(TextStyles::font(TextStyle::callout, QFont::Bold, true));
            line->addWidget(code, 0, Qt::AlignTop);
            // The stretch gives the message all the width left by flag and code, so it wraps
            // inside its own column.
            line->addWidget(caption(failure.message, box), 1);
            boxColumn->addLayout(line);
        }
    }

    // 5. Store error groups.
    struct Entry
    {
        // Both builders below fill this in; a row without it would simply have no flag.
        std::optional<LocaleCode> locale;
        // Upload errors show platform and locale here, the per-locale errors just the locale code.
        QString label;
        QString message;
    };
    struct Group
    {
        QString headline;
        QString symbol;
        QList<Entry> entries;
        // A message for the store as a whole, tied to no locale. It can make a group appear even
        // when entries is empty; of the groups below, only the Google Play release-notes one
        // passes it.
        std::optional<QString> trackError;
    };
    // This and the next lambda turn two different failure types into the same Entry, so a single
    // loop can draw all the groups.
    const auto uploads = [](const QList<PublishExporter::PlatformFailure> &failures) {
        QList<Entry> entries;
        for (const auto &f : failures)
            entries.append({f.locale, displayName(f.platform) + QStringLiteral(" · ") + f.locale.rawValue, f.message});
        return entries;
    };
    const auto locales = [](const QList<PublishExporter::LocaleFailure> &failures) {
        QList<Entry> entries;
        for (const auto &f : failures)
            entries.append({f.locale, f.locale.rawValue, f.message});
        return entries;
    };
    // The array order is the order on the page, and it is not the ranking in firstStoreError. With
    // a Google Play upload error and an App Store listing error, the Play group stands first here,
    // while the AI hint further down is about the App Store error.
    const Group groups[] = {
        {QStringLiteral("App Store Connect upload errors"), QStringLiteral("apple.logo"), uploads(summary.ascFailures), {}},
        {QStringLiteral("Google Play upload errors"), QStringLiteral("smartphone"), uploads(summary.playFailures), {}},
        {QStringLiteral("App Store listing errors"), QStringLiteral("doc.text"), locales(summary.ascListingFailures), {}},
        {QStringLiteral("Google Play listing errors"), QStringLiteral("doc.text"), locales(summary.playListingFailures), {}},
        {QStringLiteral("App Store release-notes errors"), QStringLiteral("sparkles"),
            locales(summary.ascReleaseNotesFailures), {}},
        {QStringLiteral("Google Play release-notes errors"), QStringLiteral("sparkles"),
            locales(summary.playReleaseNotesFailures), summary.playReleaseNotesTrackError},
    };
    // Asked before section() is called, because an empty box would still cost the column an extra
    // gap.
    const bool anyGroup = std::any_of(std::begin(groups), std::end(groups),
        [](const Group &g) { return !g.entries.isEmpty() || g.trackError; });
    if (anyGroup) {
        QWidget *box = section(column, QString());
        auto *boxColumn = static_cast<QVBoxLayout *>(box->layout());
        for (const Group &group : groups) {
            if (group.entries.isEmpty() && !group.trackError)
                continue;
            boxColumn->addWidget(KitLabels::make(group.headline, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, box));
            if (group.trackError)
                boxColumn->addWidget(symbolLine(group.symbol, BrandPalette::textSecondary, caption(*group.trackError, nullptr, true), box, 18));
            for (const Entry &entry : group.entries) {
                // Has no parent until symbolLine adopts it at the end of this pass, so the loop
                // must not skip that call once the widget exists.
                auto *content = new QWidget;
                auto *line = new QHBoxLayout(content);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(8);
                if (entry.locale)
                    line->addWidget(KitLabels::make(LocaleCode::flag(*entry.locale), TextStyle::callout,
                                        BrandPalette::textPrimary, std::nullopt, content),
                        0, Qt::AlignTop);
                QLabel *label = KitLabels::make(entry.label, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, content);
                label->setFont(TextStyles::font(TextStyle::callout, QFont::Bold, true));
                line->addWidget(label, 0, Qt::AlignTop);
                line->addWidget(caption(entry.message, content, true), 1);
                // The symbol column of 18 is the same as for the track error above, which keeps
                // the texts within a group aligned.
                boxColumn->addWidget(symbolLine(group.symbol, BrandPalette::textSecondary, content, box, 18));
            }
        }
    }

    // 6. Outcome lines.
    const QList<PublishResults::OutcomeLine> outcomes = PublishResults::outcomeLines(summary);
    // Shown after either kind of run, whereas finishedMessage adds these lines only for a store
    // run.
    if (!outcomes.isEmpty()) {
        QWidget *box = section(column, QString());
        box->layout()->setSpacing(4);
        for (const auto &outcome : outcomes)
            box->layout()->addWidget(symbolLine(outcome.symbol, BrandPalette::textSecondary, caption(outcome.text, nullptr), box));
    }

    // 7. Draft release note.
    if (summary.playReleaseNotesDraftCreated)
        column->addWidget(symbolLine(QStringLiteral("info.circle"), BrandPalette::textSecondary,
            KitLabels::wrapping(QStringLiteral("Created a draft Play release for your What's New notes — review and publish "
                                               "it in Play Console to make them live."),
                TextStyle::callout, BrandPalette::textSecondary),
            page));

    // 8. Release build.
    if (!summary.releaseRunFailures.isEmpty()) {
        // Any failed release run takes this branch, so the line about a running build appears only
        // when none failed. With one run dispatched and another failed, only the failure section
        // is shown.
        QWidget *box = section(column, QStringLiteral("Release build"));
        box->layout()->setSpacing(6);
        for (const auto &[target, message] : summary.releaseRunFailures) {
            // Each target and its message share a widget, so they sit 2 apart while separate pairs
            // are 6 apart.
            auto *pair = new QWidget(box);
            auto *pairColumn = new QVBoxLayout(pair);
            pairColumn->setContentsMargins(0, 0, 0, 0);
            pairColumn->setSpacing(2);
            pairColumn->addWidget(KitLabels::make(target, TextStyle::caption, BrandPalette::systemOrange, QFont::DemiBold, pair));
            QLabel *text = caption(message, pair);
            // Lets the user select the error text with the mouse and copy it.
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            pairColumn->addWidget(text);
            box->layout()->addWidget(pair);
        }
        box->layout()->addWidget(caption(QStringLiteral("Your metadata was published. The build didn't start, so you can "
                                                        "retry it from the Git pane of the Releases tab."),
            box));
    } else if (summary.releaseRunsDispatched >= 1) {
        column->addWidget(symbolLine(QStringLiteral("bolt.fill"), BrandPalette::textSecondary,
            KitLabels::wrapping(QStringLiteral("The app is building on GitHub. Watch the run from the Git pane of the "
                                               "Releases tab."),
                TextStyle::callout, BrandPalette::textSecondary),
            page));
    }

    // 9. AI troubleshooting.
    if (const auto error = PublishResults::firstStoreError(summary)) {
        // The hint is a child of the page and lives as long as it does. It covers only the one
        // error firstStoreError picked, however many groups are listed above.
        auto *hint = new AIErrorHint({}, page);
        hint->setContext(PublishResults::errorContext(summary, *error));
        hint->setMessage(error->message);
        // The widget is created without a parent and gets the page as its parent when it is added
        // to the column.
        column->addWidget(new AIErrorHintWidget(hint));
    }

    // 10. Actions.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    if (summary.hasProblems()) {
        auto *retry = new BrandButton(QStringLiteral("Retry failed"), {true, false}, page);
        retry->setObjectName(QStringLiteral("retryFailed"));
        retry->setDefault(true);
        CapsuleLayout::byCapsule(retry);
        // The action is copied into the lambda because the constructor's parameter is gone by the
        // time of a click. The test inside matters, as calling an empty std::function throws; with
        // no action set the click does nothing. The other two buttons follow the same pattern.
        connect(retry, &QPushButton::clicked, this, [retryAction = actions.retry] {
            if (retryAction)
                retryAction();
        });
        buttons->addWidget(retry);
    }
    // A store run's folder is only a working folder, so the button to open it is offered after an
    // export alone.
    if (!storeRun) {
        auto *open = new BrandSecondaryButton(QStringLiteral("Open Folder"), false, page);
        open->setObjectName(QStringLiteral("openFolder"));
        CapsuleLayout::byCapsule(open);
        connect(open, &QPushButton::clicked, this, [openAction = actions.openFolder] {
            if (openAction)
                openAction();
        });
        buttons->addWidget(open);
    }
    // Pushes Done to the trailing edge, whether or not the two buttons before it are present.
    buttons->addStretch(1);
    auto *done = new BrandSecondaryButton(QStringLiteral("Done"), false, page);
    done->setObjectName(QStringLiteral("done"));
    // The row's capsules line up with the column's edges and with each other.
    CapsuleLayout::byCapsule(done);
    connect(done, &QPushButton::clicked, this, [doneAction = actions.done] {
        if (doneAction)
            doneAction();
    });
    buttons->addWidget(done);
    column->addLayout(buttons);
    // Takes up any spare height, so a short report stays packed at the top instead of spreading
    // its sections out.
    column->addStretch(1);
}
