/*
 * Draws the two image slots of the header and search results section and turns clicks, drops and
 * typing into calls on the model. State flows one way: the model emits changed, each card widget
 * and the section then run their own sync, and sync reads everything afresh from the model. User
 * actions go straight to the model or its card and come back through that signal, so the widgets
 * keep no copy of the outcome. The preview alone caches something, the decoded image file, which
 * its reload refreshes before paintEvent uses it. Questions raised by the model are shown as
 * alerts and answered back to it.
 */
#include "app/ui/screenshots/CreativeAssetSectionWidget.h"

#include "app/compose/SymbolCatalog.h"
#include "app/core/FileDates.h"
#include "app/design/CreativeArt.h"
#include "app/publish/ImageFiles.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/WorkButton.h"
#include "app/ui/screenshots/CreativeAssetSection.h"
#include "app/ui/kit/MediaParts.h"

#include <QBoxLayout>
#include <QCoroTask>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {

// The preview of a slot: the image file, the drawn art with its line, or the dashed drop area.
class CreativePreview : public QWidget
{
public:
    // Section and card are borrowed, not owned: the preview asks the card for its source at each
    // paint and the section for the art, so both must outlive it.
    CreativePreview(CreativeAssetSection *section, CreativeAssetCard *card, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_section(section)
        , m_card(card)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Keeps the drop area tall enough to hit when the layout gives the preview little width.
        setMinimumHeight(60);
    }

    // Lets the layout ask heightForWidth, so the preview keeps the shape of its placement while
    // the card grows and shrinks.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The ratio is width over height: with a ratio of 2, a width of 320 gives a height of 160.
        return int(std::lround(width / CreativeAssetCard::aspectRatio(m_card->placement())));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

