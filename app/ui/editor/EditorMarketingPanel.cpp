// The inspector's marketing panel: templates, AI design and the nine groups.


#include "app/compose/SymbolCatalog.h"
#include "app/model/Color.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/EditorPanelParts.h"
#include "app/ui/editor/InspectorRows.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using editorpanels::defaultBackground;
using editorpanels::hexOr;
using editorpanels::row;

namespace {

// Runs an action each time the watched widget is shown by the program (not by the window system).
class ShownHook : public QObject
{
public:
    // Watches nothing until it is installed with installEventFilter. The parent owns it, so
    // whatever the action captures has to stay valid for as long as the parent can be shown.
    ShownHook(QObject *parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Spontaneous show events come from the window system, for instance when a minimised
        // window is restored; they do not run the action.
        if (event->type() == QEvent::Show && !event->spontaneous())
            m_action();
        // False lets the event go on to the widget, which still handles being shown.
        return false;
    }

private:
    std::function<void()> m_action;
};

// A candidate card: the live preview (drawn off the main thread, a placeholder until ready), an
// orange badge when its figures are examples, the caption under it.
class CandidateCard : public QAbstractButton
{
public:
    CandidateCard(ScreenPreview *model, QSizeF size, QWidget *parent)
        : QAbstractButton(parent)
        , m_model(model)
        , m_size(size)
    {
        setCursor(Qt::PointingHandCursor);
        // The 20 under the preview are a gap of 4 and a caption line of 16, as paintEvent draws
        // them. A size of 92.3 × 200 gives a card of 93 × 220. CardGrid::relayout later replaces
        // the width but relies on this height.
        setFixedSize(previewWidth(), int(std::ceil(size.height())) + 20);
    }
    // Filled in by the grid's sync after construction and replaced on later runs. Painting and the
    // click handler read it at the time they run, so a card that is used again shows and applies
    // its latest candidate.
    MarketingCandidate candidate;

    int previewWidth() const { return int(std::ceil(m_size.width())); }

