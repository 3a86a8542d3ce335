/*
 * Draws the releasing pane and keeps up to three sheets over its window in line with the GitPane
 * model. The buttons and close actions built here only call the model. Its changed signal then
 * leads back to sync, which compares the model's state with the sheets now open and presents,
 * rebuilds or dismisses them. Sheets need the pane to be visible in its window, so a sync that
 * comes too early is put off until showEvent. The computer-login question takes a separate path,
 * from its own signal to an alert and back to the model.
 */
#include "app/ui/git/GitPaneWidget.h"

#include "app/ui/git/GitWidgets.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The set-up sheet's frame: the app background behind everything.
class SetupSheet : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        AppBackground::paint(painter, rect());
    }
};

} // namespace

// Takes the model over as a child, so it lives as long as this widget. The signals are connected
// before the first sync. A new widget isn't visible yet, so that sync only sets m_waitsForWindow,
// and the first showEvent does the real work.
GitPaneWidget::GitPaneWidget(GitPane *model, Hosted hosted, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted))
{
    setObjectName(QStringLiteral("gitPane"));
    m_model->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The section follows the store itself; it is made once so its own state survives.
    m_local = m_hosted.localReleaseSection ? m_hosted.localReleaseSection(m_model->localReleaseArgs()) : new QWidget();
    // A name the factory has set is kept; only a nameless section gets the default one.
    m_local->setObjectName(m_local->objectName().isEmpty() ? QStringLiteral("localReleaseSection") : m_local->objectName());
    layout->addWidget(m_local);
    connect(m_model, &GitPane::changed, this, &GitPaneWidget::sync);
    connect(m_model, &GitPane::computerLoginQuestionRequested, this, &GitPaneWidget::askComputerLogin);
    sync();
}

// Builds a new card for the model's present state and doesn't update it later. syncSetupSheet
// replaces the whole card when keyringDoubt comes or goes.
QWidget *GitPaneWidget::connectCard()
{
    auto *card = new GlassCard(16, 16);
    card->setObjectName(QStringLiteral("connectCard"));
    card->addWidget(new CardHeader(tr("Connect GitHub"), QStringLiteral("chevron.left.forwardslash.chevron.right")));
    card->addWidget(KitLabels::wrapping(
        tr("Releases build on GitHub Actions in your own repository. Connect the account that can push to it."),
        TextStyle::callout, BrandPalette::textSecondary));
    // No keyring yet: a token could not be kept, so the keyring is made first.
    if (m_model->keyringDoubt()) {
        card->addWidget(new SymbolLabel(QStringLiteral("lock.fill"), m_model->keyringMessage(), TextStyle::callout,
            BrandPalette::textPrimary, std::nullopt, card));
        auto *make = new BrandButton(m_model->keyringActionTitle(), BrandButtonStyle {false, false});
        make->setObjectName(QStringLiteral("keyringAction"));
        make->setFillsWidth(true);
        connect(make, &QPushButton::clicked, m_model, &GitPane::actOnKeyring);
        card->addWidget(make);
        // Returning here leaves out the Connect GitHub button, so connecting can't be started from
        // this card while the keyring is missing.
        return card;
    }
    auto *button = new BrandButton(tr("Connect GitHub"), BrandButtonStyle {false, false});
    button->setObjectName(QStringLiteral("connectGitHub"));
    button->setSymbol(QStringLiteral("chevron.left.forwardslash.chevron.right"));
    button->setFillsWidth(true);
    connect(button, &QPushButton::clicked, this, [this] { m_model->setShowingConnect(true); });
    card->addWidget(button);
    return card;
}

void GitPaneWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is cleared before sync runs, so later shows of the pane do nothing unless another
    // sync was put off in between.
    if (m_waitsForWindow) {
        m_waitsForWindow = false;
        sync();
    }
}

void GitPaneWidget::sync()
{
    // The sheets lie over the window the pane is in: a pane made with a request already set waits
    // until it is on show in its window, or its sheets would stand inside the pane beside its own
    // section.
    if (!isVisible()) {
        m_waitsForWindow = true;
        return;
    }
    // The set-up sheet comes first, because the connect sheet that belongs to it is presented
    // afterwards and has to lie above it.
    syncSetupSheet();
    // The close actions are handed to sheets that lie over the window, not inside the pane, so
    // they hold a guarded pointer and do nothing once the model is gone.
    QPointer<GitPane> model(m_model);
    // Both conditions count: when the set-up request ends, its connect sheet goes too, even if
    // showingConnect is still true.
    syncConnectSheet(m_connectOverSetup, m_model->setupRequest() && m_model->showingConnect(), [model] {
        if (model)
            model->setShowingConnect(false);
    });
    syncConnectSheet(m_connectOverPane, m_model->connectingFromRelease(), [model] {
        if (model)
            model->setConnectingFromRelease(false);
    });
}

void GitPaneWidget::askComputerLogin()
{
    // The question may have been settled before this slot runs, and then there is nothing to ask.
    if (!m_model->askingComputerLogin())
        return;
    Alert alert;
    alert.title = GitPane::computerLoginTitle();
    alert.message = GitPane::computerLoginMessage();
    alert.buttons = {{tr("Use This Login"), Alert::Button::Role::primary}, {tr("Not Now"), Alert::Button::Role::cancel}};
    QPointer<GitPaneWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        // The number is the position in alert.buttons: 0 is "Use This Login" and gives true, while
        // 1, "Not Now", gives false, as does any other value.
        if (self)
            self->m_model->answerComputerLogin(button == 0);
    });
}