    // Brings the cached image in line with the card's source and asks for a repaint. It runs from
    // the card widget's sync; paintEvent never reads the disk, so a new file shows up only after
    // this has run.
    void reload()
    {
        const auto source = m_card->source();
        if (source && source->source.kind == CreativeAssetStore::Source::Kind::file) {
            const QString path = source->source.value;
            // The date is part of the cache key because a file can be replaced under the same
            // path, where the path alone would keep the old picture on screen.
            const auto stamp = fileModificationDate(path);
            // A rewritten file is read again; the same file is kept.
            if (path != m_path || stamp != m_stamp) {
                m_path = path;
                m_stamp = stamp;
                const QImage image = ImageFiles::read(path);
                // Kept at 960 pixels wide so that repaints don't scale the full picture each time;
                // a narrower image is enlarged to that width. An unreadable file leaves a null
                // image, which paintEvent shows as a plain fill. Path and date are stored even
                // then, so the failed read isn't repeated until the file changes.
                m_image = image.isNull() ? QImage() : image.scaledToWidth(960, Qt::SmoothTransformation);
            }
        } else {
            // Forgetting the path makes a later return to the same file read it again, since the
            // image is dropped here too.
            m_path.clear();
            m_image = QImage();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel on each side keeps the one-pixel outline inside the widget and centred on
        // whole pixels; without it the line would be cut at the edge and blurred.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        const auto source = m_card->source();
        if (!source) {
            QPen pen(BrandPalette::withOpacity(Qt::white, 0.25), 1);
            // Dash lengths count in pen widths, so with this pen of width 1 they are 5 pixels
            // drawn and 4 left open.
            pen.setDashPattern({5, 4});
            painter.setPen(pen);
            painter.drawPath(clip);
            // The symbol spans from 26 pixels above the centre to 2 below it; the hint starts 8
            // below, which leaves 6 pixels between them.
            SymbolCatalog::paint(painter, u"photo.badge.plus",
                QRectF(box.center().x() - 14, box.center().y() - 26, 28, 28), BrandPalette::textTertiary);
            painter.setPen(BrandPalette::textSecondary);
            painter.setFont(TextStyles::font(TextStyle::caption));
            painter.drawText(box.adjusted(8, box.height() / 2 + 8, -8, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                CreativeAssetSectionWidget::tr("Drop an image here, or choose one."));
            // What follows dereferences the source, so the empty slot has to end here.
            return;
        }
        // Rounds the corners of whatever is drawn next, and also cuts off the parts of an image
        // that reach beyond the box.
        painter.setClipPath(clip);
        // A picture taken over from elsewhere is dimmed, which sets it apart from one the slot has
        // itself.
        painter.setOpacity(source->inherited ? 0.6 : 1.0);
        if (source->source.kind == CreativeAssetStore::Source::Kind::file && !m_image.isNull()) {
            // Fills the box and crops the excess evenly. A 960×960 image in a 320×160 box is
            // fitted to 320×320 and drawn 80 pixels above the box's top, so 80 pixels are lost at
            // the top and 80 at the bottom.
            const QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                                  fitted.width(), fitted.height()),
                m_image);
        } else if (source->source.kind == CreativeAssetStore::Source::Kind::drawn && m_section->art()) {
            // The art is painted from the origin for the size of the box, so the origin moves to
            // the box's corner first.
            painter.translate(box.topLeft());
            CreativeArt::paint(painter, box.size(), m_card->placement(), *m_section->art(), source->source.value);
        } else {
            // Reached when the file gave no image or when the section has no art to draw with: the
            // slot has a source but nothing to show for it.
            painter.fillPath(clip, BrandPalette::withOpacity(Qt::white, 0.08));
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only an empty slot acts as a button. Once there is a source, a click on the picture does
        // nothing and replacing goes through the choose button or a drop.
        if (!m_card->source() && event->button() == Qt::LeftButton && onEmptyClick)
            onEmptyClick();
    }

public:
    // Set by the card widget to open its file picker; left unset, clicks on the empty slot are
    // ignored.
    std::function<void()> onEmptyClick;

private:
    CreativeAssetSection *m_section;
    CreativeAssetCard *m_card;
    QString m_path;
    // Empty when no date was obtained, which also counts as a change against an earlier date.
    std::optional<QDateTime> m_stamp;
    QImage m_image;
};

// One slot on screen: a title row with the choose and remove buttons, the preview, and below it
// the line field and notes that come and go with the card's state. The constructor builds every
// part but leaves the changing texts empty, so sync has to run once before the card is shown and
// again after each change of the model.
class CreativeAssetCardWidget : public DropWell
{
public:
    CreativeAssetCardWidget(CreativeAssetSection *section, CreativeAssetCard *card, QWidget *parent = nullptr)
        : DropWell(parent)
        , m_card(card)
    {
        // Names the widget after its placement, which tells the two cards apart when looking up
        // children, as their inner widgets share the same object names.
        setObjectName(rawValue(card->placement()));
        // The section's resizeEvent relies on this same 300 to decide when two cards fit next to
        // each other.
        setMinimumWidth(300);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *title = new QHBoxLayout;
        title->setContentsMargins(12, 10, 12, 10);
        title->setSpacing(8);
        QWidget *well = MediaParts::symbolWell(CreativeAssetCard::symbol(card->placement()), this);
        title->addWidget(well);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(KitLabels::make(
            CreativeAssetCard::title(card->placement()), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold));
        names->addWidget(
            KitLabels::make(CreativeAssetCard::subtitle(card->placement()), TextStyle::caption, BrandPalette::textSecondary));
        title->addLayout(names, 1);
        m_choose = new BrandSecondaryButton(QString(), false, this);
        m_choose->setObjectName(QStringLiteral("choose"));
        title->addWidget(m_choose);
        m_remove = new IconButton(QStringLiteral("trash"), tr("Remove"), 26, 15, this);
        m_remove->setObjectName(QStringLiteral("remove"));
        m_remove->setColor(BrandPalette::systemRed);
        title->addWidget(m_remove);
        v->addLayout(title);
        v->addWidget(MediaParts::divider(this));

        auto *body = new QVBoxLayout;
        body->setContentsMargins(12, 12, 12, 12);
        body->setSpacing(8);
        m_preview = new CreativePreview(section, card, this);
        body->addWidget(m_preview);
        // Label and field sit in one box so that sync can hide them together for sources without a
        // drawn line.
        m_lineBox = new QWidget(this);
        auto *lineColumn = new QVBoxLayout(m_lineBox);
        lineColumn->setContentsMargins(0, 0, 0, 0);
        lineColumn->setSpacing(4);
        lineColumn->addWidget(
            KitLabels::make(tr("Text on this image"), TextStyle::caption, BrandPalette::textSecondary, QFont::Bold));
        m_line = new BrandInputField(QString(), {}, m_lineBox);
        m_line->setObjectName(QStringLiteral("line"));
        lineColumn->addWidget(m_line);
        body->addWidget(m_lineBox);
        m_inherited = new SymbolLabel(
            QStringLiteral("arrow.turn.down.right"), QString(), TextStyle::caption, BrandPalette::textSecondary);
        m_inherited->setObjectName(QStringLiteral("inheritedNote"));
        body->addWidget(m_inherited);
        m_crop = new SymbolLabel(QStringLiteral("crop"), QString(), TextStyle::caption, BrandPalette::textSecondary);
        m_crop->setObjectName(QStringLiteral("cropNote"));
        body->addWidget(m_crop);
        m_both = new PlainTextButton(tr("Use this image for both header and search results"), TextStyle::caption,
            BrandPalette::brandViolet);
        m_both->setObjectName(QStringLiteral("useForBoth"));
        m_both->setSymbol(QStringLiteral("square.on.square"));
        body->addWidget(m_both, 0, Qt::AlignLeft);
        m_error = new SymbolLabel(
            QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::caption, BrandPalette::systemOrange);
        m_error->setObjectName(QStringLiteral("cardError"));
        body->addWidget(m_error);
        v->addLayout(body);
        // Cards side by side share the row's height; the room left over stays under the content.
        v->addStretch(1);

        // The picker hands over a list, of which the first file is used; an empty list starts
        // nothing. The continuation is empty because progress and failure are read from the card
        // in sync, through importing and lastError.
        m_importer = new ImageImporter(this, false, [this](const QList<QUrl> &urls) {
            if (!urls.isEmpty())
                QCoro::connect(m_card->importImage(urls.first().toLocalFile()), m_card, [] {});
        });
        // The empty preview and the choose button open the same picker, so both end in the same
        // import.
        m_preview->onEmptyClick = [this] { m_importer->request(); };
        connect(m_choose, &QPushButton::clicked, this, [this] { m_importer->request(); });
        // The card itself is the receiver here and in the next two connections: this widget
        // changes nothing on its own and waits for the model's signal to call sync.
        connect(m_remove, &QAbstractButton::clicked, card, &CreativeAssetCard::remove);
        connect(m_both, &QAbstractButton::clicked, card, &CreativeAssetCard::useForBoth);
        connect(m_line, &BrandInputField::textEdited, card, &CreativeAssetCard::setLine);
        // A drop takes the same path as the picker: first file only, with the outcome read back
        // from the card.
        connect(this, &DropWell::dropped, this, [this](const QList<QUrl> &urls) {
            if (!urls.isEmpty())
                QCoro::connect(m_card->importImage(urls.first().toLocalFile()), m_card, [] {});
        });
    }

