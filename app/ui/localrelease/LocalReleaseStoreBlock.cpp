/*
 * Builds the widgets for one store on the release card, along with the check rows, the problem box
 * and the publish card. The store block is the main entry: it stacks a heading with a badge, the
 * setup checks, the release choices and a footer with the run's state and its button. Widgets are
 * filled once from the model's values at the time of the call, and controls write back through the
 * model's setters. Nothing here refreshes a widget later, so a changed model shows only after the
 * block is built again.
 */
#include "app/ui/localrelease/LocalReleaseStoreBlock.h"

#include "app/model/LocalReleaseSource.h"
#include "app/model/ReleaseTarget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/StatusPill.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/UrlOpener.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace localrelease {

namespace {

using Section = LocalReleaseSection;

QLabel *caption(const QString &text, const QColor &color, QWidget *parent, std::optional<QFont::Weight> weight = std::nullopt)
{
    return KitLabels::wrapping(text, TextStyle::caption, color, weight, parent);
}

QLabel *monospaced(const QString &text, QWidget *parent)
{
    auto *label = KitLabels::make(text, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, parent);
    QFont font = label->font();
    font.setFamily(QStringLiteral("monospace"));
    // The family name may not exist on every platform; the style hint then leads Qt's font
    // matching to another fixed-width font.
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    return label;
}

// Items side by side at their natural size, going on in a new line where the width ends.
class FlowRow : public QLayout
{
public:
    // `across` is the gap between neighbours on a line, `down` the gap between lines. Margins are
    // set to zero because place() doesn't take them into account.
    FlowRow(QWidget *parent, int across, int down)
        : QLayout(parent)
        , m_across(across)
        , m_down(down)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowRow() override
    {
        // A layout owns its items, and QLayout's destructor doesn't delete those of a custom
        // layout. takeAt(0) gives null once the list is empty, which ends the loop. Only the items
        // go; the widgets belong to their parent widget.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // QLayout walks its items until it gets null, so an index past the end must give null, which
    // value() does for a pointer list.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        // QList::takeAt needs a valid index, while Qt may ask a layout for one out of range, hence
        // the check in front.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same walk as setGeometry() without moving anything, so the height asked for and the
    // later placement agree. Change the wrapping in place() only, or lines get cut off.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    // The largest single item is enough, since all the others can wrap to lines of their own.
    // Adding up the widths here would stop a narrow window from shrinking the row.
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        return size;
    }
    QSize sizeHint() const override
    {
        int width = 0;
        int height = 0;
        for (const QLayoutItem *item : m_items) {
            // The hint is everything on one line, with a gap only between items: widths 60, 80 and
            // 50 with a gap of 18 give 60 + 18 + 80 + 18 + 50 = 226.
            width += (width > 0 ? m_across : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        return {width, height};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // Walks the items from left to right and returns the height used; with `apply` it also moves
    // them. Example with width 200, gaps 18 and 6, and items 60, 80 and 50 wide, all 20 high: the
    // first two start at 0 and 78, the third would end at 176 + 50 = 226, so it wraps to x 0, y
    // 26, and the result is 46.
    int place(const QRect &rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int line = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            // The first item of a line never wraps, even when it is wider than the row; otherwise
            // it would leave an empty line above it. QRect::right() is one less than x plus width,
            // so the 1 brings back the true edge.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += line + m_down;
                line = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + m_across;
            // The tallest item so far sets how far down the next line starts, so items of mixed
            // height don't overlap.
            line = std::max(line, hint.height());
        }
        // Made relative to the top of the rectangle, because setGeometry() passes a real position
        // while heightForWidth() starts at 0. No items give 0.
        return y + line - rect.y();
    }

    QList<QLayoutItem *> m_items;
    int m_across;
    int m_down;
};

QWidget *link(const QString &title, const QUrl &url, TextStyle style, QWidget *parent)
{
    auto *button = new PlainTextButton(title, style, BrandPalette::brandViolet, std::nullopt, parent);
    button->setToolTip(url.toDisplayString());
    // The address is copied into the handler, because the caller's reference may be gone by the
    // time of the click.
    QObject::connect(button, &QAbstractButton::clicked, button, [url] { UrlOpener::open(url); });
    return button;
}

// Makes a widget with a horizontal layout without margins. The caller gets the widget as the
// result and the layout through `layoutOut`, and fills it afterwards; the widget also serves as
// the parent for what goes in.
QWidget *row(QWidget *parent, int spacing = 8, QBoxLayout **layoutOut = nullptr)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (layoutOut)
        *layoutOut = layout;
    return holder;
}

// A caption over a segmented picker, both at the leading edge.
QWidget *picker(const QString &title, const QStringList &labels, int selected, QWidget *parent,
    const std::function<void(int)> &chosen, bool enabled)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!title.isEmpty())
        layout->addWidget(caption(title, BrandPalette::textSecondary, box, QFont::DemiBold));
    auto *segments = new SegmentedPicker(labels, box);
    segments->setSelected(selected);
    segments->setEnabled(enabled);
    // Connected after the current segment is set, so filling in the stored value can't write back
    // to the model. The callback is copied because the caller's function object is a temporary
    // that is gone before the first click.
    QObject::connect(segments, &SegmentedPicker::chosen, box, [chosen](int index) { chosen(index); });
    // Segments share the width evenly: the row gives them room for the longest label.
    layout->addWidget(segments);
    return box;
}

