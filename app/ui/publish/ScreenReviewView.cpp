/*
 * Shows a screenshot review as cards, one for each store set that needs attention, and passes the
 * user's decision to one of two callbacks. The ScreenReview holds the state: its changed signal
 * runs sync(), which rewrites the texts and rebuilds the cards from scratch. A switch on a screen
 * writes to the review, not to the view. The wording and the split into attention and unchanged
 * sets are derived from the review passed in, so they hold no state. The view itself remembers
 * only whether the unchanged sets are unfolded.
 */
#include "app/ui/publish/ScreenReviewView.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int thumbnailHeight = 118;

// A picture 118 high, or the placeholder with the "photo" symbol.
class Thumbnail : public QWidget
{
public:
    Thumbnail(std::optional<QImage> image, double opacity, bool redCover, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_image(std::move(image))
        , m_opacity(opacity)
        , m_redCover(redCover)
    {
        // The width follows the picture's proportions at the fixed height: 1290 by 2796 gives 118
        // * 1290 / 2796, cut to 54. A missing picture, or one with no height, gets 59, which also
        // avoids a division by zero. The lower bound of 1 keeps very narrow pictures visible.
        const int width = m_image && m_image->height() > 0
            ? int(thumbnailHeight * double(m_image->width()) / m_image->height())
            : thumbnailHeight / 2;
        setFixedSize(std::max(1, width), thumbnailHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The opacity applies to everything painted afterwards, so a faded thumbnail also fades
        // its placeholder symbol and its red cover.
        painter.setOpacity(m_opacity);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        if (m_image) {
            // Clipping rounds the picture's corners. The placeholder needs no clip, because it
            // fills the rounded path itself.
            painter.setClipPath(clip);
            painter.drawImage(QRectF(rect()), *m_image);
        } else {
            painter.fillPath(clip, BrandPalette::glassFill);
            const double side = 24;
            SymbolCatalog::paint(painter, u"photo",
                QRectF((width() - side) / 2, (height() - side) / 2, side, side), BrandPalette::textTertiary);
        }
        if (m_redCover)
            painter.fillPath(clip, BrandPalette::withOpacity(BrandPalette::systemRed, 0.35));
    }

private:
    std::optional<QImage> m_image;
    double m_opacity;
    bool m_redCover;
};

QWidget *captioned(QWidget *picture, const QString &caption)
{
    // The layout makes the box the parent of both widgets, so the picture passed in is owned by
    // the box from here on.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(KitLabels::make(caption, TextStyle::caption2, BrandPalette::textTertiary), 0, Qt::AlignHCenter);
    return box;
}

class SymbolWidget : public QWidget
{
public:
    SymbolWidget(QString name, QColor color, int size)
        : m_name(std::move(name))
        , m_color(color)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolCatalog::paint(painter, m_name, QRectF(rect()), m_color);
    }

private:
    QString m_name;
    QColor m_color;
};

// A button drawn as its label only.
class FlatButton : public QAbstractButton
{
public:
    // The content widget goes into the button's layout, is owned by it, and is the only thing that
    // draws.
    FlatButton(QWidget *content)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // QAbstractButton leaves painting pure virtual, so this empty override is needed for the class
    // to be usable at all.
    void paintEvent(QPaintEvent *) override { }
};

QWidget *horizontal(std::initializer_list<QWidget *> widgets, int spacing)
{
    // As in captioned(), the new row takes ownership of the widgets given to it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// The review must not be null: the constructor connects to it and reads its counts straight away.
// Either callback may be empty, in which case its button does nothing.
ScreenReviewView::ScreenReviewView(std::shared_ptr<ScreenReview> review, std::function<void()> onSend,
    std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_review(std::move(review))
    , m_onSend(std::move(onSend))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("screenReview"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);
    contentLayout->setSpacing(16);
    auto *title = KitLabels::make(tr("Review changes"), TextStyle::title3, BrandPalette::textPrimary, QFont::Bold);
    m_summary = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary);
    m_summary->setObjectName(QStringLiteral("reviewSummary"));
    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    headerLayout->addWidget(title);
    headerLayout->addWidget(m_summary);
    contentLayout->addWidget(header);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(16);
    contentLayout->addLayout(m_cards);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    outer->addWidget(MediaParts::divider());

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->addStretch(1);
    auto *cancel = new BrandSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("reviewCancel"));
    // Created without a title. sync() supplies it, and the summary text too, from the review's
    // counts.
    m_send = new BrandButton(QString());
    m_send->setObjectName(QStringLiteral("reviewSend"));
    m_send->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_send);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this]() {
        if (m_onCancel)
            m_onCancel();
    });
    connect(m_send, &QPushButton::clicked, this, [this]() {
        if (m_onSend)
            m_onSend();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcuts click the buttons instead of calling the callbacks, so keyboard and mouse take
    // the same path.
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *accept = new QShortcut(QKeySequence(key), this);
        connect(accept, &QShortcut::activated, m_send, &QPushButton::click);
    }

    // Connected last, once the summary label, the card column and the send button exist, since
    // sync() writes to all three.
    connect(m_review.get(), &ScreenReview::changed, this, &ScreenReviewView::sync);
    sync();
}