    // Rewrites all changing parts from the card, whatever it was that changed. It is called for
    // every change of the section, also one that concerns the other card, so it must stay cheap
    // and free of side effects on the model.
    void sync()
    {
        const auto source = m_card->source();
        m_choose->setText(m_card->chooseTitle());
        // While an import runs the button is off and shows a spinner, so a second file can't be
        // chosen with it.
        m_choose->setEnabled(!m_card->importing());
        m_choose->setSpinner(m_card->importing());
        m_remove->setVisible(m_card->showsRemove());
        // Must run on each sync: it is what notices a new source or a rewritten file and repaints.
        m_preview->reload();
        const bool drawn = source && source->source.kind == CreativeAssetStore::Source::Kind::drawn;
        m_lineBox->setVisible(drawn);
        if (drawn) {
            // The field holds only the slot's own line. An inherited line appears as the
            // placeholder, visible while the field is empty, so it isn't mistaken for text typed
            // here and goes out of sight once the user types.
            m_line->setText(m_card->ownLine().value_or(QString()));
            m_line->lineEdit()->setPlaceholderText(source->inherited ? source->source.value : QString());
        }
        // This note uses an empty string for "nothing to say", while the crop note and the error
        // use an empty optional; each hides its label in that case.
        const QString inherited = m_card->inheritedNote();
        m_inherited->setVisible(!inherited.isEmpty());
        m_inherited->setText(inherited);
        const auto crop = m_card->cropNote();
        m_crop->setVisible(crop.has_value());
        m_crop->setText(crop.value_or(QString()));
        m_both->setVisible(m_card->showsUseForBoth());
        m_error->setVisible(m_card->lastError().has_value());
        m_error->setText(m_card->lastError().value_or(QString()));
    }

private:
    CreativeAssetCard *m_card;
    BrandSecondaryButton *m_choose;
    IconButton *m_remove;
    CreativePreview *m_preview;
    QWidget *m_lineBox;
    BrandInputField *m_line;
    SymbolLabel *m_inherited;
    SymbolLabel *m_crop;
    PlainTextButton *m_both;
    SymbolLabel *m_error;
    ImageImporter *m_importer;
};

} // namespace