    void setCaption(const QString &caption)
    {
        // The caption is painted by hand, so screen readers would find no text without the
        // accessible name. No repaint is asked for here; the grid's sync does that once the card
        // is complete.
        m_caption = caption;
        setAccessibleName(caption);
    }
    // The width the caption needs on its one line.
    int captionWidth() const
    {
        const QFont font = TextStyles::font(TextStyle::caption2);
        // Takes the larger of the whole-number measure and the fractional one rounded up, so that
        // 70.2 asks for 71. A width rounded down would make elidedText in paintEvent cut a caption
        // that was meant to fit.
        return std::max(QFontMetrics(font).horizontalAdvance(m_caption),
            int(std::ceil(QFontMetricsF(font).horizontalAdvance(m_caption))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The card can be wider than its preview, which is then centred: a preview 92 wide in a
        // card of 120 starts at 14.
        const QRectF preview(QPointF((width() - m_size.width()) / 2, 0), m_size);
        QPainterPath clip;
        clip.addRoundedRect(preview, 6, 6);
        p.save();
        // Rounds the corners of the picture or the placeholder. The restore() further down ends
        // the clip before the outline, badge and caption are drawn; the caption lies outside it
        // and would vanish.
        p.setClipPath(clip);
        // Without a selected slot there is no screen to compose, and the placeholder is drawn.
        const auto slot = m_model->selectedSlot();
        std::optional<QImage> picture;
        if (slot) {
            const ComposedScreen screen = m_model->composedScreen(*slot, m_size, candidate);
            const double dpr = devicePixelRatioF();
            // The cache tells pictures apart by this string alone. It names the candidate, the
            // model's revision, the width and the pixel ratio, so anything else that alters the
            // drawing has to change the revision, or the old picture stays.
            const QString key = QStringLiteral("card|%1|%2|%3|%4").arg(candidate.id.toString()).arg(m_model->revision())
                                    .arg(m_size.width()).arg(dpr);
            // Asks for device pixels, which drawImage fits back into the logical rectangle: 92 ×
            // 200 at a ratio of 1.5 is drawn as 138 × 300 and stays sharp. The answer is empty
            // until the pool has finished.
            picture = m_model->renders().picture(key, screen,
                QSize(int(std::lround(m_size.width() * dpr)), int(std::lround(m_size.height() * dpr))));
        }
        if (picture)
            p.drawImage(preview, *picture);
        else
            p.fillRect(preview, BrandPalette::withOpacity(Qt::white, 0.06));
        p.restore();
        p.setPen(QPen(BrandPalette::withOpacity(Qt::white, underMouse() ? 0.45 : 0.18), 1));
        p.setBrush(Qt::NoBrush);
        // Half a unit inwards on each side keeps the line, one wide, wholly inside the preview's
        // edge.
        p.drawRoundedRect(preview.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        if (candidate.figuresSuggested) {
            // A square of 16 whose right edge is 3 from the preview's right edge (-19 + 16 = -3),
            // the same distance as from the top. The white disc behind the symbol is 2 smaller on
            // each side, so 12 across.
            const QRectF badge(preview.right() - 19, 3, 16, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(badge.adjusted(2, 2, -2, -2));
            SymbolCatalogPaint(p, badge);
        }
        p.setPen(BrandPalette::textSecondary);
        p.setFont(TextStyles::font(TextStyle::caption2));
        // Eliding is a last resort: relayout makes no column narrower than the widest caption.
        p.drawText(QRectF(0, m_size.height() + 4, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
            p.fontMetrics().elidedText(m_caption, Qt::ElideRight, width()));
    }

private:
    static void SymbolCatalogPaint(QPainter &p, const QRectF &badge);
    ScreenPreview *m_model;
    QSizeF m_size;
    QString m_caption;
};

// The cards in as few rows as the columns that fit at their smallest width (10 apart) allow,
// spread evenly over those rows; the columns share the width, and each card is as wide as its column (its caption has that room, the
// preview stands centred above it).
class CardGrid : public QWidget
{
public:
    using QWidget::QWidget;
    // In the order of the candidates. The cards are children of the grid; the sync in
    // candidateGrid fills and replaces this list, and relayout only places what is in it.
    QList<CandidateCard *> cards;

    // Works from the grid's width, the captions and the first card's size, so it has to run after
    // either the captions or the list changed. The cards must share one height and preview width,
    // since the first stands for all of them.
    void relayout()
    {
        // An empty grid takes no height, and the early return keeps first() and the divisions
        // below from meeting an empty list.
        if (cards.isEmpty()) {
            setFixedHeight(0);
            return;
        }
        // At least the preview plus 6, and wide enough for every caption: a name is never cut.
        int minimum = cards.first()->previewWidth() + 6;
        for (const CandidateCard *card : std::as_const(cards))
            minimum = std::max(minimum, card->captionWidth());
        const int count = int(cards.size());
        // As few rows as the fitting columns allow, the cards spread evenly over them: a last
        // row of one card under a full one reads as left over.
        const int fitting = std::max(1, (width() + 10) / (minimum + 10));
        // Both divisions round up. With four cards and room for three columns, rowCount is (4 + 2)
        // / 3 = 2 and columns is (4 + 1) / 2 = 2, so the cards stand two and two rather than three
        // and one. The 10 added on both sides above accounts for the last column having no gap:
        // 320 wide at a minimum of 100 gives 330 / 110 = 3.
        const int rowCount = (count + fitting - 1) / fitting;
        const int columns = (count + rowCount - 1) / rowCount;
        // The columns share what the gaps leave: two columns in 400 are (400 - 10) / 2 = 195 wide
        // each. The lower bound matters when the grid is narrower than one card: the single column
        // then keeps its minimum and runs past the edge.
        const int columnWidth = std::max(minimum, (width() - 10 * (columns - 1)) / columns);
        const int cardHeight = cards.first()->height();
        for (int i = 0; i < count; ++i) {
            CandidateCard *card = cards[i];
            card->setFixedWidth(columnWidth);
            // Fills row by row: with two columns, card 3 goes to column 1 of row 1. The steps are
            // the column width plus 10 across and the card height plus 12 down.
            card->move((i % columns) * (columnWidth + 10), (i / columns) * (cardHeight + 12));
        }
        const int rows = (count + columns - 1) / columns;
        // Takes off the gap after the last row: two rows of cards 220 high need 2 × 232 - 12 =
        // 452.
        setFixedHeight(rows * (cardHeight + 12) - 12);
    }

protected:
    // Setting the height in relayout causes another resize event. That settles at once, because
    // the height is not an input to the calculation and the second pass arrives at the same value.
    void resizeEvent(QResizeEvent *) override { relayout(); }
};

} // namespace

void CandidateCard::SymbolCatalogPaint(QPainter &p, const QRectF &badge)
{
    SymbolCatalog::paint(p, u"exclamationmark.circle.fill", badge, BrandPalette::systemOrange);
}

// MARK: Marketing panel

QWidget *ScreenPreviewWidget::candidateGrid(std::function<QList<MarketingCandidate>()> candidates, bool templates)
{
    // The grid starts empty. The function appended to m_syncs makes its cards and brings them up
    // to date on every run; it holds the grid and the model as plain pointers, so it must not run
    // once either is gone.
    auto *grid = new CardGrid(m_inspector);
    grid->setObjectName(templates ? QStringLiteral("templateGrid") : QStringLiteral("versionGrid"));
    ScreenPreview *m = m_model;
    m_syncs.append([m, grid, candidates, templates] {
        // Fetched once per run, so that the length check and the filling below see the same list.
        const QList<MarketingCandidate> list = candidates();
        const QSizeF size = m->cardSize();
        // Cards are made anew only when the list's length or the card size changed.
        if (grid->cards.size() != list.size()
            || (!grid->cards.isEmpty() && grid->cards.first()->previewWidth() != int(std::ceil(size.width())))) {
            // A card may be the sender of the click that led here, so it is deleted only when
            // control is back in the event loop. Clearing the list right away keeps relayout from
            // placing it again.
            for (CandidateCard *card : std::as_const(grid->cards))
                card->deleteLater();
            grid->cards.clear();
            for (qsizetype i = 0; i < list.size(); ++i) {
                auto *card = new CandidateCard(m, size, grid);
                // Takes the candidate from the card at the time of the click. Capturing list[i]
                // instead would go stale, since cards outlive the list they were made for.
                QObject::connect(card, &QAbstractButton::clicked, grid, [m, card] { m->applyCandidate(card->candidate); });
                // A child added to a parent that is already visible stays hidden until it is shown
                // explicitly.
                card->show();
                grid->cards.append(card);
            }
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            CandidateCard *card = grid->cards.at(i);
            // Cards are matched to candidates by position, so after a reorder of the same length
            // each card simply takes on another candidate.
            card->candidate = list[i];
            if (templates) {
                card->setCaption(list[i].name.value_or(QString()));
                card->setToolTip(list[i].figuresSuggested
                        ? tr("The award, rating and numbers here are examples: change them to your real ones before "
                             "you publish.")
                        : tr("Use this design. Your words stay."));
            } else {
                card->setCaption(m->versionCaption(list[i]));
                card->setToolTip(m->versionHelp(list[i]));
            }
            // A new candidate can arrive with an unchanged caption and size, so the repaint is
            // asked for explicitly.
            card->update();
        }
        // Captions decide the cards' widths, and so the columns.
        grid->relayout();
    });
    return grid;
}

QWidget *ScreenPreviewWidget::buildMarketingPanel()
{
    using T = TemplateOverrides;
    // The closures below run long after this method has returned. They therefore copy this pointer
    // and the small helper lambdas instead of referring to locals; the `[&]` lambdas inside them
    // are meant only for the duration of the editStyle call. Rows are added in the order in which
    // they stand on the panel, and what has to follow the model goes into m_syncs.
    ScreenPreview *m = m_model;
    auto *panel = new QFrame(m_inspector);
    panel->setObjectName(QStringLiteral("marketingPanel"));
    // The gallery is built afresh each time the block comes on screen, not only when its key changes.
    panel->installEventFilter(new ShownHook(panel, [m] {
        // The panel can also be shown while the selected screen is no marketing screen; that show
        // is ignored.
        if (m->isMarketingScreen())
            m->templatesShown();
    }));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    InspectorRows rows(m, column, panel, &m_syncs);
    rows.note(tr("Pick a shape for the poster, then write it or let AI write it. Everything stays editable afterwards."),
        BrandPalette::textSecondary);

    // Templates.
    auto *templatesTitle = KitLabels::make(tr("Templates"), TextStyle::caption, BrandPalette::textSecondary, QFont::Bold);
    auto *fold = new FoldableTitle(templatesTitle, panel);
    fold->setObjectName(QStringLiteral("templatesFold"));
    // The model holds the folded state: the title reports a change here, and the sync below sets
    // the title from the model again.
    connect(fold, &FoldableTitle::collapsedChanged, this, [m](bool collapsed) { m->setTemplatesCollapsed(collapsed); });
    rows.add(fold);
    rows.sync([m, fold] {
        fold->setCollapsed(m->templatesCollapsed());
        if (m->isMarketingScreen())
            m->refreshTemplates();
    });
    // Handed to the note, the grid and, through another lambda, the warning about examples, so
    // that the whole block folds together.
    auto notCollapsed = [m] { return !m->templatesCollapsed(); };
    rows.note(tr("Pick a design, then change the words. Colours come from your app."), BrandPalette::textSecondary,
        notCollapsed);
    // Passes a function rather than a list, because the candidates have to be read afresh on each
    // sync.
    rows.add(candidateGrid([m] { return m->templateCandidates(); }, true), notCollapsed);
    // False for an empty list. That is why the warning under the AI versions needs no hasVersions
    // condition of its own.
    auto anyExample = [](const QList<MarketingCandidate> &list) {
        return std::any_of(list.begin(), list.end(), [](const MarketingCandidate &c) { return c.figuresSuggested; });
    };
    rows.note(tr("Designs marked with ! show example awards and numbers until you add your own under Award and stars "
                 "and Numbers."),
        BrandPalette::systemOrange, [m, notCollapsed, anyExample] { return notCollapsed() && anyExample(m->templateCandidates()); });
    column->addSpacing(6);

    // Write it for me.
    rows.text([] { return tr("Write it for me"); }, TextStyle::caption, BrandPalette::textSecondary, true, false);
    auto *prompt = new QPlainTextEdit(panel);
    prompt->setObjectName(QStringLiteral("marketingPrompt"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the field.
    prompt->setTabChangesFocus(true);
    prompt->setPlaceholderText(tr("What should this screen say? e.g. it's the fastest way to split a bill with friends"));
    prompt->setFixedHeight(64);
    prompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,0.07); border: 1px solid "
                                         "rgba(255,255,255,0.1); border-radius: 12px; padding: 6px 8px; color: white; }"));
    // Each edit goes to the model at once, so the prompt is already there when the design button
    // is clicked.
    connect(prompt, &QPlainTextEdit::textChanged, this, [m, prompt] { m->setMarketingPrompt(prompt->toPlainText()); });
    rows.add(prompt);
    auto *design = new BrandButton(tr("Design with AI"), BrandButtonStyle {true, true}, panel);
    design->setObjectName(QStringLiteral("designWithAI"));
    design->setFillsWidth(true);
    CapsuleLayout::byCapsule(design);
    design->setToolTip(tr("AI writes the message from your listing and designs three versions: shape, background, "
                          "font, margins and frame. Pick one, and everything stays editable."));
    // The argument is what tells the two design buttons apart: false here, true from More
    // versions.
    connect(design, &QAbstractButton::clicked, this, [m] { m->startDesign(false); });
    rows.add(design);
    rows.sync([m, design] {
        // Text, spinner, symbol and enabled state are all derived from the model on each sync, so
        // the click handler does not touch the button. It is disabled during marketingGenerating()
        // too, though only designing() changes its text.
        design->setText(m->designing() ? tr("Designing…") : tr("Design with AI"));
        design->setSpinner(m->designing());
        if (!m->designing())
            design->setSymbol(QStringLiteral("wand.and.stars"));
        design->setEnabled(!m->designing() && !m->marketingGenerating());
    });
    // Ties the heading, the grid and the More versions button together: none of them has a use
    // before the first design has come back.
    auto hasVersions = [m] { return !m->designVersions().isEmpty(); };
    rows.text([] { return tr("Pick a version"); }, TextStyle::caption, BrandPalette::textSecondary, true, false, hasVersions);
    rows.add(candidateGrid([m] { return m->designVersions(); }, false), hasVersions);
    rows.note(tr("Versions marked with ! show example awards and numbers. If you pick one, change them to your real "
                 "figures under Award and stars and Numbers before you publish."),
        BrandPalette::systemOrange, [m, anyExample] { return anyExample(m->designVersions()); });
    auto *more = new BrandSecondaryButton(tr("More versions"), false, panel);
    more->setObjectName(QStringLiteral("moreVersions"));
    more->setSymbol(QStringLiteral("arrow.triangle.2.circlepath"));
    connect(more, &QAbstractButton::clicked, this, [m] { m->startDesign(true); });
    rows.add(row(panel, {more}), hasVersions);
    rows.sync([m, more] { more->setEnabled(!m->designing()); });
    // Text and condition are separate functions that may be called in either order, so the text
    // falls back to an empty string when there is no error instead of assuming one.
    rows.text([m] { return m->designError().value_or(QString()); }, TextStyle::caption2, BrandPalette::systemOrange,
        false, true, [m] { return m->designError().has_value(); });
    rows.text([m] { return m->marketingError().value_or(QString()); }, TextStyle::caption2,
        BrandPalette::systemOrange, false, true, [m] { return m->marketingError().has_value(); });
    column->addSpacing(6);

    // The nine groups.
    using Job = ScreenPreview::AIJob;
    // One folding card described as data. The loop at the end of the method turns each entry into
    // a card, so a new group needs only an entry in the list.
    struct Group
    {
        QString title;
        QString symbol;
        // Handed on to foldingCard. Empty for the groups that have no AI job: logo, frame, font
        // and margins.
        std::optional<Job> job;
        // Reads the state of the group's switch and is paired with switchWrite. Both are set for
        // the logo, award and numbers groups and left empty for the others, so test them before
        // calling.
        std::function<std::optional<bool>()> switchRead;
        std::function<void(bool)> switchWrite;
        // Adds the group's rows to the body it is given. It is called from the body builder passed
        // to foldingCard, not while the list is being made, so it must not capture locals by
        // reference.
        std::function<void(InspectorRows &)> fill;
    };
    // The common form of the five size sliders, which differ only in name and accessors. The range
    // from 0.5 to 1.8 in steps of 0.05 has 26 steps.
    auto percent = [](const QString &name, std::function<double(const T &)> read, std::function<void(T &, double)> write) {
        return InspectorRows::Slider {name, [](double v) { return InspectorRows::percentCaption(tr("Size"), v); }, 0.5,
            1.8, 0.05, std::move(read), std::move(write)};
    };
    // Also the fallback for the logo, subtitle, award and numbers colours. Each shows its own
    // colour if it has one, otherwise the headline's, and white when neither is set.
    auto headlineColour = [](const T &s) { return hexOr(s.headlineColorHex, Qt::white); };
    // The order here is the order on the panel. A title is more than a label: the loop below also
    // uses it as the key for the open state and in the object name, so no two groups may share
    // one.
    const QList<Group> groups {
        {tr("Logo and name"), QStringLiteral("app.badge"), std::nullopt,
            [m] { return std::optional(m->currentStyle().showsLogoLockup()); },
            [m](bool on) { m->editStyle([&](T &s) { s.showsLogoLockupRaw = on; }); },
            [percent, headlineColour](InspectorRows &r) {
                // The segment's index is the position in allCases, both when reading and when
                // writing, so the labels have to stand in the order of the LogoLockupStyle cases.
                r.segments(QStringLiteral("logoLockup"), QString(), {tr("Logo and name"), tr("Logo only"), tr("Name only")},
                    [](const T &s) { return int(allCases<LogoLockupStyle>().indexOf(s.logoLockupStyle())); },
                    [](T &s, int i) { s.logoLockupStyleRaw = allCases<LogoLockupStyle>().at(i); });
                r.slider(percent(QStringLiteral("logoSize"), [](const T &s) { return s.logoSizeMultiplier(); },
                    [](T &s, double v) { s.setLogoSizeMultiplier(v); }));
                // The first function returns a reference to the stored optional, so the row can
                // write through it. The second gives the colour to display, which exists even
                // while nothing is stored.
                r.colour(QStringLiteral("logoColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.logoColorHex; },
                    [headlineColour](const T &s) { return s.logoColorHex ? hexOr(s.logoColorHex, Qt::white) : headlineColour(s); });
            }},
        {tr("Headline"), QStringLiteral("textformat.size.larger"), Job::marketingCopy, {}, {},
            [m, percent, headlineColour](InspectorRows &r) {
                // The words go through the model's own headline accessors, while their size and
                // colour below are part of the style.
                r.textField(QStringLiteral("posterHeadline"), tr("Your headline"), [m] { return m->headline(); },
                    [m](const QString &t) { m->setHeadline(t); });
                // Fields that are placed by hand, like this one inside its label and the number
                // pairs further down, pass false as the last argument; those that stand directly
                // in the column leave it out.
                r.add(new FieldLabel(tr("Word in colour"),
                    r.textField(QStringLiteral("accentWord"), tr("The one word to pick out"),
                        [m] { return m->currentStyle().accentWord.value_or(QString()); },
                        [m](const QString &t) {
                            // A cleared field is stored as no word at all rather than as an empty
                            // one, so there is a single way to say that nothing is picked out.
                            m->editStyle([&](T &s) { s.accentWord = t.isEmpty() ? std::nullopt : std::optional(t); });
                        },
                        {}, 0, false),
                    r.host()));
                r.slider(percent(QStringLiteral("headlineSizeMultiplier"),
                    [](const T &s) { return s.headlineSizeMultiplier(); },
                    [](T &s, double v) { s.setHeadlineSizeMultiplier(v); }));
                r.colour(QStringLiteral("posterHeadlineColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.headlineColorHex; }, headlineColour);
                r.colour(QStringLiteral("accentColor"), tr("Highlight"),
                    [](T &s) -> std::optional<QString> & { return s.accentHex; },
                    [](const T &s) { return hexOr(s.accentHex, QColor::fromRgbF(0.66f, 0.36f, 0.97f)); });
            }},
        {tr("Subtitle"), QStringLiteral("text.alignleft"), Job::marketingCopy, {}, {},
            [m, percent, headlineColour](InspectorRows &r) {
                r.textField(QStringLiteral("posterSubtitle"), tr("The supporting line, if you want one"),
                    [m] { return m->subtitle(); }, [m](const QString &t) { m->setSubtitle(t); });
                r.slider(percent(QStringLiteral("subtitleSizeMultiplier"),
                    [](const T &s) { return s.subtitleSizeMultiplier(); },
                    [](T &s, double v) { s.setSubtitleSizeMultiplier(v); }));
                // While no colour is stored here, a new headline colour shows in this row as well.
                r.colour(QStringLiteral("subtitleColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.subtitleColorHex; },
                    [headlineColour](const T &s) { return s.subtitleColorHex ? hexOr(s.subtitleColorHex, Qt::white) : headlineColour(s); });
            }},
        {tr("Award and stars"), QStringLiteral("laurel.leading"), Job::marketingCopy,
            [m] { return std::optional(m->currentStyle().showsAward()); },
            [m](bool on) { m->editStyle([&](T &s) { s.showsAwardRaw = on; }); },
            [m, percent, headlineColour](InspectorRows &r) {
                r.textField(QStringLiteral("awardText"), tr("2026's Most Popular VPN App"),
                    [m] { return m->marketingText(MarketingField::award); },
                    [m](const QString &t) { m->setMarketingText(MarketingField::award, t); });
                // Half stars from 0 to 5, and the caption keeps one decimal: 4.5 reads "Rating —
                // 4.5" and 4 reads "Rating — 4.0".
                r.slider({QStringLiteral("starRating"),
                    [](double v) { return tr("Rating — %1").arg(QString::number(v, 'f', 1)); }, 0, 5, 0.5,
                    [](const T &s) { return s.starRating(); }, [](T &s, double v) { s.setStarRating(v); }});
                r.slider(percent(QStringLiteral("awardSizeMultiplier"), [](const T &s) { return s.awardSizeMultiplier(); },
                    [](T &s, double v) { s.setAwardSizeMultiplier(v); }));
                r.note(tr("Only claim an award or an editors' choice badge you actually received. Apple and the Play "
                          "Store both reject listings that claim one they didn't give."),
                    BrandPalette::systemOrange);
                r.colour(QStringLiteral("awardColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.awardColorHex; },
                    [headlineColour](const T &s) { return s.awardColorHex ? hexOr(s.awardColorHex, Qt::white) : headlineColour(s); });
            }},
        {tr("Numbers"), QStringLiteral("number"), Job::marketingCopy,
            [m] { return std::optional(m->currentStyle().showsStats()); },
            [m](bool on) { m->editStyle([&](T &s) { s.showsStatsRaw = on; }); },
            [m, percent, headlineColour](InspectorRows &r) {
                // Each entry joins the two fields of a pair with example texts for their
                // placeholders. The examples are only hints and are not written to the model.
                const QList<std::tuple<MarketingField, MarketingField, QString, QString>> pairs {
                    {MarketingField::stat1Value, MarketingField::stat1Label, QStringLiteral("70M+"), QStringLiteral("Downloads")},
                    {MarketingField::stat2Value, MarketingField::stat2Label, QStringLiteral("1000+"), QStringLiteral("Servers")},
                    {MarketingField::stat3Value, MarketingField::stat3Label, QStringLiteral("4.8"), QStringLiteral("Rating")},
                };
                int n = 0;
                for (const auto &[valueField, labelField, valueHint, labelHint] : pairs) {
                    // Counted from 1, so the object names are stat1Value, stat1Label and so on,
                    // matching the field names.
                    ++n;
                    auto *pair = new QWidget(r.host());
                    auto *line = new QHBoxLayout(pair);
                    line->setContentsMargins(0, 0, 0, 0);
                    line->setSpacing(8);
                    // The pair's widget takes its place in the column first; both fields then go
                    // into its line, where the label gets the room that is left.
                    r.add(pair);
                    // Plain variables, because a lambda cannot capture a structured binding before
                    // C++20. The closures then copy them and do not depend on `pairs`, which is
                    // gone when they run.
                    const MarketingField vf = valueField, lf = labelField;
                    auto *value = r.textField(QStringLiteral("stat%1Value").arg(n), valueHint,
                        [m, vf] { return m->marketingText(vf); }, [m, vf](const QString &t) { m->setMarketingText(vf, t); },
                        {}, 90, false);
                    auto *label = r.textField(QStringLiteral("stat%1Label").arg(n), labelHint,
                        [m, lf] { return m->marketingText(lf); }, [m, lf](const QString &t) { m->setMarketingText(lf, t); }, {}, 0, false);
                    line->addWidget(value);
                    line->addWidget(label, 1);
                }
                r.slider(percent(QStringLiteral("statSizeMultiplier"), [](const T &s) { return s.statSizeMultiplier(); },
                    [](T &s, double v) { s.setStatSizeMultiplier(v); }));
                r.colour(QStringLiteral("statColor"), tr("Colour"),
                    [](T &s) -> std::optional<QString> & { return s.statColorHex; },
                    [headlineColour](const T &s) { return s.statColorHex ? hexOr(s.statColorHex, Qt::white) : headlineColour(s); });
                r.note(tr("Clear a pair to drop it. Replace anything AI suggested with your own figures before you "
                          "publish: these are a claim you're making to your customers."),
                    BrandPalette::systemOrange);
            }},
        {tr("Frame"), QStringLiteral("iphone"), std::nullopt, {}, {},
            [m](InspectorRows &r) {
                // Condition for the controls that mean nothing without a frame. The style row
                // itself does not get it, or a hidden frame could not be brought back.
                auto shown = [m] { return m->currentStyle().frameStyle() != DeviceFrameStyle::hidden; };
                // As with the logo, the labels follow the order of the enum's cases, here
                // DeviceFrameStyle.
                r.segments(QStringLiteral("posterFrameStyle"), QString(), {tr("Hidden"), tr("Black"), tr("Silver"), tr("White")},
                    [](const T &s) { return int(allCases<DeviceFrameStyle>().indexOf(s.frameStyle())); },
                    [](T &s, int i) { s.frameStyleRaw = allCases<DeviceFrameStyle>().at(i); });
                r.colour(QStringLiteral("posterScreenColor"), tr("Screen colour"),
                    [](T &s) -> std::optional<QString> & { return s.posterScreenColorHex; },
                    [](const T &s) { return hexOr(s.posterScreenColorHex, Qt::black); }, shown);
                // The slider is filled by position: five empty members stand between the write
                // function and `shown`. A member added to the struct before the condition would
                // shift it, here and in the glow slider below.
                r.slider({QStringLiteral("posterFrameThickness"),
                    [](double v) { return InspectorRows::percentCaption(tr("Thickness"), v); }, 0.25, 2.0, 0.05,
                    [](const T &s) { return s.frameThickness(); }, [](T &s, double v) { s.frameThicknessRaw = v; }, {}, {},
                    {}, {}, {}, shown});
                r.slider({QStringLiteral("posterFrameGlow"),
                    [](double v) { return InspectorRows::percentCaption(tr("Glow"), v); }, 0, 1, 0.05,
                    [](const T &s) { return s.frameGlow(); }, [](T &s, double v) { s.frameGlowRaw = v; }, {}, {}, {}, {},
                    {}, shown});
                r.colour(QStringLiteral("posterGlowColor"), tr("Glow colour"),
                    [](T &s) -> std::optional<QString> & { return s.frameGlowColorHex; },
                    [](const T &s) { return hexOr(s.frameGlowColorHex, Qt::white); }, shown);
                r.note(tr("Tilt, rotation and floor reflections are left out on purpose. They photograph a device; this "
                          "is a poster."),
                    BrandPalette::textSecondary);
            }},
        {tr("Font"), QStringLiteral("textformat"), std::nullopt, {}, {},
            [m](InspectorRows &r) {
                // The names are listed in the order of allCases, because the menu's index is
                // turned back into a font by position.
                QStringList fonts;
                for (HeadlineFont f : allCases<HeadlineFont>())
                    fonts << displayName(f);
                // The menu reads the font of the current style, but a choice goes to all screens,
                // unlike the other groups' style edits, which go through the style accessors.
                r.menu(QStringLiteral("posterFont"), QString(), fonts,
                    [m] { return int(allCases<HeadlineFont>().indexOf(m->currentStyle().headlineFont())); },
                    [m](int i) { m->applyFontToAllScreens(allCases<HeadlineFont>().at(i)); });
                r.note(tr("One face for every screen in this project. A set that mixes typefaces reads as a mistake "
                          "rather than a decision, so changing it here changes it everywhere."),
                    BrandPalette::textSecondary);
            }},
        {tr("Background"), QStringLiteral("square.fill"), Job::marketingLook, {}, {},
            [m](InspectorRows &r) {
                auto primary = [](T &s) -> std::optional<QString> & { return s.backgroundPrimaryHex; };
                r.colour(QStringLiteral("posterTop"), tr("Top"), primary,
                    [](const T &s) { return hexOr(s.backgroundPrimaryHex, defaultBackground()); });
                r.colour(QStringLiteral("posterBottom"), tr("Bottom"),
                    [](T &s) -> std::optional<QString> & { return s.backgroundSecondaryHex; },
                    [](const T &s) {
                        // The display colour is chosen in order: the bottom colour if one is
                        // stored, otherwise the top colour, otherwise the default background, the
                        // last two at 60 % opacity. Nothing is stored by showing it.
                        if (s.backgroundSecondaryHex)
                            return hexOr(s.backgroundSecondaryHex, Qt::black);
                        QColor c = hexOr(s.backgroundPrimaryHex, defaultBackground());
                        c.setAlphaF(0.6f);
                        return c;
                    });
                editorpanels::directionMenu(r, m, QStringLiteral("posterDirection"));
                auto *icon = new PlainTextButton(tr("Take the colours from my icon again"), TextStyle::caption,
                    BrandPalette::brandViolet, std::nullopt, r.host());
                icon->setObjectName(QStringLiteral("coloursFromIcon"));
                icon->setSymbol(QStringLiteral("eyedropper.halffull"));
                // The button is its own context object, so the connection ends with it; this
                // function has no `this` to use instead.
                QObject::connect(icon, &QAbstractButton::clicked, icon, [m] { m->takeColoursFromIcon(); });
                r.add(icon);
            }},
        {tr("Margins"), QStringLiteral("square.dashed"), std::nullopt, {}, {},
            [](InspectorRows &r) {
                // The four margins share one slider form and differ only in name, label and
                // accessors, so a change to the range or the caption below applies to all of them.
                const QList<std::tuple<QString, QString, std::function<double(const T &)>, std::function<void(T &, double)>>>
                    margins {
                        {QStringLiteral("padTop"), tr("Top"), [](const T &s) { return s.padTop(); },
                            [](T &s, double v) { s.setPadTop(v); }},
                        {QStringLiteral("padBottom"), tr("Bottom"), [](const T &s) { return s.padBottom(); },
                            [](T &s, double v) { s.setPadBottom(v); }},
                        {QStringLiteral("padLeading"), tr("Left"), [](const T &s) { return s.padLeading(); },
                            [](T &s, double v) { s.setPadLeading(v); }},
                        {QStringLiteral("padTrailing"), tr("Right"), [](const T &s) { return s.padTrailing(); },
                            [](T &s, double v) { s.setPadTrailing(v); }},
                    };
                for (const auto &[name, label, read, write] : margins) {
                    // A copy for the caption closure, for the same reason as in the number pairs:
                    // `label` is a structured binding and belongs to a list that is gone by then.
                    const QString l = label;
                    r.slider({name,
                        [l](double v) {
                            // Margins are stored as fractions and shown as percentages: 0.05 on
                            // the first slider reads "Top — 5% of the edge". The upper limit of
                            // 0.2 is 20 %.
                            return l + QStringLiteral(" — ") + QString::number(ScreenPreview::rounded(v * 100))
                                + tr("% of the edge");
                        },
                        0, 0.2, 0.005, read, write});
                }
            }},
    };
    for (const Group &g : groups) {
        const QString title = g.title;
        // Spaces are removed from a copy of the title, as remove() edits in place: "Logo and name"
        // gives "group_Logoandname". The untouched title is what openGroups and toggleGroup work
        // with, so both have to receive the same string.
        auto *card = foldingCard(QStringLiteral("group_") + QString(title).remove(u' '), g.symbol, title,
            [m, title] { return m->openGroups().contains(title); }, [m, title] { m->toggleGroup(title); }, g.job,
            g.switchRead, g.switchWrite, [this, g] {
                // The closure holds its own copy of the group, so it can still build the body
                // after `groups` is gone. The body's rows are registered in the same m_syncs as
                // the rest of the panel, which keeps them following the model.
                auto *body = new QWidget(m_inspector);
                auto *bodyColumn = new QVBoxLayout(body);
                bodyColumn->setContentsMargins(12, 0, 12, 12);
                bodyColumn->setSpacing(10);
                InspectorRows rows(m_model, bodyColumn, body, &m_syncs);
                g.fill(rows);
                return body;
            });
        column->addWidget(card);
    }
    return panel;
}