QWidget *storeHeading(Section *model, ReleasePlatform platform, QWidget *parent)
{
    QBoxLayout *layout = nullptr;
    QWidget *heading = row(parent, 8, &layout);
    layout->addWidget(new SymbolIcon(storeSymbol(platform), BrandPalette::brandViolet, 15, heading));
    layout->addWidget(KitLabels::make(Section::storeName(platform), TextStyle::callout, BrandPalette::textPrimary,
        QFont::DemiBold, heading));
    // The tag is shown only when the model has one for this store; without it the heading is just
    // symbol and name.
    if (const auto tag = model->nextTags().constFind(platform); tag != model->nextTags().constEnd())
        layout->addWidget(monospaced(*tag, heading));
    return heading;
}

// The tick that puts a device in or out of the App Store release.
BrandSwitch *deviceSwitch(Section *model, AppleDevice device, QWidget *parent, bool enabled)
{
    auto *toggle = new BrandSwitch(parent);
    toggle->setCheckable(true);
    toggle->setChecked(model->isDeviceOn(device));
    toggle->setAccessibleName(title(device));
    toggle->setEnabled(enabled);
    // setChecked() above emits toggled when it turns the switch on. Connecting only now keeps the
    // building of the page from calling setDeviceOn(), which would change the model while it is
    // being drawn.
    QObject::connect(toggle, &QAbstractButton::toggled, model, [model, device](bool on) { model->setDeviceOn(device, on); });
    return toggle;
}

QWidget *devicesRow(Section *model, QWidget *parent, bool enabled)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(caption(Section::tr("Devices"), BrandPalette::textSecondary, box, QFont::DemiBold));
    // One tick per device; they go on in a second line when the block is narrow.
    auto *line = new QWidget(box);
    auto *ticks = new FlowRow(line, 18, 6);
    for (const AppleDevice device : model->projectAppleDevices()) {
        QBoxLayout *tickLayout = nullptr;
        QWidget *tick = row(line, 8, &tickLayout);
        tickLayout->addWidget(deviceSwitch(model, device, tick, enabled));
        tickLayout->addWidget(new SymbolIcon(sfSymbol(device), BrandPalette::textSecondary, 13, tick));
        tickLayout->addWidget(KitLabels::make(title(device), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, tick));
        ticks->addWidget(tick);
    }
    layout->addWidget(line);
    if (model->showsTickNotice())
        layout->addWidget(caption(Section::tr("Tick at least one device."), BrandPalette::systemOrange, box));
    return box;
}

