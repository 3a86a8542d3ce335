/*
 * Builds and paints the overlay that ends a release setup: option cards for when and how a build
 * ships, an error card, and a Complete button over a dimmed picture with confetti. Clicks leave as
 * signals and change nothing here; setState is what moves the selection and sets the error, the
 * button and its label. The overlay paints its backdrop through paintBackdrop, and the cards call
 * the same method so that their translucent fills cover the confetti behind them. The first
 * showEvent plays the entrance, and resizeEvent keeps the confetti and the scroll area at the
 * overlay's size.
 */
#include "app/ui/targets/SetupCompleteOverlay.h"

#include "app/ai/ErrorContext.h"
#include "app/compose/BlurEffect.h"
#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/git/GitWidgets.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/ConfettiLayer.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Transition.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// --- Texts ---------------------------------------------------------------------------------------

namespace SetupChoices {

// The order counts twice: the overlay builds its cards in this order, and setState later matches
// card i with entry i. The list is built on the first call and lives until the program ends, so
// the returned reference stays valid.
const QList<ReleaseTrigger> &triggers()
{
    static const QList<ReleaseTrigger> list {ReleaseTrigger::tag, ReleaseTrigger::mainPush};
    return list;
}

// Same contract as triggers(): the position in this list is also the position of the card in
// m_submissionCards.
const QList<ReleaseSubmission> &submissions()
{
    static const QList<ReleaseSubmission> list {ReleaseSubmission::testFlight, ReleaseSubmission::automatic, ReleaseSubmission::manual};
    return list;
}

// Any value other than tag gets the push texts. The branch goes into the command alone, so
// "develop" gives "git push origin develop".
Option trigger(ReleaseTrigger option, const QString &branch)
{
    if (option == ReleaseTrigger::tag) {
        return {QStringLiteral("tag.fill"), QStringLiteral("Push a tag"), QStringLiteral("Ship when you decide"),
            QStringLiteral("A build ships only when you push a version tag — you choose exactly when each release goes out."),
            QStringLiteral("git tag v1.0.0 && git push origin v1.0.0")};
    }
    return {QStringLiteral("arrow.triangle.branch"), QStringLiteral("Push to main"), QStringLiteral("Ship every merge"),
        QStringLiteral("Every push or merge to your default branch ships a build automatically — true continuous delivery."),
        QStringLiteral("git push origin ") + branch};
}

// The platform picks between two descriptions; symbol, title and subtitle are the same for both.
// The command stays empty, and so SetupOptionCard adds no command label for these options.
Option submission(ReleaseSubmission option, ReleasePlatform platform)
{
    const bool android = platform == ReleasePlatform::android;
    switch (option) {
    case ReleaseSubmission::automatic:
        return {QStringLiteral("paperplane.fill"), QStringLiteral("Send to the store"), QStringLiteral("Goes to review automatically"),
            android ? QStringLiteral("The build is released to its Play track, and sent for review where the track requires it.")
                    : QStringLiteral("The build goes to App Store review as soon as it finishes uploading. It lands in “Waiting for "
                                     "Review” and you wait for Apple."),
            {}};
    case ReleaseSubmission::testFlight:
        return {QStringLiteral("person.2.fill"), QStringLiteral("TestFlight"), QStringLiteral("Goes to TestFlight"),
            android ? QStringLiteral("The build goes to the Play Store's internal testing track, where your testers can install it.")
                    : QStringLiteral("The build goes to TestFlight. Your internal testers get it as soon as Apple finishes "
                                     "processing it, usually within a few minutes. Nothing reaches the public."),
            {}};
    // Manual leaves the switch and takes the return below it, which also gives the function a
    // result for a value that no case names.
    case ReleaseSubmission::manual:
        break;
    }
    return {QStringLiteral("tray.and.arrow.up.fill"), QStringLiteral("Upload only"), QStringLiteral("You decide later"),
        android ? QStringLiteral("The build uploads to the Play Store as a draft. You roll it out from the Play Console yourself.")
                : QStringLiteral("The build uploads and stops at “Ready to Submit”. Nobody gets it until you say so in App Store "
                                 "Connect."),
        {}};
}

// Kept inside the function so that the palette colours are read on the first call, not while the
// program's static objects are still being set up.
const QList<QColor> &confettiColors()
{
    static const QList<QColor> colors {BrandPalette::brandViolet, BrandPalette::brandBlue, BrandPalette::brandPink,
        QColor(0x00, 0xC7, 0xBE), QColor(0x30, 0xB0, 0xC7), QColor(0x32, 0xAD, 0xE6), QColor(0xFF, 0xCC, 0x00),
        QColor(0xFF, 0x2D, 0x55), QColor(0x58, 0x56, 0xD6), QColor(Qt::white)};
    return colors;
}

} // namespace SetupChoices