// Builds the fold, the button row and the cards, connects them to the model, and ends with the
// first sync. The model is borrowed and must outlive the widget.
CreativeAssetSectionWidget::CreativeAssetSectionWidget(CreativeAssetSection *model, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("creativeAssets"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    // The helper builds title, caption and body into the given layout; what is added below goes
    // into the body, so folding hides it all at once.
    const MediaParts::FoldableSection section = MediaParts::foldableSection(this, v,
        QStringLiteral("rectangle.fill.on.rectangle.fill"), tr("Header and Search Results"), CreativeAssetSection::intro());
    m_title = section.title;
    m_title->setObjectName(QStringLiteral("creativeTitle"));
    m_caption = section.caption;
    m_body = section.body;
    QVBoxLayout *body = section.bodyLayout;
    auto *ai = new QHBoxLayout;
    ai->setSpacing(8);
    m_generate = new FillWithAIButton({}, m_body);
    m_generate->setObjectName(QStringLiteral("generate"));
    CapsuleLayout::byCapsule(m_generate);
    // The section paints nothing of its own: it reaches into what holds it for the button's glow.
    CapsuleLayout::holdsGlows(this);
    ai->addWidget(m_generate);
    m_apply = new BrandSecondaryButton(tr("Apply to all languages"), false, m_body);
    m_apply->setObjectName(QStringLiteral("applyToAll"));
    m_apply->setToolTip(tr("Makes the same images for every other language, with the same lines in each language."));
    ai->addWidget(m_apply);
    m_applyCaption = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary);
    m_applyCaption->setObjectName(QStringLiteral("applyCaption"));
    m_applyCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ai->addWidget(m_applyCaption, 1, Qt::AlignVCenter);
    // Takes up the spare width when the caption, which otherwise stretches, is hidden because the
    // apply button is shown.
    ai->addStretch(0);
    body->addLayout(ai);
    m_error = new SymbolLabel(
        QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::caption, BrandPalette::systemOrange);
    m_error->setObjectName(QStringLiteral("makeError"));
    body->addWidget(m_error);
    m_cards = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cards->setSpacing(12);
    for (const CreativePlacement placement : {CreativePlacement::header, CreativePlacement::searchResults}) {
        auto *card = new CreativeAssetCardWidget(m_model, m_model->card(placement), m_body);
        m_cards->addWidget(card, 1);
        // The card is the context of the connection, so the connection ends with the card and the
        // lambda can't run on a deleted one.
        connect(m_model, &CreativeAssetSection::changed, card, [card] { card->sync(); });
        // The card's constructor leaves its texts empty; this fills them without waiting for the
        // first change.
        card->sync();
    }
    body->addLayout(m_cards);

    connect(m_generate, &QPushButton::clicked, m_model, &CreativeAssetSection::generate);
    // A click counts only in the idle phase. The button isn't disabled by its own phase in sync,
    // so this check is what stops a second start while applying runs or its result is still
    // displayed.
    connect(m_apply, &QPushButton::clicked, m_model, [this] {
        if (m_model->applyPhase() == WorkPhase::idle)
            m_model->applyToAllLanguages();
    });
    connect(m_title, &FoldableTitle::collapsedChanged, m_model, &CreativeAssetSection::setCollapsed);
    connect(m_model, &CreativeAssetSection::changed, this, &CreativeAssetSectionWidget::sync);
    // The model asks by signal and waits for answerReplace or answerApplyAll; it is the alerts
    // below that give the answer.
    connect(m_model, &CreativeAssetSection::replaceQuestionRequested, this, &CreativeAssetSectionWidget::askReplace);
    connect(m_model, &CreativeAssetSection::applyAllQuestionRequested, this, &CreativeAssetSectionWidget::askApplyAll);
    sync();
}