// One line for each device of the project. A device that is off shows just its switch and name;
// one that is on also gets the choice of how far it goes, and below that its details.
QWidget *applePicksSection(Section *model, QWidget *parent, bool enabled)
{
    using ReleaseSwitch::AfterApproval;
    using ReleaseSwitch::Choice;
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const AppleDevice device : model->projectAppleDevices()) {
        const bool on = model->isDeviceOn(device);
        const ReleaseSwitch::ApplePick pick = model->storedPick(device);
        QBoxLayout *head = nullptr;
        QWidget *line = row(box, 8, &head);
        head->addWidget(deviceSwitch(model, device, line, enabled));
        auto *name = KitLabels::make(title(device), TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold, line);
        // The same width for every name makes the pickers of all the devices start at the same x.
        name->setFixedWidth(130);
        head->addWidget(name);
        if (on) {
            auto *how = new SegmentedPicker({Section::tr("TestFlight only"), Section::tr("Send for review")}, line);
            how->setAccessibleName(Section::tr("How far it goes"));
            how->setSelected(pick.choice == Choice::review ? 1 : 0);
            how->setEnabled(enabled);
            QObject::connect(how, &SegmentedPicker::chosen, model, [model, device](int index) {
                // Segment 1 is review and segment 0 testers, the reverse of the mapping in
                // setSelected() above. Both must change together when a segment is added or moved.
                model->setDeviceChoice(device, index == 1 ? Choice::review : Choice::testers);
            });
            head->addWidget(how, 1);
        } else {
            head->addStretch();
        }
        layout->addWidget(line);
        // The details describe a release this device isn't part of, so they are left out while it
        // is off.
        if (!on)
            continue;
        auto *details = new QWidget(box);
        auto *indented = new QVBoxLayout(details);
        indented->setContentsMargins(46, 0, 0, 0);
        indented->setSpacing(4);
        // The question of what follows approval only arises with a review. Its segments are
        // matched by position with allCases<AfterApproval>(), both when showing the stored answer
        // and when saving a click, so the labels must keep the order of that list; otherwise a
        // click stores a different answer than the one it names.
        if (pick.choice == Choice::review) {
            // Its own line under the caption, so the three answers keep their words.
            indented->addWidget(picker(Section::tr("Once approved"),
                {Section::tr("I release it"), Section::tr("Right away"), Section::tr("Slowly over 7 days")},
                static_cast<int>(allCases<AfterApproval>().indexOf(pick.afterApproval)), details,
                [model, device](int index) { model->setDeviceAfterApproval(device, allCases<AfterApproval>().value(index)); },
                enabled));
        }
        // Orange marks a pick that goes live on approval; other picks keep the quiet grey.
        indented->addWidget(caption(pick.explanation(),
            pick.goesLiveOnApproval() ? BrandPalette::systemOrange : BrandPalette::textSecondary, details));
        indented->addWidget(caption(model->deviceVersionLine(device), BrandPalette::textTertiary, details));
        layout->addWidget(details);
    }
    if (model->showsTickNotice())
        layout->addWidget(caption(Section::tr("Tick at least one device."), BrandPalette::systemOrange, box));
    return box;
}

QWidget *playChoiceSection(Section *model, QWidget *parent)
{
    using ReleaseSwitch::Choice;
    using ReleaseSwitch::PlayRollout;
    // Works out for itself whether it is locked, unlike the Apple sections, which are handed
    // `enabled` by the store block.
    const bool enabled = !model->isBusy(ReleasePlatform::android);
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const Choice choice = model->storeChoice(ReleasePlatform::android);
    layout->addWidget(picker(Section::tr("How far it goes"), {Section::tr("Testers only"), Section::tr("Send for review")},
        choice == Choice::review ? 1 : 0, box,
        [model](int index) { model->setPlayChoice(index == 1 ? Choice::review : Choice::testers); }, enabled));
    // The rollout share matters only for a release that goes to review. As with the Apple answers,
    // the four labels must stay in the order of allCases<PlayRollout>(), since the clicked
    // position is looked up there.
    if (choice == Choice::review) {
        layout->addWidget(picker(Section::tr("Once approved"),
            {Section::tr("Everyone"), Section::tr("50% first"), Section::tr("20% first"), Section::tr("10% first")},
            static_cast<int>(allCases<PlayRollout>().indexOf(model->playRollout())), box,
            [model](int index) { model->setPlayRollout(allCases<PlayRollout>().value(index)); }, enabled));
    }
    // The summary is a pair: the text, and a flag that turns it orange.
    if (const auto summary = model->destinationSummary(ReleasePlatform::android))
        layout->addWidget(caption(summary->first, summary->second ? BrandPalette::systemOrange : BrandPalette::textSecondary, box));
    return box;
}

