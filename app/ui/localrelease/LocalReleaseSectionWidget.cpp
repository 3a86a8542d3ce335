/*
 * Draws the folder and release cards from the model and passes clicks back to it. The page is
 * never patched: a change signal starts a zero timer, and its timeout builds both cards anew,
 * carrying over keyboard focus and scroll position. What the cards show is therefore read from the
 * model at each drawing, and controls only call the model and wait for its next signal. Showing
 * and hiding the widget is reported to the model, and a slower timer redraws the page while a
 * visible source has waiting notes.
 */
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"

#include "app/model/LocalReleaseSource.h"
#include "app/ui/git/GitHubBusyNotice.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandStyle.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/FocusGuard.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/localrelease/LocalReleaseSheets.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "app/ui/localrelease/LocalReleaseStoreBlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One line that loses its middle when narrow, so a long path keeps its start and its folder name.
class MiddleCutLabel : public QLabel
{
public:
    MiddleCutLabel(QString text, QWidget *parent)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        // The text's own width is ignored, so a long path neither widens the page nor stops the
        // label from shrinking.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The tooltip keeps the whole path readable when the line is cut.
        setToolTip(m_full);
        setText(m_full);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from the full text, not from what is shown, so that widening the label brings the
        // missing part back.
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, width());
        // Setting a text asks for a new layout, so an unchanged one is left alone during a resize.
        if (shown != text())
            setText(shown);
    }

private:
    // The uncut text; the label's own text may be a shortened form of it.
    QString m_full;
};

} // namespace

LocalReleaseSectionWidget::LocalReleaseSectionWidget(LocalReleaseSection *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The widget becomes the model's owner, and Qt deletes the model along with it. The caller
    // must not delete it too.
    model->setParent(this);
    LocalReleaseSheets::attach(this, model);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Drawn again once the control that made the change is done with its event (a picker moves
    // the keyboard to the segment it chose), and once for a burst of changes.
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(0);
    connect(&m_redraw, &QTimer::timeout, this, &LocalReleaseSectionWidget::rebuild);
    // Starting a timer that is already running only restarts it, so several signals in one turn of
    // the event loop end in one rebuild.
    connect(model, &LocalReleaseSection::changed, &m_redraw, qOverload<>(&QTimer::start));
    connect(model, &LocalReleaseSection::folderChoiceRequested, this, &LocalReleaseSectionWidget::openFolderPanel);
    // The waiting notes count minutes; nothing else changes while a run waits.
    m_minuteTimer.setInterval(30'000);
    connect(&m_minuteTimer, &QTimer::timeout, this, &LocalReleaseSectionWidget::rebuild);
    // The first page is drawn directly, as no signal has come yet.
    rebuild();
}

void LocalReleaseSectionWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->appear();
}

void LocalReleaseSectionWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden page need not count minutes. Only rebuild() starts this timer again.
    m_minuteTimer.stop();
    if (m_model)
        m_model->disappear();
}

// Opens the folder picker for one platform and hands the chosen folder to the model. The answer
// comes through a callback, which may run long after this method has returned.
void LocalReleaseSectionWidget::openFolderPanel(
    ReleasePlatform platform, const QString &message, const std::optional<QString> &folder)
{
    FilePicker::Request request;
    request.mode = FilePicker::Mode::folders;
    request.title = message;
    request.directory = folder.value_or(QString());
    request.acceptLabel = tr("Choose");
    // Guards the callback: the model may be gone by the time a folder is chosen.
    QPointer<LocalReleaseSection> model(m_model);
    FilePicker::pick(this, request, [model, platform](const QList<QUrl> &urls) {
        // An empty list means that no folder was chosen, and the model is left as it is.
        if (!model || urls.isEmpty())
            return;
        // The task is tied to the model's lifetime. Nothing is left to do here when it ends, hence
        // the empty function.
        QCoro::connect(model->useFolder(urls.first().toLocalFile(), platform), model.data(), [] {});
    });
}

