/*
 * Shows the accounts as cards and turns clicks into calls on the model. Control runs in a circle:
 * a click changes the model, its changed() signal runs sync(), and sync() rebuilds the cards from
 * what the model now says. The same pass opens the connect sheet when the model wants it shown.
 * Questions and failures arrive as separate signals, each shown as an alert whose answer goes back
 * to the model. The widget itself keeps little beyond the layout and the open sheet, so state that
 * must survive a rebuild belongs in the model.
 */
#include "app/ui/git/ManageAccountsViewWidget.h"
#include "app/ui/kit/ReplaceQuestion.h"

#include "app/core/TelemetryScreen.h"
#include "app/model/CredentialSet.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/git/GitWidgets.h"
#include "app/ui/git/ManageAccountsView.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/ReplaceQuestion.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

ManageAccountsViewWidget::ManageAccountsViewWidget(ManageAccountsView *model, SheetFactory makeSheet, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_makeSheet(std::move(makeSheet))
{
    setObjectName(QStringLiteral("manageAccounts"));
    // The widget becomes the model's owner: the model is deleted with it, so a caller must not
    // delete or keep it beyond that.
    m_model->setParent(this);
    TelemetryScreenBinding::attach(this, TelemetryScreen::githubAccounts);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(KitLabels::make(tr("GitHub Accounts"), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, content));
    m_cards = new QWidget(content);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(16);
    column->addWidget(m_cards);
    auto *connectButton = new BrandSecondaryButton(tr("Connect Account"), false, content);
    connectButton->setObjectName(QStringLiteral("connectAccount"));
    connectButton->setSymbol(QStringLiteral("person.badge.plus"));
    connectButton->setFillsWidth(true);
    m_connect = connectButton;
    connect(connectButton, &QPushButton::clicked, this, [this] { m_model->setShowingConnect(true); });
    column->addWidget(connectButton);
    column->addStretch();
    // Both the scroll area and its content are left unfilled, so the background painted by
    // paintEvent shows between the cards.
    outer->addWidget(GitWidgets::scrollArea(GitWidgets::centred(content, 680)));
    connect(m_model, &ManageAccountsView::changed, this, &ManageAccountsViewWidget::sync);
    connect(m_model, &ManageAccountsView::disconnectQuestionRequested, this, &ManageAccountsViewWidget::askDisconnect);
    connect(m_model, &ManageAccountsView::failureRaised, this, &ManageAccountsViewWidget::showFailure);
    connect(m_model, &ManageAccountsView::replaceQuestionRequested, this, &ManageAccountsViewWidget::askReplace);
    // The signals tell of later changes alone; this first pass fills the cards, and opens the
    // sheet if the model already asks for it.
    sync();
}

void ManageAccountsViewWidget::sync()
{
    // takeAt hands over the layout item, which is deleted here, but not the card. The card has to
    // wait for deleteLater: a click on its Disconnect button calls requestDisconnect, which emits
    // changed() and lands here while that button is still sending its signal. Hiding it keeps the
    // old card from showing beside the new ones until the event loop deletes it.
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
    // No keyring yet: no token can be kept, so the keyring is made before an account is connected.
    m_connect->setVisible(!m_model->keyringDoubt());
    if (m_model->keyringDoubt()) {
        auto *card = new GlassCard(16, 16);
        card->setObjectName(QStringLiteral("keyring"));
        card->addWidget(new SymbolLabel(QStringLiteral("lock.fill"), m_model->keyringMessage(), TextStyle::callout,
            BrandPalette::textPrimary, std::nullopt, card));
        auto *make = new BrandSecondaryButton(m_model->keyringActionTitle(), false, card);
        make->setObjectName(QStringLiteral("keyringAction"));
        connect(make, &QPushButton::clicked, m_model, &ManageAccountsView::actOnKeyring);
        card->addWidget(make);
        m_cardsLayout->addWidget(card);
    }
    for (const auto &account : m_model->githubAccounts()) {
        auto *card = new GlassCard(16, 16);
        card->setObjectName(QStringLiteral("account"));
        auto *row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(new SymbolIcon(QStringLiteral("chevron.left.forwardslash.chevron.right"), BrandPalette::brandViolet, 20));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        QLabel *title = KitLabels::make(ManageAccountsView::title(*account), TextStyle::headline, BrandPalette::textPrimary);
        // Shows a name or login letter for letter; otherwise QLabel could take text that looks
        // like markup for rich text.
        title->setTextFormat(Qt::PlainText);
        texts->addWidget(title);
        texts->addWidget(KitLabels::make(m_model->targetsLine(*account), TextStyle::caption, BrandPalette::textSecondary));
        row->addLayout(texts, 1);
        // A sign-in that can't be read is no verified one, whatever its last check said.
        const auto damaged = m_model->damagedLine(*account);
        // The damaged state is read once per card and used twice: it holds back the seal here and
        // adds the notice with its button below.
        if (account->isVerified() && !damaged) {
            auto *seal = new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, 18);
            seal->setObjectName(QStringLiteral("verified"));
            row->addWidget(seal);
        }
        auto *disconnect = new BrandSecondaryButton(tr("Disconnect"), false);
        disconnect->setObjectName(QStringLiteral("disconnect"));
        disconnect->setSymbol(QStringLiteral("minus.circle"));
        disconnect->setDestructive(true);
        // Both buttons of the card hold the account weakly, so a card doesn't keep a removed
        // account alive. A click that comes after the account is gone finds nothing to lock and
        // does nothing.
        std::weak_ptr<CredentialSet> weak = account;
        connect(disconnect, &QPushButton::clicked, this, [this, weak] {
            if (auto a = weak.lock())
                m_model->requestDisconnect(a);
        });
        row->addWidget(disconnect);
        card->contentLayout()->addLayout(row);
        if (damaged) {
            auto *notice = new QHBoxLayout();
            notice->setSpacing(6);
            notice->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 14),
                0, Qt::AlignTop);
            QLabel *text = KitLabels::wrapping(*damaged, TextStyle::callout, BrandPalette::textPrimary);
            text->setObjectName(QStringLiteral("damagedSignIn"));
            notice->addWidget(text, 1);
            card->contentLayout()->addLayout(notice);
            auto *again = new BrandSecondaryButton(tr("Sign In Again"), false);
            again->setObjectName(QStringLiteral("signInAgain"));
            again->setSymbol(QStringLiteral("arrow.clockwise"));
            connect(again, &QPushButton::clicked, this, [this, weak] {
                if (auto a = weak.lock())
                    m_model->requestReplace(a);
            });
            card->contentLayout()->addWidget(again, 0, Qt::AlignLeft);
        }
        m_cardsLayout->addWidget(card);
    }
    // sync() runs on every model change, so without the m_sheet test each change during an open
    // sheet would put another on top.
    if (m_model->showingConnect() && !m_sheet && m_makeSheet) {
        // The factory and the escape handler keep copies of `close`, which may be called after
        // this widget is gone; the guarded pointer turns that into a no-op.
        QPointer<ManageAccountsViewWidget> self(this);
        // One route for every way of closing. m_sheet is cleared before the model is told, because
        // setShowingConnect(false) emits changed() and re-enters sync(), which must find no sheet
        // held and none wanted. A second call does no harm: there is no sheet to dismiss, and the
        // model ignores an unchanged value.
        auto close = [self] {
            if (!self)
                return;
            if (self->m_sheet)
                SheetHost::of(self)->dismiss(self->m_sheet);
            self->m_sheet = nullptr;
            self->m_model->setShowingConnect(false);
        };
        // The account is null for a plain connect and set after confirmReplace, which is how the
        // sheet learns that it replaces a sign-in.
        m_sheet = m_makeSheet(close, m_model->replacing());
        if (m_sheet) {
            SheetHost::of(this)->present(m_sheet, {QSize(620, 700), QSize(480, 480)}, this);
            SheetHost::setEscapeHandler(m_sheet, close);
        }
    }
}