QWidget *playTrackRows(Section *model, QWidget *parent, bool enabled)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QStringList labels;
    // Stays -1 when the shown track isn't among the listed ones, so no listed track is passed off
    // as the current one.
    int selected = -1;
    const QString shown = model->shownPlayTrack();
    for (const Section::PlayTrack &track : Section::playTracks()) {
        // Before the append, the size of the list is the index its next label will get: with two
        // labels already in, a match on the third track gives 2.
        if (track.value == shown)
            selected = int(labels.size());
        labels.append(Section::tr(track.label));
    }
    layout->addWidget(picker(Section::tr("Track"), labels, selected, box,
        [model](int index) { model->setPlayTrack(Section::playTracks().value(index).value); }, enabled));
    layout->addWidget(picker(Section::tr("When it's uploaded"),
        {Section::tr("Release on the track"), Section::tr("Save as a draft")},
        model->submission(ReleasePlatform::android) == ReleaseSubmission::automatic ? 0 : 1, box,
        [model](int index) {
            model->setSubmission(ReleasePlatform::android, index == 0 ? ReleaseSubmission::automatic : ReleaseSubmission::manual);
        },
        enabled));
    layout->addWidget(caption(model->playUploadCaption(), BrandPalette::textSecondary, box));
    return box;
}

// The choices for an iOS target that is ready: the Xcode version, what happens after the upload,
// and the devices. The Xcode picker appears only if the target can be read, since its current
// version comes from there.
QWidget *appleTargetRows(Section *model, QWidget *parent, bool enabled)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (const auto target = model->readyTarget(ReleasePlatform::ios)) {
        const QStringList versions = model->xcodeVersions();
        // The handler keeps its own copy of the list behind the segments. An index clicked later
        // is then looked up in the list the user saw, even if the model's versions have changed
        // since.
        auto *xcode = picker(Section::tr("Build with Xcode"), versions, int(versions.indexOf(target->xcodeVersion())), box,
            [model, versions](int index) { model->chooseXcodeVersion(versions.value(index)); }, enabled);
        xcode->setToolTip(Section::tr("Use the same Xcode that built your frameworks. Xcode 27 builds run on GitHub's "
                                      "Xcode 27 machines."));
        layout->addWidget(xcode);
    }
    // One list serves to find the current segment and to turn a click back into a value. The three
    // labels below must follow its order.
    const QList<ReleaseSubmission> order = allCases<ReleaseSubmission>();
    layout->addWidget(picker(Section::tr("When it's uploaded"),
        {Section::tr("Send to the store"), Section::tr("TestFlight"), Section::tr("Upload only")},
        int(order.indexOf(model->submission(ReleasePlatform::ios))), box,
        [model, order](int index) { model->setSubmission(ReleasePlatform::ios, order.value(index)); }, enabled));
    layout->addWidget(devicesRow(model, box, enabled));
    return box;
}

QWidget *waitingNotes(Section *model, const LocalReleaseSource &source, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The lines are worked out for this moment in UTC and then stand still; their text moves on
    // only when the block is built anew.
    for (const QString &line : model->waitingNotes(source, QDateTime::currentDateTimeUtc()))
        layout->addWidget(caption(line, BrandPalette::textSecondary, box));
    return box;
}