void ScreenReviewView::setShowUnchanged(bool show)
{
    // Returning early when nothing changes avoids a needless rebuild of all the cards.
    if (m_showUnchanged == show)
        return;
    m_showUnchanged = show;
    sync();
}

QString ScreenReviewView::summary(const ScreenReview &review)
{
    const int changed = review.changedCount();
    const int screens = review.screenCount();
    const int send = review.sendCount();
    if (changed == 0)
        return tr("All %1 screenshots match what the stores show now.").arg(screens);
    // More screenshots can be sent than were changed, because some are sent again to keep their
    // order. With 2 of 5 changed and 4 to send, the text names both numbers; otherwise the shorter
    // wording is used.
    if (changed < send)
        return tr("%1 of %2 screenshots changed. %3 will be sent, and everything else in the stores stays as it is.")
            .arg(changed)
            .arg(screens)
            .arg(send);
    return tr("%1 of %2 screenshots changed. Only those are sent, and everything else in the stores stays as it is.")
        .arg(changed)
        .arg(screens);
}

QString ScreenReviewView::sendTitle(const ScreenReview &review)
{
    const int send = review.sendCount();
    if (send > 1)
        return tr("Send %1 screenshots").arg(send);
    if (send == 1)
        return tr("Send 1 screenshot");
    // With nothing to send, the button still tells two cases apart: removals change the stores,
    // while without them the step merely continues.
    return review.removeCount() > 0 ? tr("Update the stores") : tr("Continue");
}

QString ScreenReviewView::groupSummary(const ScreenReview::Group &group)
{
    // A problem outranks the counts, since a set that could not be read is left out whatever its
    // screens say.
    if (group.problem)
        return tr("Not sent");
    if (group.changedCount() > 0)
        return tr("%1 of %2 changed").arg(group.changedCount()).arg(group.screens.size());
    return tr("No changes");
}

ScreenReviewView::Badge ScreenReviewView::badge(ScreenAction action, ScreenChange change)
{
    switch (action) {
    case ScreenAction::replace:
        return {tr("Changed"), BrandPalette::brandViolet};
    case ScreenAction::add:
        return {tr("New"), BrandPalette::systemGreen};
    case ScreenAction::remove:
        return {tr("Removed"), BrandPalette::systemRed};
    case ScreenAction::resend:
        return {tr("Sent again"), BrandPalette::brandBlue};
    case ScreenAction::skip:
        return {tr("Not sent"), BrandPalette::systemOrange};
    case ScreenAction::keep:
        // `keep` alone leaves the switch, because its badge depends on the change as well. A
        // screen that differs but is kept reads "Kept as it is", and an identical one reads
        // "Same". For the other actions the change plays no part.
        break;
    }
    if (change != ScreenChange::same)
        return {tr("Kept as it is"), BrandPalette::systemOrange};
    return {tr("Same"), BrandPalette::textSecondary};
}