void ManageAccountsViewWidget::askDisconnect()
{
    if (!m_model->pendingDisconnect())
        return;
    Alert alert;
    alert.title = m_model->disconnectTitle();
    alert.message = m_model->disconnectMessage(m_model->pendingDisconnect().get());
    // The order matters: the callback below gets the button's index, so Disconnect must stay at 0.
    // Any other answer cancels, which frees the model to ask again.
    alert.buttons = {{tr("Disconnect"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}};
    // The answer comes later, when this widget may have been deleted along with its model.
    QPointer<ManageAccountsViewWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        if (button == 0)
            self->m_model->disconnect();
        else
            self->m_model->cancelDisconnect();
    });
}

void ManageAccountsViewWidget::askReplace()
{
    if (!m_model->pendingReplace())
        return;
    // ReplaceQuestion makes the buttons and also reads the answer, so no button index is assumed
    // here, unlike in askDisconnect.
    const Alert alert = ReplaceQuestion::alert(tr("Replace the kept sign-in?"), m_model->replaceQuestion());
    QPointer<ManageAccountsViewWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        // Both answers must reach the model: while an account is pending, further requests don't
        // raise the question again.
        if (ReplaceQuestion::replaces(button))
            self->m_model->confirmReplace();
        else
            self->m_model->cancelReplace();
    });
}

void ManageAccountsViewWidget::showFailure()
{
    if (!m_model->failure())
        return;
    QPointer<ManageAccountsViewWidget> self(this);
    // Whatever button closes the notice, the failure is cleared, since the model raises
    // failureRaised again just after it was empty. The text is copied into the alert and doesn't
    // depend on the model afterwards.
    AlertPresenter::present(this, Alert::notice(tr("The account is still connected"), *m_model->failure()), [self](int) {
        if (self)
            self->m_model->dismissFailure();
    });
}

void ManageAccountsViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints the whole widget, not just the exposed part, so the background is laid out against
    // the full size.
    AppBackground::paint(painter, rect());
}