// Shows where the run stopped, then either the guidance with its numbered steps or, when there is
// none, the raw error lines. Guidance wins if both are there.
QWidget *failureReport(const ReleaseRunner::FailureReport &report, QWidget *parent)
{
    const Section::ReportView view = Section::failureReportView(report);
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    // Lets the text be selected for copying and hands the label back, so the call can wrap the one
    // being added.
    const auto selectable = [](QLabel *label) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    if (view.stoppedAt)
        layout->addWidget(selectable(caption(*view.stoppedAt, BrandPalette::textPrimary, box, QFont::DemiBold)));
    if (view.guidance) {
        layout->addWidget(selectable(caption(view.guidance->title, BrandPalette::textPrimary, box, QFont::DemiBold)));
        layout->addWidget(selectable(caption(view.guidance->explanation, BrandPalette::textSecondary, box)));
        // Steps count from 1 for the reader: index 0 becomes "1." in front of its text. The text
        // is filled in last, so a percent sign with a digit in it isn't taken for a placeholder.
        for (qsizetype index = 0; index < view.guidance->steps.size(); ++index)
            layout->addWidget(selectable(caption(
                QStringLiteral("%1. %2").arg(index + 1).arg(view.guidance->steps[index]), BrandPalette::textSecondary, box)));
        if (view.guidance->link)
            layout->addWidget(link(view.guidance->linkTitle.value_or(Section::tr("Open")), *view.guidance->link,
                                   TextStyle::caption, box),
                0, Qt::AlignLeft);
    } else if (!view.errorLines.isEmpty()) {
        auto *lines = monospaced(view.errorLines, box);
        lines->setWordWrap(true);
        // Room for four lines and 2 pixels more: a line spacing of 16 gives 66. Longer output is
        // cut off here so that it can't push the button far down.
        lines->setMaximumHeight(lines->fontMetrics().lineSpacing() * 4 + 2);
        layout->addWidget(selectable(lines));
    }
    return box;
}

QWidget *runStatus(Section *model, const LocalReleaseSource &source, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // No tag means there is no run to describe. The early return also guards the tag that is read
    // further down without another check.
    if (!source.lastTag()) {
        layout->addWidget(caption(Section::tr("Not released from here yet."), BrandPalette::textTertiary, box));
        return box;
    }
    QBoxLayout *statusLayout = nullptr;
    QWidget *status = row(box, 6, &statusLayout);
    if (source.isRunInProgress())
        statusLayout->addWidget(new Spinner(10, status));
    auto *pill = new StatusPill(Section::statusWord(source), color(Section::statusTint(source)), status);
    pill->setObjectName(QStringLiteral("runStatus"));
    statusLayout->addWidget(pill);
    statusLayout->addWidget(monospaced(*source.lastTag(), status));
    const Section::RunLink runLink = Section::runLink(source);
    if (runLink.url)
        statusLayout->addWidget(link(runLink.title, *runLink.url, TextStyle::caption2, status));
    statusLayout->addStretch();
    layout->addWidget(status);
    if (Section::showsWaitingNotes(source))
        layout->addWidget(waitingNotes(model, source, box));
    // The report comes from the model and not straight from the source, so the model decides
    // whether it is shown. The footer asks the same question to choose its layout.
    if (const auto report = model->shownReport(source))
        layout->addWidget(failureReport(*report, box));
    return box;
}