// Replaces the whole page. Focus and scroll position have to be read before the old page is
// hidden, and put back only once the new one stands in the layout.
void LocalReleaseSectionWidget::rebuild()
{
    // This drawing already covers a redraw that is still pending, for instance when the minute
    // timer called first.
    m_redraw.stop();
    if (!m_model)
        return;
    // The page is drawn again from the model: the control that had the keyboard gets it back on
    // the new page, and the scroll position stays where the user left it.
    // Cleared before the old page hides, so focus does not wander (and scroll) to the next control.
    const FocusPlace focus = m_content && m_content->isAncestorOf(QApplication::focusWidget())
        ? FocusPlace::takeFrom(m_content)
        : FocusPlace();
    // The nearest scroll area around the widget, if there is one. A guarded pointer, because the
    // bar is used again in a later turn of the event loop.
    QPointer<QScrollBar> bar;
    for (QWidget *up = parentWidget(); up && !bar; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            bar = area->verticalScrollBar();
    }
    const int scrolledTo = bar ? bar->value() : 0;
    if (m_content) {
        // Hidden at once so that the two pages never show together, but deleted later: one of its
        // controls may still be handling the event that led here.
        m_content->hide();
        m_content->deleteLater();
    }
    // Has to be set before the cards are built, since both take it as their parent.
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(foldersCard());
    stack->addWidget(releaseCard());
    stack->addStretch();
    m_column->addWidget(m_content);
    // A child created under a parent that is already visible starts hidden. It is shown before the
    // focus is restored into it.
    if (isVisible())
        m_content->show();

    focus.restoreIn(m_content);
    if (bar) {
        // The new page is laid out on the next turn of the event loop; the position is put back after.
        bar->setValue(scrolledTo);
        // A scroll bar limits a value to its current range. If the new page's range still ends at
        // 300, a position of 800 becomes 300 above, and this second call brings it back to 800.
        QTimer::singleShot(0, bar, [bar, scrolledTo] {
            if (bar)
                bar->setValue(scrolledTo);
        });
    }

    // One source with waiting notes is enough to keep the minute timer going.
    bool waiting = false;
    for (const auto &source : m_model->sources())
        waiting = waiting || LocalReleaseSection::showsWaitingNotes(*source);
    // A running timer is not started again: that would reset its 30 seconds, and redraws coming
    // more often than that would keep it from ever firing.
    if (waiting && isVisible() && !m_minuteTimer.isActive())
        m_minuteTimer.start();
    else if (!waiting)
        m_minuteTimer.stop();
}

// Builds one row per platform with its folder line, then the problem with the last choice and the
// card of a pending publish, if the model has them.
QWidget *LocalReleaseSectionWidget::foldersCard()
{
    LocalReleaseSection *model = m_model;
    auto *card = localrelease::card(16, 16, m_content);
    card->setObjectName(QStringLiteral("codeFolders"));
    card->addWidget(new CardHeader(LocalReleaseSection::tr("Code folders"), QStringLiteral("folder"), false, card));
    for (const ReleasePlatform platform : model->platforms()) {
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *symbol = new SymbolIcon(localrelease::storeSymbol(platform), BrandPalette::brandViolet, 16, row);
        symbol->setFixedWidth(22);
        layout->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(3);
        texts->addWidget(KitLabels::make(LocalReleaseSection::storeName(platform), TextStyle::callout,
            BrandPalette::textPrimary, QFont::DemiBold, row));
        // Null when the platform has no folder yet. That decides the colour of the line, and
        // whether the row gets the actions menu or the button to choose a folder.
        const auto source = model->source(platform);
        auto *line = new MiddleCutLabel(model->folderLine(platform), row);
        KitLabels::setUp(line, TextStyle::caption, source ? BrandPalette::textSecondary : BrandPalette::textTertiary);
        line->setObjectName(QStringLiteral("folderLine"));
        texts->addWidget(line);
        layout->addLayout(texts, 1);
        // Lines stay together at the top when the button beside them is taller (aligned, not
        // stretched: a stretch would let the row take any spare height of the page).
        layout->setAlignment(texts, Qt::AlignTop);
        if (source) {
            auto *more = new IconButton(QStringLiteral("ellipsis.circle"), LocalReleaseSection::tr("Folder actions"), 24, 16, row);
            // A child of its button, so the menu goes away with the old page.
            auto *menu = new QMenu(more);
            // The model is the context of the action, so the call is dropped if the model no
            // longer exists.
            menu->addAction(LocalReleaseSection::tr("Choose another folder"), model,
                [model, platform] { model->beginChoosingFolder(platform); });
            QAction *stop = menu->addAction(LocalReleaseSection::tr("Stop releasing from this folder"), model,
                [model, platform] { model->stopReleasing(platform); });
            stop->setObjectName(QStringLiteral("stopReleasing"));
            BrandStyle::setDestructive(stop);
            // Opens under the button's lower left corner. popup() returns at once, unlike exec(),
            // so no nested event loop runs inside the click.
            connect(more, &QAbstractButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
            // No change of folder is offered while the model is at work for this platform.
            more->setEnabled(!model->isBusy(platform));
            layout->addWidget(more, 0, Qt::AlignTop);
        } else {
            auto *choose = new BrandSecondaryButton(LocalReleaseSection::tr("Choose folder"), false, row);
            choose->setObjectName(QStringLiteral("chooseFolder"));
            connect(choose, &QPushButton::clicked, model, [model, platform] { model->beginChoosingFolder(platform); });
            layout->addWidget(choose, 0, Qt::AlignTop);
        }
        card->addWidget(row);
    }
    if (const auto problem = model->chooseProblem()) {
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("chooseProblem"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 14, row), 0, Qt::AlignTop);
        layout->addWidget(KitLabels::wrapping(*problem, TextStyle::caption, BrandPalette::systemOrange, std::nullopt, row), 1);
        card->addWidget(row);
    }
    if (const auto pending = model->pendingPublish())
        card->addWidget(localrelease::publishCard(model, *pending, card));
    return card;
}