// Works in three steps: drop a sheet that no longer matches the request, build the frame if there
// is none, then fill it with the right card. The request's id decides whether a sheet still
// matches, so repeated syncs for one request keep the sheet and what the user typed in it.
void GitPaneWidget::syncSetupSheet()
{
    const auto &request = m_model->setupRequest();
    SheetHost *host = SheetHost::of(this);
    // A new request is a fresh sheet: nothing of an earlier one survives.
    if (m_setupSheet && (!request || request->id != m_setupID)) {
        host->dismiss(m_setupSheet);
        m_setupSheet = nullptr;
    }
    if (!request)
        return;
    // m_setupSheet is a QPointer, so it also reads as null when the sheet was destroyed elsewhere;
    // a request still set then gets a new sheet.
    if (!m_setupSheet) {
        m_setupID = request->id;
        auto *sheet = new SetupSheet();
        sheet->setObjectName(QStringLiteral("setupSheet"));
        auto *column = new QVBoxLayout(sheet);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *header = new QWidget(sheet);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(16, 16, 16, 16);
        QLabel *title = KitLabels::make(GitPane::setupTitle(request->platform), TextStyle::headline, BrandPalette::textPrimary);
        title->setObjectName(QStringLiteral("setupTitle"));
        row->addWidget(title, 1);
        auto *close = new IconButton(QStringLiteral("xmark.circle.fill"), tr("Close"), 28, 20, header);
        close->setObjectName(QStringLiteral("closeSetup"));
        close->setColor(BrandPalette::textSecondary);
        QPointer<GitPane> model(m_model);
        connect(close, &IconButton::clicked, this, [model] {
            if (model)
                model->closeSetup();
        });
        row->addWidget(close);
        column->addWidget(header);
        column->addWidget(MediaParts::divider(sheet));
        auto *content = new QWidget();
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(20, 20, 20, 20);
        inner->setSpacing(16);
        // This holder stays for the life of the sheet, and only the card inside it is swapped, so
        // the header and the scroll area are left alone.
        auto *setupHolder = new QFrame(content);
        m_setupHolder = setupHolder;
        auto *holder = new QVBoxLayout(m_setupHolder);
        holder->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(m_setupHolder);
        inner->addStretch();
        QScrollArea *scroll = GitWidgets::scrollArea(GitWidgets::centred(content, 820));
        EdgeFade::attachOverBackground(scroll);
        column->addWidget(scroll, 1);
        m_setupSheet = sheet;
        // Content of an earlier sheet must not be taken for this one's; null makes the block below
        // build a card for the new holder.
        m_setupContent = nullptr;
        host->present(sheet, {QSize(860, 760), QSize(600, 480)}, this);
        SheetHost::setEscapeHandler(sheet, [model] {
            if (model)
                model->closeSetup();
        });
    }
    // The connect card turns into the setup card as soon as an account exists, in place.
    const bool card = !m_model->showsConnectCard();
    const bool keyring = m_model->keyringDoubt().has_value();
    // Rebuilt only when the kind of card changes. If an account appears while the connect card
    // shows, card goes from false to true and the setup card takes its place; a sync where both
    // flags are as before leaves the card and its input untouched.
    if (!m_setupContent || card != m_setupShowsCard || keyring != m_setupShowsKeyring) {
        // Deleting the widget also takes it out of the holder's layout, so the new card is the
        // only one there.
        delete m_setupContent;
        m_setupShowsCard = card;
        m_setupShowsKeyring = keyring;
        if (card)
            m_setupContent = m_hosted.gitSetupCard ? m_hosted.gitSetupCard(m_model->setupCardArgs()) : new QWidget();
        else
            m_setupContent = connectCard();
        if (m_setupContent->objectName().isEmpty())
            m_setupContent->setObjectName(card ? QStringLiteral("gitSetupCard") : QStringLiteral("connectCard"));
        m_setupHolder->layout()->addWidget(m_setupContent);
    }
}

// Serves both connect sheets; `sheet` is the caller's member and is updated in place. An open
// sheet is left as it is while still wanted, so a sync in the middle of connecting doesn't restart
// it.
void GitPaneWidget::syncConnectSheet(QPointer<QWidget> &sheet, bool wanted, std::function<void()> closed)
{
    SheetHost *host = SheetHost::of(this);
    if (!wanted) {
        if (sheet)
            host->dismiss(sheet);
        // Cleared at once, so that the next time the sheet is wanted a new one is made.
        sheet = nullptr;
        return;
    }
    if (sheet || !m_hosted.connectSheet)
        return;
    sheet = m_hosted.connectSheet(closed);
    if (!sheet)
        return;
    host->present(sheet, {QSize(620, 700), QSize(480, 480)}, this);
    // Escape runs the same action as the sheet's own close, so the model hears of both in the same
    // way.
    SheetHost::setEscapeHandler(sheet, closed);
}