// Puts the state of the store's run beside its button, with a problem below when it belongs to
// this store. A progress line takes the place of the run's status while the model has one.
QWidget *footer(Section *model, ReleasePlatform platform, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    QBoxLayout *layout = nullptr;
    QWidget *line = row(box, 12, &layout);
    auto *column = new QVBoxLayout();
    column->setSpacing(4);
    if (const auto progress = model->progressLine(platform)) {
        QBoxLayout *progressLayout = nullptr;
        QWidget *progressRow = row(line, 6, &progressLayout);
        progressLayout->addWidget(new Spinner(10, progressRow), 0, Qt::AlignVCenter);
        auto *text = caption(*progress, BrandPalette::textSecondary, progressRow);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // At most two lines, so a long progress text doesn't make the footer grow and shrink while
        // it changes.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        progressLayout->addWidget(text, 1);
        column->addWidget(progressRow);
    } else if (const auto source = model->source(platform)) {
        column->addWidget(runStatus(model, *source, line));
        if (const auto note = model->shownBuildNumberNote(platform))
            column->addWidget(caption(*note, BrandPalette::textSecondary, line));
    }
    // A failure report runs to many lines: it takes the whole width and the button moves under it.
    const auto shown = model->source(platform);
    // Repeats the conditions under which the column above really holds a report. While there is a
    // progress line, the report isn't drawn and the button stays beside the text.
    const bool reported = !model->progressLine(platform) && shown && model->shownReport(*shown);
    if (reported)
        layout->setDirection(QBoxLayout::TopToBottom);
    // An empty alignment lets the button fill its cell when it stands beside the column; below a
    // report it keeps its own size at the right edge.
    const Qt::Alignment buttonAlignment = reported ? Qt::AlignRight : Qt::Alignment();
    layout->addLayout(column, 1);
    // Beside the button the status stands on its centre line, not at the top of its taller box.
    if (!reported)
        layout->setAlignment(column, Qt::AlignVCenter);
    layout->addSpacing(8);
    KitButton *button = nullptr;
    // Cancel and Release share one place, so a store offers just one of them at a time.
    if (model->offersCancel(platform)) {
        const bool cancelling = model->cancelling().contains(platform);
        auto *cancel = new BrandSecondaryButton(cancelling ? Section::tr("Cancelling…") : Section::tr("Cancel"), false, line);
        cancel->setObjectName(QStringLiteral("cancelRun"));
        if (cancelling)
            cancel->setSpinner(true);
        else
            cancel->setSymbol(QStringLiteral("xmark.circle"));
        // Locked once the cancellation is under way, so a second click can't send another one.
        cancel->setEnabled(!cancelling);
        cancel->setToolTip(Section::tr("Stop this store's build on GitHub"));
        // The task runs on its own and the click returns at once. Passing the model as context
        // ties the continuation to its lifetime; the continuation is empty because nothing here
        // waits for the result.
        QObject::connect(cancel, &QPushButton::clicked, model,
            [model, platform] { QCoro::connect(model->cancelRun(platform), model, [] {}); });
        layout->addWidget(cancel, 0, buttonAlignment);
        button = cancel;
    } else {
        auto *release = new BrandButton(model->releaseButtonTitle(platform), BrandButtonStyle {}, line);
        release->setObjectName(QStringLiteral("release"));
        if (model->isBusy(platform))
            release->setSpinner(true);
        else
            release->setSymbol(QStringLiteral("paperplane.fill"));
        release->setEnabled(model->canRelease(platform));
        QObject::connect(release, &QPushButton::clicked, model, [model, platform] { model->askToRelease(platform); });
        layout->addWidget(release, 0, buttonAlignment);
        button = release;
    }
    // The button keeps more room for its glow below its capsule than above it: the status is
    // lifted by the difference, so it stands on the capsule's centre line, not the button's.
    if (!reported) {
        const QMargins glow = button->glowRoom();
        // With glow room of 8 above and 20 below, the capsule's centre lies 6 above the button's.
        // The lift is 12, and as a bottom margin it moves the centred status up by half of that,
        // the same 6. A negative lift goes to the top margin instead.
        const int lift = glow.bottom() - glow.top();
        column->setContentsMargins(0, std::max(0, -lift), 0, std::max(0, lift));
    }
    outer->addWidget(line);
    // The failure is read without a check of its own, so showsProblemUnder() may be true only
    // while the model holds one.
    if (model->showsProblemUnder(platform))
        outer->addWidget(problemBox(model, *model->failure(), box));
    return box;
}

// A rounded fill behind the problem's label and button.
class TintedBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        // The fill is mostly transparent, so the card shows through; the child labels and the
        // button are painted on top of it.
        painter.fillPath(path, BrandPalette::withOpacity(BrandPalette::systemOrange, 0.12));
    }
};

} // namespace

QString storeSymbol(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("smartphone") : QStringLiteral("apple.logo");
}