// Builds the release card from top to bottom: explanation, GitHub notice, the question about the
// git login, a block per platform, the setup check, a problem and the summary.
QWidget *LocalReleaseSectionWidget::releaseCard()
{
    LocalReleaseSection *model = m_model;
    auto *card = localrelease::card(16, 16, m_content);
    card->setObjectName(QStringLiteral("releaseCard"));
    card->addWidget(new CardHeader(LocalReleaseSection::tr("Release to"), QStringLiteral("paperplane.fill"), true, card));
    card->addWidget(KitLabels::wrapping(model->releaseExplanation(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card));
    card->addWidget(new GitHubBusyNotice(model->githubNotice(), card));

    // Asked inside the card instead of in a dialog. The question is drawn for as long as the model
    // says it is open, so an answer goes to the model and the box disappears with a later redraw.
    if (model->askingGitLogin()) {
        auto *question = localrelease::card(12, 12, card);
        question->addWidget(KitLabels::make(LocalReleaseSection::gitLoginQuestionTitle(), TextStyle::callout,
            BrandPalette::textPrimary, QFont::DemiBold, question));
        question->addWidget(KitLabels::wrapping(LocalReleaseSection::gitLoginQuestionMessage(), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, question));
        // Made without a parent; adding it to the question's layout below gives it an owner.
        auto *buttons = new QHBoxLayout();
        auto *notNow = new BrandSecondaryButton(LocalReleaseSection::tr("Not Now"), false, question);
        auto *use = new BrandSecondaryButton(LocalReleaseSection::tr("Use It"), true, question);
        connect(notNow, &QPushButton::clicked, model, [model] { model->answerGitLogin(false); });
        connect(use, &QPushButton::clicked, model, [model] { model->answerGitLogin(true); });
        buttons->addStretch();
        buttons->addWidget(notNow);
        buttons->addWidget(use);
        question->contentLayout()->addLayout(buttons);
        card->addWidget(question);
    }

    // The same order as the rows of the folders card, since both go through the model's platforms.
    for (const ReleasePlatform platform : model->platforms())
        card->addWidget(localrelease::storeBlock(model, platform, card));

    auto *checkRow = new QWidget(card);
    auto *checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkLayout->setSpacing(12);
    // Label, spinner and enabled state all come from the model, so a running check still shows
    // after a redraw.
    auto *check = new BrandSecondaryButton(
        model->checking() ? LocalReleaseSection::tr("Checking…") : LocalReleaseSection::tr("Check setup"), false, checkRow);
    check->setObjectName(QStringLiteral("checkSetup"));
    if (model->checking())
        check->setSpinner(true);
    else
        check->setSymbol(QStringLiteral("checklist"));
    check->setEnabled(model->canCheckSetup());
    connect(check, &QPushButton::clicked, model, [model] { model->checkSetup(); });
    checkLayout->addWidget(check);
    checkLayout->addStretch();
    card->addWidget(checkRow);

    // The failure is dereferenced without a test of its own: showsProblemInCard() may only be true
    // while the model holds one.
    if (model->showsProblemInCard())
        card->addWidget(localrelease::problemBox(model, *model->failure(), card));

    // Always present as the last line; a warning changes only its colour.
    auto *summary = KitLabels::wrapping(model->setupSummary(), TextStyle::caption,
        model->setupSummaryWarns() ? BrandPalette::systemOrange : BrandPalette::textTertiary, std::nullopt, card);
    summary->setObjectName(QStringLiteral("setupSummary"));
    summary->setAlignment(Qt::AlignHCenter);
    card->addWidget(summary);
    return card;
}