// Returns positions in groups(), not groups, because groupCard() and the switches address a set by
// its index. A set with a problem is included even when it has no changes.
QList<int> ScreenReviewView::needsAttention(const ScreenReview &review)
{
    QList<int> indices;
    for (int i = 0; i < review.groups().size(); ++i) {
        if (review.groups()[i].changedCount() > 0 || review.groups()[i].problem)
            indices.append(i);
    }
    return indices;
}

QList<int> ScreenReviewView::unchangedGroups(const ScreenReview &review)
{
    QList<int> indices;
    for (int i = 0; i < review.groups().size(); ++i) {
        // This must stay the exact opposite of the test in needsAttention(). Otherwise a set would
        // appear twice or on neither list.
        if (review.groups()[i].changedCount() == 0 && !review.groups()[i].problem)
            indices.append(i);
    }
    return indices;
}

// The index must be valid for the review's current groups. The card is a snapshot: nothing in it
// updates in place, and sync() replaces it when the review changes.
QWidget *ScreenReviewView::groupCard(int index)
{
    const ScreenReview::Group &group = m_review->groups()[index];
    auto *card = new GlassPanel(12);
    card->setObjectName(QStringLiteral("reviewGroup-") + group.id());
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    const QString localeName = LocaleCode::displayName(group.locale);
    // Falls back to the raw locale code when there is no display name, so the title never ends
    // after the flag.
    auto *title = KitLabels::make(displayName(group.platform) + QStringLiteral(", ") + LocaleCode::flag(group.locale)
            + QLatin1Char(' ') + (localeName.isEmpty() ? group.locale.rawValue : localeName),
        TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold);
    auto *count = KitLabels::make(groupSummary(group), TextStyle::caption, BrandPalette::textSecondary);
    count->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    auto *header = new QWidget;
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(new SymbolWidget(group.store == PublishStore::play ? QStringLiteral("play.fill")
                                                                              : QStringLiteral("apple.logo"),
        BrandPalette::textSecondary, 16));
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    headerLayout->addWidget(count);
    layout->addWidget(header);

    // At most one notice is shown, and the read failure comes first: the order of resent
    // screenshots says nothing about a set that is not sent.
    if (group.problem) {
        auto *notice = horizontal({new SymbolWidget(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 12),
                                      KitLabels::wrapping(tr("Couldn't read this set from the store, so it is left out: ")
                                              + *group.problem,
                                          TextStyle::caption, BrandPalette::systemOrange)},
            6);
        layout->addWidget(notice);
    } else if (group.sendsAgain()) {
        layout->addWidget(KitLabels::wrapping(tr("The Play Store can't reorder screenshots, so the ones after the first "
                                                 "change are sent again to keep their order."),
            TextStyle::caption, BrandPalette::textSecondary));
    }

    auto *strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    rowLayout->setSpacing(12);
    const QList<ScreenAction> actions = group.actions();
    for (const ScreenReview::Screen &screen : group.screens) {
        // Actions are looked up by the screen's position, not by the loop's count. A position
        // outside the list yields `keep`.
        const ScreenAction action = actions.value(screen.position, ScreenAction::keep);
        auto *screenCard = new QWidget;
        screenCard->setObjectName(QStringLiteral("reviewScreen-%1-%2").arg(group.id()).arg(screen.position));
        auto *screenLayout = new QVBoxLayout(screenCard);
        screenLayout->setContentsMargins(0, 0, 0, 0);
        screenLayout->setSpacing(6);
        // Only screens that are both kept and identical are faded, so the ones with something to
        // decide or notice stand out.
        const bool faded = action == ScreenAction::keep && screen.change == ScreenChange::same;
        const double cardOpacity = faded ? 0.45 : 1.0;
        QWidget *pictures = nullptr;
        // Live and new are shown side by side for a replacement and also for a changed screen the
        // user keeps. The picture that will be in the store is drawn at full strength and the
        // other at 0.55, so flipping the switch swaps the emphasis. cardOpacity is 1.0 in this
        // branch, because a faded card needs an unchanged screen.
        if (action == ScreenAction::replace || (action == ScreenAction::keep && screen.change == ScreenChange::changed)) {
            const bool replace = action == ScreenAction::replace;
            auto *arrow = new SymbolWidget(QStringLiteral("arrow.right"), BrandPalette::textTertiary, 12);
            pictures = horizontal({captioned(new Thumbnail(screen.liveImage, (replace ? 0.55 : 1.0) * cardOpacity, false), tr("Live")),
                                      arrow,
                                      captioned(new Thumbnail(screen.newImage, (replace ? 1.0 : 0.55) * cardOpacity, false), tr("New"))},
                6);
        } else if (screen.change == ScreenChange::removed) {
            // The red cover appears only if the removal will be carried out; a removed screen that
            // is kept shows its live picture plainly. The blank caption reserves a line, so single
            // pictures line up with the captioned pairs.
            pictures = captioned(new Thumbnail(screen.liveImage, cardOpacity, action == ScreenAction::remove), QStringLiteral(" "));
        } else {
            // The new picture is preferred, with the live one as a fallback. If neither is there,
            // the thumbnail draws its placeholder.
            pictures = captioned(
                new Thumbnail(screen.newImage ? screen.newImage : screen.liveImage, cardOpacity, false), QStringLiteral(" "));
        }
        screenLayout->addWidget(pictures, 0, Qt::AlignHCenter);
        // Positions count from zero, so position 0 is titled "Screen 1".
        screenLayout->addWidget(KitLabels::make(tr("Screen %1").arg(screen.position + 1), TextStyle::caption,
                                    BrandPalette::withOpacity(BrandPalette::textPrimary, cardOpacity), QFont::DemiBold),
            0, Qt::AlignHCenter);
        const Badge badgeText = badge(action, screen.change);
        auto *pill = KitLabels::make(badgeText.text, TextStyle::caption2, badgeText.color, QFont::DemiBold);
        pill->setObjectName(QStringLiteral("reviewBadge"));
        pill->setContentsMargins(8, 2, 8, 2);
        // The selector uses the object name set above, so the two must change together. The name
        // is written with its alpha part, without which the tint would turn into a solid fill.
        pill->setStyleSheet(QStringLiteral("QLabel#reviewBadge { background: %1; border-radius: 8px; }")
                                .arg(BrandPalette::withOpacity(badgeText.color, 0.22).name(QColor::HexArgb)));
        screenLayout->addWidget(pill, 0, Qt::AlignHCenter);
        // Only screens the review offers as a choice get a switch; for the rest the badge alone
        // tells what happens.
        if (group.isChoice(screen.position)) {
            const bool included = screen.include;
            const QColor colour = included ? BrandPalette::brandViolet : BrandPalette::textSecondary;
            auto *toggle = new FlatButton(horizontal(
                {new SymbolWidget(included ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), colour, 12),
                    KitLabels::make(included ? tr("Send") : tr("Don't send"), TextStyle::caption, colour)},
                4));
            toggle->setObjectName(QStringLiteral("reviewSwitch-%1-%2").arg(group.id()).arg(screen.position));
            toggle->setAccessibleName(included ? tr("Send") : tr("Don't send"));
            // The position is copied out because `screen` refers into the review's own data, which
            // may have changed by the time of the click.
            const int position = screen.position;
            std::weak_ptr<ScreenReview> weak = m_review;
            // The handler asks for the opposite of the state drawn on this switch. It holds the
            // review weakly, so the connection does not prolong its life. The index stays right
            // because the cards are rebuilt whenever the review signals a change.
            connect(toggle, &QAbstractButton::clicked, this, [weak, index, position, included]() {
                if (auto review = weak.lock())
                    review->setInclude(index, position, !included);
            });
            screenLayout->addWidget(toggle, 0, Qt::AlignHCenter);
        }
        rowLayout->addWidget(screenCard, 0, Qt::AlignTop);
    }
    rowLayout->addStretch(1);
    strip->setWidget(row);
    row->setAutoFillBackground(false); // setWidget turns it on
    // The vertical scroll bar is off, so the strip has to be tall enough for its highest card or
    // the lower part would be cut off. The height is taken after setWidget(), when the row is
    // complete.
    strip->setMinimumHeight(row->sizeHint().height() + 4);
    layout->addWidget(strip);
    return card;
}