// The limit is twice a card's minimum width of 300 plus the spacing of 12 between them: at 612 the
// cards stand side by side, at 611 they stack. These numbers repeat those in the constructors and
// have to change together with them.
void CreativeAssetSectionWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Side by side while both cards get their minimum width, else one above the other.
    m_cards->setDirection(event->size().width() >= 2 * 300 + 12 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Refreshes the frame around the cards: visibility, fold, captions, buttons and error. The cards
// have their own connection to the same signal and aren't touched here.
void CreativeAssetSectionWidget::sync()
{
    setVisible(m_model->isVisible());
    const bool collapsed = m_model->isCollapsed();
    m_title->setCollapsed(collapsed);
    m_caption->setText(m_model->caption());
    m_body->setVisible(!collapsed);

    FillWithAIButton::State state;
    state.title = tr("Generate with AI");
    state.isRunning = m_model->makePhase() == WorkPhase::working;
    state.isDone = m_model->makePhase() == WorkPhase::done;
    state.disabledReason = m_model->generateDisabledReason();
    state.help = m_model->generateHelp();
    m_generate->setState(state);
    // Generating and applying exclude each other: this button is off while applying works, and the
    // apply button is off while generating works.
    m_generate->setEnabled(FillWithAIButton::enabled(state) && m_model->applyPhase() != WorkPhase::working);

    const bool apply = m_model->showsApplyToAll();
    m_apply->setVisible(apply);
    WorkLabel {tr("Apply to all languages"), QStringLiteral("globe"), tr("Applying…"), tr("Applied to all languages")}
        .show(m_apply, m_model->applyPhase());
    m_apply->setEnabled(m_model->makePhase() != WorkPhase::working);
    // The caption stands in for the apply button: exactly one of the two is shown.
    m_applyCaption->setVisible(!apply);
    m_applyCaption->setText(m_model->applyCaption());
    m_error->setVisible(m_model->makeError().has_value());
    m_error->setText(m_model->makeError().value_or(QString()));
}

// Puts the model's question about replacing images to the user. The flag is checked first, so a
// request whose question is no longer open shows no alert.
void CreativeAssetSectionWidget::askReplace()
{
    if (!m_model->confirmingReplace())
        return;
    // The answer comes through a callback, by which time the widget may be gone; the guarded
    // pointer then turns the callback into nothing.
    QPointer<CreativeAssetSectionWidget> self(this);
    AlertPresenter::present(this,
        {CreativeAssetSection::replaceTitle(), m_model->replaceMessage(),
            {{tr("Replace them"), Alert::Button::Role::primary}, {tr("Cancel"), Alert::Button::Role::cancel}}},
        [self](int button) {
            // Buttons are numbered in the order listed above: 0 is the replace button, and any
            // other value answers no. Reordering the list would turn the answer around.
            if (self)
                self->m_model->answerReplace(button == 0);
        });
}

// Works like askReplace, with its own flag and answer, for the question about applying to all
// languages. Here too the first button means yes.
void CreativeAssetSectionWidget::askApplyAll()
{
    if (!m_model->confirmingApplyAll())
        return;
    QPointer<CreativeAssetSectionWidget> self(this);
    AlertPresenter::present(this,
        {CreativeAssetSection::applyAllTitle(), CreativeAssetSection::applyAllMessage(),
            {{tr("Replace them"), Alert::Button::Role::primary}, {tr("Cancel"), Alert::Button::Role::cancel}}},
        [self](int button) {
            if (self)
                self->m_model->answerApplyAll(button == 0);
        });
}