// --- Option card ----------------------------------------------------------------------------------

namespace {

// A card's translucent fill lies on the backdrop itself, so the confetti falling behind the card
// stays behind it instead of showing through the card's text.
void paintOnBackdrop(const QWidget *card, QPainter &painter, const QPainterPath &shape)
{
    // Climbs the parents until it meets the overlay, since the card sits several widgets deep
    // inside the scroll area. A card that has no overlay above it gets no backdrop, just its own
    // translucent fill.
    for (const QWidget *ancestor = card->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (const auto *overlay = qobject_cast<const SetupCompleteOverlay *>(ancestor)) {
            painter.save();
            // The clip is set before the translation, so it stays in the card's own coordinates
            // while the backdrop moves beneath it.
            painter.setClipPath(shape);
            // Shifts the overlay's origin to where it lies as seen from the card. For a card at
            // (40, 300) the shift is (-40, -300), so the overlay's pixel (40, 300) lands on the
            // card's (0, 0) and the two pictures line up.
            painter.translate(-card->mapTo(overlay, QPoint(0, 0)));
            overlay->paintBackdrop(painter);
            painter.restore();
            return;
        }
    }
}

} // namespace

SetupOptionCard::SetupOptionCard(const SetupChoices::Option &option, QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(option.title);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(8);
    auto *first = new QHBoxLayout();
    first->setSpacing(8);
    m_symbol = new SymbolIcon(option.symbol, BrandPalette::textSecondary, 17, this);
    m_symbol->setFixedWidth(26);
    first->addWidget(m_symbol);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(1);
    titles->addWidget(KitLabels::make(option.title, TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold, this));
    titles->addWidget(KitLabels::make(option.subtitle, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
    first->addLayout(titles, 1);
    m_mark = new SymbolIcon(QStringLiteral("circle"), BrandPalette::textTertiary, 17, this);
    first->addWidget(m_mark);
    m_layout->addLayout(first);
    m_layout->addWidget(KitLabels::wrapping(option.description, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
    // Without a command m_command is never assigned here; syncColors and paintEvent both test it
    // before use.
    if (!option.command.isEmpty()) {
        m_command = KitLabels::make(option.command, TextStyle::caption, BrandPalette::textTertiary, std::nullopt, this);
        m_command->setObjectName(QStringLiteral("command"));
        m_command->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        // Shows the command literally, so a branch name that looks like markup is not interpreted
        // as rich text.
        m_command->setTextFormat(Qt::PlainText);
        m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_command->setContentsMargins(8, 6, 8, 6);
        // The label draws no background of its own; paintEvent draws the dark well behind it from
        // the label's geometry.
        m_command->setAutoFillBackground(false);
        m_layout->addWidget(m_command);
    }
    // Lets clicks on the texts fall through to the button beneath them. The command label is left
    // out because it needs the mouse for selecting its text. The loop has to come after the labels
    // are created, as it finds them among the children.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label != m_command)
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Gives a new card its first colours, since setSelected returns early when the state is
    // unchanged. The symbol, the mark and the optional command must exist by now.
    syncColors();
}

// Switches the icons and text colours at once, while the fill and the border follow m_selection as
// it eases.
void SetupOptionCard::setSelected(bool selected)
{
    // setState calls this for each card on each update, so an unchanged card must not start its
    // transition again.
    if (m_selected == selected)
        return;
    m_selected = selected;
    setAccessibleDescription(selected ? tr("Selected") : QString());
    syncColors();
    // A moved selection eases over 0.15 s.
    Transition::run(this, "selection", m_selection, selected ? 1 : 0, 150, Transition::easeOut(), [this](double value) {
        m_selection = value;
        update();
    });
}

// Expects m_symbol and m_mark to be set. The mark changes its shape as well as its colour, so the
// selection can be told without colour.
void SetupOptionCard::syncColors()
{
    m_symbol->setColor(m_selected ? BrandPalette::brandViolet : BrandPalette::textSecondary);
    m_mark->setName(m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_mark->setColor(m_selected ? BrandPalette::brandViolet : BrandPalette::textTertiary);
    if (m_command)
        KitLabels::setColor(m_command, m_selected ? BrandPalette::textPrimary : BrandPalette::textTertiary);
}

QSize SetupOptionCard::sizeHint() const
{
    return m_layout->sizeHint();
}

void SetupOptionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Blends each channel in a straight line, alpha included, so the fill and the border move from
    // the glass look to the violet one without a jump.
    const auto mix = [](const QColor &a, const QColor &b, double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    };
    const double t = m_selection;
    // The border grows from 1 to 1.5. The box below is inset by half of that, 0.75 when fully
    // selected, so the whole stroke stays inside the widget instead of being cut at its edge.
    const double width = 1 + 0.5 * t;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const QPainterPath shape = ContinuousCorners::roundedRect(box, 16);
    // Comes before the fill: the backdrop covers the confetti first, and then the translucent
    // colour goes on top of it.
    paintOnBackdrop(this, painter, shape);
    painter.fillPath(shape, mix(BrandPalette::glassFill, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16), t));
    painter.setPen(QPen(mix(BrandPalette::glassStroke, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.6), t), width));
    painter.drawPath(shape);
    if (m_command) {
        // The label is a direct child of the card, so its geometry is already in the card's
        // coordinates. Children paint after their parent, which keeps the command's text above the
        // well.
        const QRectF well = m_command->geometry();
        painter.fillPath(ContinuousCorners::roundedRect(well, 8), QColor(0, 0, 0, 64));
    }
}

// --- Seal -------------------------------------------------------------------------------------------

class SetupSealView : public QWidget
{
public:
    // The symbol's edge length. With the glow's room on both sides the widget is 76 + 2 * 28 = 132
    // wide and high.
    static constexpr int side = 76;
    static constexpr int room = 28; // the glow's reach
    // Plain values, read at the next paint. Whoever changes scale or opacity must call update()
    // too, as the entrance in showEvent does.
    double scale = 1;
    double opacity = 1;

    explicit SetupSealView(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("seal"));
        setFixedSize(side + 2 * room, side + 2 * room);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Clamped because the opacity is a public field with no check where it is written.
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
        // Moves the centre to the origin, scales, and moves back, so the seal grows from its
        // middle instead of from the top left corner.
        painter.translate(rect().center());
        painter.scale(scale, scale);
        painter.translate(-rect().center());
        const QRectF box(room, room, side, side);
        // The violet glow: the seal's own shape, blurred.
        BlurEffect::paintShadow(
            painter, painter.transform().mapRect(QRectF(rect())),
            [box](QPainter &p) { SymbolCatalog::paint(p, u"checkmark.seal.fill", box, Qt::white); },
            BrandPalette::withOpacity(BrandPalette::brandViolet, 0.6), 24);
        SymbolCatalog::paint(painter, u"checkmark.seal.fill", box, Qt::white);
    }
};

namespace {

// The orange card of a failed attempt.
class ErrorCardFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 1 wide pen on each side, so the border is drawn whole within the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = ContinuousCorners::roundedRect(box, 12);
        paintOnBackdrop(this, painter, shape);
        painter.fillPath(shape, BrandPalette::withOpacity(BrandPalette::systemOrange, 0.12));
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::systemOrange, 0.4), 1));
        painter.drawPath(shape);
    }
};

} // namespace