// Runs at construction, on each change of the review, and when the unchanged sets are folded or
// unfolded. Everything below the header is built anew, so the cards need no update code of their
// own.
void ScreenReviewView::sync()
{
    m_summary->setText(summary(*m_review));
    m_send->setText(sendTitle(*m_review));
    // The widgets are deleted later, not here, because the click that led to this rebuild may come
    // from a switch or the fold title inside one of them. The layout item has no such tie and
    // belongs to the caller after takeAt(), so it is deleted at once.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<int> attention = needsAttention(*m_review);
    // This panel also appears for a review without any groups. If there are unchanged sets, their
    // fold title still follows below it.
    if (attention.isEmpty()) {
        auto *panel = new GlassPanel(12);
        panel->setObjectName(QStringLiteral("reviewAllClear"));
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(8);
        layout->addWidget(new SymbolWidget(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, 34), 0,
            Qt::AlignHCenter);
        layout->addWidget(KitLabels::make(tr("The stores already show these screenshots."), TextStyle::headline,
                              BrandPalette::textPrimary),
            0, Qt::AlignHCenter);
        auto *note = KitLabels::wrapping(tr("Nothing needs sending. Anything else you picked still goes when you continue."),
            TextStyle::callout, BrandPalette::textSecondary);
        note->setAlignment(Qt::AlignHCenter);
        layout->addWidget(note);
        m_cards->addWidget(panel);
    }
    for (int index : attention)
        m_cards->addWidget(groupCard(index));
    const QList<int> unchanged = unchangedGroups(*m_review);
    if (!unchanged.isEmpty()) {
        const QString label = unchanged.size() == 1 ? tr("1 set with no changes")
                                                    : tr("%1 sets with no changes").arg(unchanged.size());
        auto *disclosure
            = new FoldableTitle(KitLabels::make(label, TextStyle::callout, BrandPalette::textSecondary, QFont::DemiBold));
        disclosure->setObjectName(QStringLiteral("reviewUnchanged"));
        disclosure->setAccessibleName(label);
        // The fold state is restored before the signal is connected, so setting it cannot call
        // setShowUnchanged() and start another rebuild from within this one.
        disclosure->setCollapsed(!m_showUnchanged);
        connect(disclosure, &FoldableTitle::collapsedChanged, this, [this](bool collapsed) { setShowUnchanged(!collapsed); });
        m_cards->addWidget(disclosure, 0, Qt::AlignLeft);
        // Cards of unchanged sets are built only while unfolded. Unfolding goes through
        // setShowUnchanged(), which runs sync() again and reaches this branch.
        if (m_showUnchanged) {
            auto *content = new QWidget;
            auto *stack = new QVBoxLayout(content);
            stack->setContentsMargins(0, 8, 0, 0);
            stack->setSpacing(12);
            for (int index : unchanged)
                stack->addWidget(groupCard(index));
            m_cards->addWidget(content);
        }
    }
}