QColor color(LocalReleaseSection::Tint tint)
{
    // There is no default case, so compilers can warn when a new tint is left out. Tertiary leaves
    // the switch and shares the final return, which also gives an unexpected value a colour.
    switch (tint) {
    case LocalReleaseSection::Tint::green:
        return BrandPalette::systemGreen;
    case LocalReleaseSection::Tint::orange:
        return BrandPalette::systemOrange;
    case LocalReleaseSection::Tint::red:
        return BrandPalette::systemRed;
    case LocalReleaseSection::Tint::blue:
        return BrandPalette::brandBlue;
    case LocalReleaseSection::Tint::secondary:
        return BrandPalette::textSecondary;
    case LocalReleaseSection::Tint::tertiary:
        break;
    }
    return BrandPalette::textTertiary;
}

QWidget *checkRow(LocalReleaseSection *model, const SetupCheck &check, QWidget *parent)
{
    QBoxLayout *layout = nullptr;
    QWidget *line = row(parent, 8, &layout);
    line->setObjectName(QStringLiteral("checkRow"));
    const Section::CheckSymbol symbol = Section::checkSymbol(check);
    auto *icon = new SymbolIcon(symbol.symbol, color(symbol.tint), 14, line);
    // Symbols differ in width; a fixed column keeps the titles of all the rows in line.
    icon->setFixedWidth(18);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(caption(check.title, BrandPalette::textPrimary, line, QFont::DemiBold));
    if (!check.detail.isEmpty())
        texts->addWidget(caption(check.detail, BrandPalette::textSecondary, line));
    if (check.link)
        texts->addWidget(link(Section::checkLinkTitle(check), *check.link, TextStyle::caption, line), 0, Qt::AlignLeft);
    // Lines stay together at the top when the button beside them is taller.
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    // The model decides by the presence of a title whether the check has an action at all. The
    // handler takes a copy of the check, because the list it comes from lives only while the block
    // is being built.
    if (const auto title = model->checkButtonTitle(check)) {
        auto *button = new BrandSecondaryButton(*title, false, line);
        QObject::connect(button, &QPushButton::clicked, model, [model, check] { model->performCheckAction(check); });
        layout->addWidget(button, 0, Qt::AlignTop);
    }
    return line;
}

GlassCard *card(double cornerRadius, int padding, QWidget *parent)
{
    auto *made = new GlassCard(cornerRadius, padding, parent);
    // Clears the content layout's own alignment so that it fills the card; an aligned layout would
    // keep to its natural size and leave the rows short of the full width.
    made->contentLayout()->setAlignment(Qt::Alignment());
    return made;
}

QWidget *storeBlock(LocalReleaseSection *model, ReleasePlatform platform, QWidget *parent)
{
    auto *block = card(12, 12, parent);
    block->setObjectName(platform == ReleasePlatform::android ? QStringLiteral("storeBlock.android")
                                                              : QStringLiteral("storeBlock.ios"));
    // Two separate conditions steer the block: a source brings the footer, a folder brings the
    // checks and the choices. Either may be missing, and with neither only the heading and badge
    // remain.
    const auto source = model->source(platform);
    const bool withFolder = model->platformsWithFolder().contains(platform);

    QBoxLayout *headLayout = nullptr;
    QWidget *head = row(block, 8, &headLayout);
    if (!source)
        headLayout->addWidget(new SymbolIcon(QStringLiteral("square.dashed"), BrandPalette::textTertiary, 15, head));
    headLayout->addWidget(storeHeading(model, platform, head));
    headLayout->addStretch();
    const Section::Badge badge = model->storeBadge(platform);
    switch (badge.kind) {
    case Section::Badge::Kind::text:
        headLayout->addWidget(KitLabels::make(badge.text, TextStyle::caption, color(badge.tint), std::nullopt, head));
        break;
    case Section::Badge::Kind::pill:
        headLayout->addWidget(new StatusPill(badge.text, color(badge.tint), head));
        break;
    case Section::Badge::Kind::spinner:
        headLayout->addWidget(new Spinner(12, head));
        break;
    case Section::Badge::Kind::none:
        break;
    }
    block->addWidget(head);

    const QList<SetupCheck> checks = model->checks(platform);
    if (!checks.isEmpty() && withFolder) {
        block->addWidget(MediaParts::divider(block));
        for (const SetupCheck &check : checks)
            block->addWidget(checkRow(model, check, block));
    }

    if (withFolder) {
        const bool busy = model->isBusy(platform);
        // A ready target comes first and gets the rows for track or upload. Only without one does
        // the release switch get its choices, so the two sets of controls never appear together.
        // If neither applies, the block has no choices.
        if (model->readyTarget(platform)) {
            block->addWidget(platform == ReleasePlatform::android ? playTrackRows(model, block, !busy)
                                                                  : appleTargetRows(model, block, !busy));
        } else if (model->usesReleaseSwitch(platform)) {
            block->addWidget(platform == ReleasePlatform::android ? playChoiceSection(model, block)
                                                                  : applePicksSection(model, block, !busy));
        }
    }

    // The footer describes and starts runs of a source, so without one there is nothing to show
    // and no button.
    if (source) {
        block->addWidget(MediaParts::divider(block));
        block->addWidget(footer(model, platform, block));
    }
    return block;
}