// --- Overlay ---------------------------------------------------------------------------------------

SetupCompleteOverlay::SetupCompleteOverlay(const QString &appName, const QString &branch, ReleasePlatform platform, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("setupCompleteOverlay"));
    // Promises Qt that each paint covers the whole widget, so Qt does not clear it first.
    // paintBackdrop keeps the promise with an opaque picture or, with none, with a solid fill; a
    // picture with transparent parts would break it.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_confetti = new ConfettiLayer(90, nullptr, {}, this);
    m_confetti->setColors(SetupChoices::confettiColors());


    // Created without a parent; the content column adopts it further down when it is added there.
    auto *holder = new QWidget();
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    m_card = new QWidget(holder);
    m_card->setObjectName(QStringLiteral("overlayCard"));
    m_card->setMaximumWidth(520);
    centre->addStretch();
    // The card takes the width first, up to its maximum of 520, and the stretches share what is
    // left. In a row 800 wide that leaves 140 on each side, which centres the card.
    centre->addWidget(m_card, 100);
    centre->addStretch();

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    auto *header = new QVBoxLayout();
    header->setSpacing(12);
    m_seal = new SetupSealView(m_card);
    header->addWidget(m_seal, 0, Qt::AlignHCenter);
    QLabel *title = KitLabels::wrapping(tr("Automation is wired up"), TextStyle::title, BrandPalette::textPrimary, QFont::Bold, m_card);
    title->setAlignment(Qt::AlignHCenter);
    header->addWidget(title);
    QLabel *sentence = KitLabels::wrapping(tr("%1 now builds, signs, and uploads itself. No Xcode archive, no certificates, no "
                                              "fastlane — every release goes out on its own.")
                                               .arg(appName),
        TextStyle::callout, BrandPalette::textSecondary, std::nullopt, m_card);
    sentence->setAlignment(Qt::AlignHCenter);
    header->addWidget(sentence);
    column->addLayout(header);

    // Adds one question with a card per option, in the order of the list, and records the cards in
    // the same order for setState. The parameters make and choose turn an option into its texts
    // and into its signal, which lets one lambda serve both enums.
    auto section = [&](const QString &question, QList<SetupOptionCard *> &cards, auto options, auto make, auto choose) {
        auto *box = new QVBoxLayout();
        box->setSpacing(12);
        box->addWidget(KitLabels::make(question, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, m_card));
        for (const auto option : options) {
            auto *card = new SetupOptionCard(make(option), m_card);
            card->setObjectName(QStringLiteral("option:") + rawValue(option));
            // Captures the option and choose by value, because the connection outlives this
            // constructor and its local variables.
            connect(card, &QAbstractButton::clicked, this, [option, choose] { choose(option); });
            cards.append(card);
            box->addWidget(card);
        }
        column->addLayout(box);
    };
    // A click just announces the choice. The card looks selected once the receiver answers with
    // setState.
    section(tr("Last thing — how do you want to ship?"), m_triggerCards, SetupChoices::triggers(),
        [branch](ReleaseTrigger option) { return SetupChoices::trigger(option, branch); },
        [this](ReleaseTrigger option) { Q_EMIT triggerChosen(option); });
    section(tr("And when a build is ready?"), m_submissionCards, SetupChoices::submissions(),
        [platform](ReleaseSubmission option) { return SetupChoices::submission(option, platform); },
        [this](ReleaseSubmission option) { Q_EMIT submissionChosen(option); });

    // The failure of the last attempt, with the AI hint under it.
    m_errorCard = new ErrorCardFrame(m_card);
    m_errorCard->setObjectName(QStringLiteral("errorCard"));
    auto *errorRow = new QHBoxLayout(m_errorCard);
    errorRow->setContentsMargins(12, 12, 12, 12);
    errorRow->setSpacing(8);
    errorRow->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 15, m_errorCard), 0, Qt::AlignTop);
    auto *errorTexts = new QVBoxLayout();
    errorTexts->setSpacing(2);
    errorTexts->addWidget(KitLabels::make(tr("Couldn't finish"), TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold, m_errorCard));
    m_errorText = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemOrange, std::nullopt, m_errorCard);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorTexts->addWidget(m_errorText);
    // The hint object belongs to the overlay and its widget to the error card. The context is set
    // once here, while setState supplies the message of each failure.
    m_hint = new AIErrorHint({}, this);
    m_hint->setContext(ErrorContext(QStringLiteral("Setting up an automated release build for this app on GitHub Actions — "
                                                   "pushing the workflow file and the signing secrets to the repository"),
        QStringLiteral("GitHub API")));
    errorTexts->addWidget(new AIErrorHintWidget(m_hint, m_errorCard));
    errorRow->addLayout(errorTexts, 1);
    column->addWidget(m_errorCard);

    auto *footer = new QVBoxLayout();
    footer->setSpacing(8);
    m_complete = new BrandButton(tr("Complete setup"), BrandButtonStyle {false, false}, m_card);
    m_complete->setObjectName(QStringLiteral("complete"));
    m_complete->setSymbol(QStringLiteral("checkmark"));
    m_complete->setFillsWidth(true);
    connect(m_complete, &QPushButton::clicked, this, &SetupCompleteOverlay::completeClicked);
    footer->addWidget(m_complete);
    footer->addWidget(KitLabels::make(tr("Nothing is committed until you press Complete."), TextStyle::caption,
                          BrandPalette::textTertiary, std::nullopt, m_card),
        0, Qt::AlignHCenter);
    column->addLayout(footer);

    auto *content = new QWidget();
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(holder);
    // Takes up spare height below the card, so a tall window does not stretch the card's column.
    contentColumn->addStretch();
    auto *scroll = GitWidgets::scrollArea(content, this);
    scroll->setObjectName(QStringLiteral("overlayScroll"));
    m_scroll = scroll;
    m_confetti->stackUnder(scroll); // between the backdrop and the card, taking no clicks
    // Must stay last, as setState uses the cards, the error card, the hint and the button. It
    // starts with the tag trigger and upload only selected, and with the error card hidden.
    setState(ReleaseTrigger::tag, ReleaseSubmission::manual, false, std::nullopt);
}

// Brings all the changing parts in line with the given state, so a caller passes the full state
// each time. An empty optional matches no option and leaves that group unselected: with tag, no
// submission and no error, the tag card is marked and the button stays disabled.
void SetupCompleteOverlay::setState(std::optional<ReleaseTrigger> trigger, std::optional<ReleaseSubmission> submission,
    bool finalizing, const std::optional<QString> &errorText)
{
    for (int i = 0; i < m_triggerCards.size(); ++i)
        m_triggerCards[i]->setSelected(trigger == SetupChoices::triggers()[i]);
    for (int i = 0; i < m_submissionCards.size(); ++i)
        m_submissionCards[i]->setSelected(submission == SetupChoices::submissions()[i]);
    // Depends on whether there is a value, not on its text: an empty string still shows the card
    // and turns the label into "Try again".
    m_errorCard->setVisible(errorText.has_value());
    m_errorText->setText(errorText.value_or(QString()));
    // Without an error this passes an empty string, which replaces the message of the previous
    // attempt.
    m_hint->setMessage(errorText.value_or(QString()));
    m_complete->setEnabled(trigger && submission && !finalizing);
    m_complete->setSpinner(finalizing);
    // Finishing wins over an error, so a retry shows "Finishing…" even if the old error text is
    // still passed in.
    m_complete->setText(finalizing ? tr("Finishing…") : errorText ? tr("Try again") : tr("Complete setup"));
    m_complete->setSymbol(finalizing ? QString() : QStringLiteral("checkmark"));
}