QWidget *problemBox(LocalReleaseSection *model, const LocalRelease::Problem &problem, QWidget *parent)
{
    auto *box = new TintedBox(parent);
    box->setObjectName(QStringLiteral("problemBox"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    QBoxLayout *labelLayout = nullptr;
    QWidget *label = row(box, 8, &labelLayout);
    labelLayout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 15, label), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(KitLabels::wrapping(problem.title, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, label));
    auto *detail = KitLabels::wrapping(problem.detail, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, label);
    // The detail can be selected, so the user can copy it into a search or a message.
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(detail);
    labelLayout->addLayout(texts, 1);
    layout->addWidget(label);
    // The kind of fix picks the button: connecting GitHub, or releasing with the user's own
    // version. Any other kind leaves the text on its own.
    if (problem.fix == LocalRelease::Problem::Fix::connectGitHub) {
        auto *connect = new BrandSecondaryButton(Section::tr("Connect GitHub"), false, box);
        QObject::connect(connect, &QPushButton::clicked, model, [model] { model->connectGitHub(); });
        layout->addWidget(connect, 0, Qt::AlignLeft);
    } else if (problem.fix == LocalRelease::Problem::Fix::keepMine) {
        auto *mine = new BrandSecondaryButton(Section::tr("Use my version and release"), false, box);
        mine->setSymbol(QStringLiteral("arrow.triangle.merge"));
        // Locked while the model is running, so this release can't be started on top of another
        // one.
        mine->setEnabled(!model->running());
        QObject::connect(mine, &QPushButton::clicked, model, [model] { model->releaseKeepingMine(); });
        layout->addWidget(mine, 0, Qt::AlignLeft);
    }
    return box;
}

QWidget *publishCard(LocalReleaseSection *model, const LocalReleaseSection::PendingPublish &pending, QWidget *parent)
{
    QBoxLayout *layout = nullptr;
    QWidget *card = row(parent, 8, &layout);
    card->setObjectName(QStringLiteral("publishCard"));
    layout->addWidget(new SymbolIcon(QStringLiteral("icloud.and.arrow.up"), BrandPalette::brandViolet, 16, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(KitLabels::wrapping(Section::tr("%1 isn't on GitHub yet").arg(pending.name), TextStyle::callout,
        BrandPalette::textPrimary, QFont::DemiBold, card));
    texts->addWidget(caption(Section::tr("It's a git repository on this computer only. Publish it as a private repository on "
                                         "your GitHub account, and the release pushes there."),
        BrandPalette::textSecondary, card));
    // Lines stay together at the top when the button beside them is taller.
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    auto *publish = new BrandButton(Section::tr("Publish to GitHub"), BrandButtonStyle {}, card);
    // Spinner and lock follow the same flag: while publishing is under way the button shows it and
    // takes no second click.
    publish->setSpinner(model->publishing());
    publish->setEnabled(!model->publishing());
    // Publishing runs as a task of its own, as cancelling does in the footer: the click doesn't
    // wait, and its outcome has to reach the screen through the model.
    QObject::connect(publish, &QPushButton::clicked, model,
        [model] { QCoro::connect(model->publishToGitHub(), model, [] {}); });
    layout->addWidget(publish, 0, Qt::AlignTop);
    return card;
}

} // namespace localrelease