// The picture is stretched over the whole overlay when painted, whatever its proportions; a null
// picture brings back the plain night colour.
void SetupCompleteOverlay::setBackdrop(const QImage &picture)
{
    m_backdrop = picture;
    update();
}

// Returns a blurred picture of the input's size and touches no state of the overlay. It splits the
// picture into its four channels, blurs each as an 8-bit image, and joins them again.
QImage SetupCompleteOverlay::blurred(const QImage &picture, double sigma)
{
    // The picture is widened by its own edge pixels as far as the blur reaches, so its edges keep
    // their colour and stay opaque: a blur that took the outside as clear would fade the edges,
    // and the screen under the overlay would show through them sharp.
    const QImage inner = picture.convertToFormat(QImage::Format_ARGB32);
    // Three sigma, rounded up; a negative sigma counts as zero. With sigma 10 the reach is 30, so
    // a 200 by 100 picture is worked on at 260 by 160.
    const int reach = int(std::ceil(3 * std::max(0.0, sigma)));
    QImage source(inner.width() + 2 * reach, inner.height() + 2 * reach, QImage::Format_ARGB32);
    // Catches a null input and a failed allocation before the loops, whose clamps need at least
    // one pixel in each direction. The caller then gets the picture unblurred.
    if (inner.isNull() || source.isNull())
        return inner;
    // Copies the picture into the middle and repeats its nearest edge pixel around it. With reach
    // 30 and width 200, column 5 reads from column 0 and column 259 from column 199.
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(inner.constScanLine(std::clamp(y - reach, 0, inner.height() - 1)));
        auto *out = reinterpret_cast<QRgb *>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            out[x] = in[std::clamp(x - reach, 0, inner.width() - 1)];
    }
    QImage result(source.size(), QImage::Format_ARGB32);
    QImage channel(source.size(), QImage::Format_Alpha8);
    // Alpha has to come first. The result starts with undefined contents, and the pass for shift
    // 24 is the one that overwrites whole pixels.
    for (int shift : {24, 16, 8, 0}) {
        for (int y = 0; y < source.height(); ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            uchar *out = channel.scanLine(y);
            for (int x = 0; x < source.width(); ++x)
                out[x] = uchar((in[x] >> shift) & 0xFF);
        }
        BlurEffect::blurAlpha(channel, sigma);
        for (int y = 0; y < source.height(); ++y) {
            const uchar *in = channel.constScanLine(y);
            auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                // Clears just the byte of the current channel. After the alpha pass an opaque
                // pixel is 0xFF000000; a red of 0x40 at shift 16 then makes it 0xFF400000, with
                // alpha kept.
                const QRgb mask = ~(QRgb(0xFF) << shift);
                out[x] = (shift == 24 ? 0 : (out[x] & mask)) | (QRgb(in[x]) << shift);
            }
        }
    }
    // Cuts the added border off again, so the size matches the input.
    return result.copy(reach, reach, inner.width(), inner.height());
}

void SetupCompleteOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackdrop(painter);
}

// Draws in the overlay's coordinates and over its full rect, whichever widget the painter belongs
// to. Cards rely on this: they translate and clip their own painter and then call it, so a change
// here shows behind them as well.
void SetupCompleteOverlay::paintBackdrop(QPainter &painter) const
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_backdrop.isNull()) {
        painter.drawImage(rect(), m_backdrop);
    } else {
        painter.fillRect(rect(), BrandPalette::brandNight);
    }
    // Black at 115 of 255, about 45 percent, darkens the picture and the plain colour alike so
    // that the light text stays readable.
    painter.fillRect(rect(), QColor(0, 0, 0, 115));
}

// The overlay has no layout of its own, so these two children get their geometry here. Both take
// the full rect, which lets the confetti fall across the whole area behind the card.
void SetupCompleteOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    m_confetti->setGeometry(rect());
}

void SetupCompleteOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_entered)
        return;
    // Set before the animation check, so a first showing without animation also uses up the
    // entrance. In that case the seal keeps its full scale and opacity, and the card gets no
    // effect.
    m_entered = true;
    if (!AnimationPolicy::enabled())
        return;
    // The seal springs up inside a card that rises 24 points and fades in.
    m_seal->scale = 0.3;
    // The start values are set before the spring runs, so the seal does not flash at full size
    // first.
    m_seal->opacity = 0;
    // The scale may pass its target while the opacity may not: a value of 1.1 gives a scale of
    // 1.07 but an opacity of 1.
    Transition::spring(this, "seal", 0.5, 0.55, [this](double value) {
        m_seal->scale = 0.3 + 0.7 * value;
        m_seal->opacity = std::clamp(value, 0.0, 1.0);
        m_seal->update();
    });
    // The card owns the effect once it is set. Setting a null effect at the end deletes it, so the
    // raw pointer in the step function is valid just until then.
    auto *fade = new QGraphicsOpacityEffect(m_card);
    fade->setOpacity(0);
    m_card->setGraphicsEffect(fade);
    // Relies on the constructor having given the card a QVBoxLayout; another layout type there
    // would make this cast invalid.
    auto *margins = static_cast<QVBoxLayout *>(m_card->layout());
    // Runs linearly over 570 ms because the delay and the easing are worked out inside. Halfway,
    // at 285 ms, t is (285 - 120) / 450, about 0.37. The rise comes from the top margin, which
    // shrinks from 48 to 24 as the card fades in.
    Transition::run(this, "card", 0, 1, 570, QEasingCurve(QEasingCurve::Linear), [fade, margins](double value) {
        // Held for the first 0.12 s, then eased out over 0.45 s.
        const double t = std::clamp((value * 570 - 120) / 450, 0.0, 1.0);
        const double eased = Transition::easeOut().valueForProgress(t);
        fade->setOpacity(eased);
        margins->setContentsMargins(24, 24 + int(std::lround(24 * (1 - eased))), 24, 24);
    }, [this] { m_card->setGraphicsEffect(nullptr); });
}
