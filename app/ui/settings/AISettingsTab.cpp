#include "app/ui/settings/AISettingsTab.h"

#include "app/ai/AIClient.h"
#include "app/ai/AnthropicClient.h"
#include "app/core/Graphemes.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/WaitingTokenSave.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/ReplaceQuestion.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/settings/SettingsComponents.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/settings/WizardParts.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

AISettingsTab::~AISettingsTab()
{
    // The save that waits goes on without the page.
    if (WaitingTokenSave::shared().page() == this)
        WaitingTokenSave::shared().setPage(nullptr);
}

AISettingsTab::AISettingsTab(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // While the page is open it makes a save that waits for the keyring itself: it can ask before
    // a kept token is replaced.
    WaitingTokenSave::shared().setPage(this);
    // The keyring layer settles first (it hears the keyring's answers before the page does).
    connect(&KeyringPromises::shared(), &KeyringPromises::settled, this, &AISettingsTab::promiseSettled);
    // Once the keyring answers again: a save it could not take is made, and a token it could not
    // tell about is read again. A change it did not confirm is told as the keyring layer settles it.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        if (m_unconfirmedSave || m_unconfirmedRemoval) {
            // A newer change that the keyring answered took the promise's place: what it holds tells.
            if (!KeyringPromises::shared().isPending(SecretStore::Keychain::dataProtection,
                    ProfileSpace::currentScopedKey(KeychainStore::service()),
                    KeychainStore::rawValue(KeychainStore::Account::anthropicOAuthAccessToken)))
                readUnconfirmedAgain();
            return;
        }
        if (hasInterruptedSave()) {
            resumeInterruptedSave();
            return;
        }
        if (!m_keyringDoubt)
            return;
        readKeptAgain();
    });
    // A keyring that locks or stops answering while the page is open is named here too, once any
    // read has heard it; so is one that turns out to be missing.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::doubtChanged, this, [this] {
        const bool missing = KeyringAnswers::shared().noKeyring() != (m_keyringDoubt == SecretStore::Status::noKeyring);
        if ((KeyringAnswers::shared().inDoubt() || missing) && !m_unconfirmedSave && !m_unconfirmedRemoval)
            readKeptAgain();
    });
    if (!m_services.actOnKeyring)
        m_services.actOnKeyring = [](SecretStore::Status why) { return KeyringDoubt::act(why); };
    if (!m_services.test) {
        m_services.test = [](QString token, QString model) {
            return AnthropicClient::send(QStringLiteral("Reply with exactly the two characters: OK"), std::nullopt, model,
                16, std::nullopt, token, nullptr);
        };
    }
}

QStringList AISettingsTab::fixedModels()
{
    return {QStringLiteral("claude-haiku-4-5"), QStringLiteral("claude-sonnet-4-6"), QStringLiteral("claude-opus-4-8")};
}

QStringList AISettingsTab::modelOptions() const
{
    QStringList options = fixedModels();
    const QString stored = m_modelText.trimmed();
    if (!stored.isEmpty() && !options.contains(stored))
        options.append(stored);
    return options;
}

QString AISettingsTab::modelLabel(const QString &name)
{
    return name == AIClient::defaultAnthropicModel() ? name + QStringLiteral(" (default)") : name;
}

QString AISettingsTab::tokenPlaceholder()
{
    return QStringLiteral("sk-ant-oat01-\u2026 or sk-ant-api03-\u2026");
}

QUrl AISettingsTab::tokenPage()
{
    QUrl url = urlSetting(QStringLiteral("ai.claudeWebURL"), QStringLiteral("https://claude.ai"));
    url.setPath(QStringLiteral("/settings/profile"));
    return url;
}

bool AISettingsTab::canSave() const
{
    const QString token = trimmedToken();
    return m_testedOK && !token.isEmpty() && token == m_lastTestedValue;
}

QString AISettingsTab::testStatus() const
{
    if (m_testMessage)
        return *m_testMessage;
    if (!trimmedToken().isEmpty())
        return QStringLiteral("Checks this token against ") + m_modelText + QStringLiteral(" before saving.");
    return {};
}

QString AISettingsTab::interruptedSaveText(SecretStore::Status why, bool creationDeclined)
{
    const QString declined = creationDeclined ? tr("No keyring was created.") + QLatin1Char(' ') : QString();
    // A keyring that may hold a token already (locked, not answering) brings the question first.
    const QString asks = tr("If it holds a token already, Brevano asks before replacing it.");
    switch (why) {
    case SecretStore::Status::noKeyring:
        return declined + tr("Not saved yet: your desktop has no keyring to keep the token in. Brevano saves the "
                             "tested token as soon as there is one: choose Create Keyring to make it (your desktop "
                             "asks for its password).");
    case SecretStore::Status::locked:
        return tr("Not saved yet: the system keyring is locked. Brevano saves the tested token as soon as it's "
                  "unlocked.")
            + QLatin1Char(' ') + asks;
    case SecretStore::Status::notAnswering:
        return tr("Not saved yet: the system keyring did not answer. Brevano saves the tested token as soon as it "
                  "answers.")
            + QLatin1Char(' ') + asks;
    default:
        return tr("Not saved yet. ") + KeyringDoubt::message(why) + QLatin1Char(' ')
            + tr("Brevano saves the tested token as soon as the keyring can keep it.");
    }
}

bool AISettingsTab::canRemove() const
{
    if (m_keyringDoubt) {
        switch (*m_keyringDoubt) {
        case SecretStore::Status::noKeyring:
        case SecretStore::Status::unavailable:
        case SecretStore::Status::noSessionBus:
            return false;
        default:
            return true;
        }
    }
    return m_hasSavedToken;
}

QString AISettingsTab::saveStatus() const
{
    // The keyring's sentence as it is now: it goes, or changes, with the keyring.
    const QString keyring = m_keyringDoubt
        ? (m_creationDeclined ? tr("No keyring was created.") + QLatin1Char(' ') : QString())
            + KeyringDoubt::message(*m_keyringDoubt)
        : QString();
    if (hasInterruptedSave() && m_keyringDoubt)
        return interruptedSaveText(*m_keyringDoubt, m_creationDeclined);
    if (m_refusedForDoubt != Refused::nothing && m_keyringDoubt)
        return tr("The token was not removed. ") + keyring;
    if (m_saveMessage)
        return *m_saveMessage;
    if (m_keyringDoubt)
        return keyring;
    return m_hasSavedToken ? tr("A token is saved. Paste a new one to replace it.") : QString();
}

QString AISettingsTab::keyringActionTitle() const
{
    return m_keyringDoubt ? KeyringDoubt::actionTitle(*m_keyringDoubt) : QString();
}

void AISettingsTab::actOnKeyring()
{
    if (!m_keyringDoubt)
        return;
    QPointer self(this);
    [](QPointer<AISettingsTab> self, SecretStore::Status why) -> QCoro::Task<void> {
        auto acting = self->m_services.actOnKeyring(why);
        const SecretStore::Status answer = co_await std::move(acting);
        if (!self)
            co_return;
        self->m_creationDeclined = why == SecretStore::Status::noKeyring && answer == SecretStore::Status::noKeyring;
        // Made or unlocked: the save that waited goes on at once (`answeredAgain` reads the rest).
        if (answer == SecretStore::Status::success && self->hasInterruptedSave()) {
            self->resumeInterruptedSave();
            co_return;
        }
        Q_EMIT self->changed();
    }(self, *m_keyringDoubt);
}

std::optional<QString> AISettingsTab::readKept(bool &cannotTell)
{
    const SecretRead<QString> kept = AIClient::claudeToken();
    cannotTell = kept.cannotTell();
    m_keyringDoubt = cannotTell ? std::optional(kept.status()) : std::nullopt;
    // A refusal said while the keyring could not tell is over once it answers.
    if (!cannotTell)
        m_refusedForDoubt = Refused::nothing;
    // None kept, because there is no keyring yet to keep one in: the page names it, with Create
    // Keyring.
    if (kept.isNone())
        m_keyringDoubt = KeyringDoubt::ofNone();
    if (m_keyringDoubt != SecretStore::Status::noKeyring)
        m_creationDeclined = false;
    return kept.isFound() ? std::optional(kept.value()) : std::nullopt;
}

void AISettingsTab::readKeptAgain()
{
    bool cannotTell = false;
    const std::optional<QString> kept = readKept(cannotTell);
    if (!cannotTell)
        m_hasSavedToken = kept.has_value();
    Q_EMIT changed();
}

void AISettingsTab::appeared()
{
    // The saved token stays in the keyring: the page never shows it, not even masked.
    m_fieldValue.clear();
    m_saveMessage.reset();
    m_testMessage.reset();
    m_testedOK = false;
    m_askingToReplace = false;
    m_creationDeclined = false;
    m_refusedForDoubt = Refused::nothing;
    m_modelText = AIClient::anthropicModel();
    bool cannotTell = false;
    const std::optional<QString> kept = readKept(cannotTell);
    // A token the keyring cannot show now is not taken as none: the flag keeps its last answer.
    if (!cannotTell)
        m_hasSavedToken = kept.has_value();
    // A change of the token the keyring has not confirmed yet, made on this page before or
    // elsewhere: said as it stands, and told once the keyring layer settles it.
    m_unconfirmedSave.reset();
    m_unconfirmedRemoval = false;
    for (const KeyringPromises::Change &change : KeyringPromises::shared().pending()) {
        if (!isTokenItem(change) || change.atLastQuit)
            continue;
        if (change.kind == KeyringPromises::Kind::write) {
            m_unconfirmedSave = QString();
            m_saveMessage = unconfirmedSaveText();
        } else {
            m_unconfirmedRemoval = true;
            m_hasSavedToken = false;
            m_saveMessage = unconfirmedRemovalText();
        }
    }
    // A save that waited while the page was closed is made by the page from now on.
    if (hasInterruptedSave() && !cannotTell && !m_keyringDoubt) {
        resumeInterruptedSave();
        return;
    }
    Q_EMIT changed();
}

bool AISettingsTab::isTokenItem(const KeyringPromises::Change &change)
{
    return change.kind != KeyringPromises::Kind::eraseAll
        && change.service == ProfileSpace::currentScopedKey(KeychainStore::service())
        && change.account == KeychainStore::rawValue(KeychainStore::Account::anthropicOAuthAccessToken);
}

QString AISettingsTab::unconfirmedSaveText()
{
    return tr("Couldn't confirm the save: the system keyring didn't answer. Brevano checks again once it answers.");
}

QString AISettingsTab::unconfirmedRemovalText()
{
    return tr("Couldn't confirm the removal: the system keyring didn't answer. Brevano no longer uses the token, and "
              "checks again once the keyring answers.");
}

QString AISettingsTab::notKeptText(bool keptBefore)
{
    return keptBefore ? tr("The system keyring didn't keep the new token; it still has the one saved before. Save "
                           "again to replace it.")
                      : tr("The system keyring didn't keep the token, so nothing was saved. Save again to keep it.");
}

bool AISettingsTab::hasInterruptedSave() const
{
    return WaitingTokenSave::shared().isWaiting();
}

void AISettingsTab::promiseSettled(const KeyringPromises::Settled &settled)
{
    // Only the latest change of the token is settled, whoever made it: the page says that one.
    if (!isTokenItem(settled.change) || settled.change.atLastQuit)
        return;
    m_unconfirmedSave.reset();
    m_unconfirmedRemoval = false;
    using Outcome = KeyringPromises::Outcome;
    if (settled.change.kind == KeyringPromises::Kind::write) {
        if (settled.outcome == Outcome::made) {
            m_hasSavedToken = true;
            m_saveMessage = tr("Saved to the system keyring.");
        } else {
            bool cannotTell = false;
            const std::optional<QString> kept = readKept(cannotTell);
            if (!cannotTell)
                m_hasSavedToken = kept.has_value();
            m_saveMessage = notKeptText(kept.has_value());
        }
    } else if (settled.outcome == Outcome::made) {
        m_hasSavedToken = false;
        m_saveMessage = tr("Removed.");
    } else {
        m_hasSavedToken = true;
        m_saveMessage = tr("The token was not removed. ") + SecretStore::describe(settled.status);
    }
    Q_EMIT changed();
}

void AISettingsTab::readUnconfirmedAgain()
{
    bool cannotTell = false;
    const std::optional<QString> kept = readKept(cannotTell);
    if (cannotTell) {
        Q_EMIT changed();
        return;
    }
    const std::optional<QString> token = std::exchange(m_unconfirmedSave, std::nullopt);
    const bool removal = std::exchange(m_unconfirmedRemoval, false);
    m_hasSavedToken = kept.has_value();
    if (token && !token->isEmpty() && kept == token)
        m_saveMessage = tr("Saved to the system keyring.");
    else if (token && !token->isEmpty())
        m_saveMessage = notKeptText(kept.has_value());
    else if (removal && !kept)
        m_saveMessage = tr("Removed.");
    else
        m_saveMessage.reset();
    Q_EMIT changed();
}

void AISettingsTab::resetTest()
{
    m_testedOK = false;
    m_testMessage.reset();
}

void AISettingsTab::setFieldValue(const QString &text)
{
    if (text == m_fieldValue)
        return;
    m_fieldValue = text;
    m_touchedSinceWait = true;
    resetTest();
    Q_EMIT changed();
}

void AISettingsTab::chooseModel(const QString &name)
{
    AIClient::setAnthropicModel(name);
    if (m_modelText != name) {
        m_modelText = name;
        m_touchedSinceWait = true;
        resetTest();
    }
    Q_EMIT changed();
}

QCoro::Task<void> AISettingsTab::testConnection()
{
    if (!canTest())
        co_return;
    m_testing = true;
    m_touchedSinceWait = true;
    m_testMessage.reset();
    const QString token = trimmedToken();
    Q_EMIT changed();
    QPointer<AISettingsTab> self(this);
    const QString model = AIClient::anthropicModel();
    try {
        auto ask = m_services.test(token, model);
        const QString reply = co_await std::move(ask);
        if (!self)
            co_return;
        m_testMessage = QStringLiteral("\u2705 Claude replied: \u201C") + firstGraphemes(reply.trimmed(), 60)
            + QStringLiteral("\u201D");
        m_testedOK = true;
        m_lastTestedValue = token;
    } catch (const std::exception &error) {
        const QString text = UserFacing::report(error, UserFacing::Activity::ai, QStringLiteral(__FILE__), __LINE__);
        if (!self)
            co_return;
        m_testMessage = QStringLiteral("\u274C ") + text;
        m_testedOK = false;
    }
    m_testing = false;
    Q_EMIT changed();
}

void AISettingsTab::save()
{
    if (!canSave() || m_askingToReplace)
        return;
    const QString token = trimmedToken();
    bool cannotTell = false;
    const std::optional<QString> kept = readKept(cannotTell);
    if (cannotTell) {
        // Whether a token is kept is unknown: nothing is written over it until the keyring tells.
        m_saveMessage.reset();
        WaitingTokenSave::shared().wait(token, *m_keyringDoubt);
        m_touchedSinceWait = false;
        Q_EMIT changed();
        return;
    }
    storeOrAsk(token, kept);
}

void AISettingsTab::storeOrAsk(const QString &token, const std::optional<QString> &kept)
{
    m_hasSavedToken = kept.has_value();
    if (kept && *kept != token) {
        m_askingToReplace = true;
        Q_EMIT changed();
        Q_EMIT replaceQuestionRequested();
        return;
    }
    store(token);
}

void AISettingsTab::confirmReplace()
{
    if (!std::exchange(m_askingToReplace, false))
        return;
    // The save that waited for the keyring, from a page opened since: its token is the tested one.
    if (const std::optional<QString> resumed = std::exchange(m_resumingToken, std::nullopt);
        resumed && WaitingTokenSave::shared().isWaiting()) {
        store(*resumed);
        return;
    }
    if (!canSave()) {
        Q_EMIT changed();
        return;
    }
    store(trimmedToken());
}

void AISettingsTab::cancelReplace()
{
    m_askingToReplace = false;
    // The kept token stays: the save that waited is over.
    if (std::exchange(m_resumingToken, std::nullopt))
        WaitingTokenSave::shared().end();
    Q_EMIT changed();
}

void AISettingsTab::resumeInterruptedSave()
{
    WaitingTokenSave &waiting = WaitingTokenSave::shared();
    if (!waiting.isWaiting() || m_askingToReplace)
        return;
    bool cannotTell = false;
    const std::optional<QString> kept = readKept(cannotTell);
    // Still nowhere to keep it (no keyring yet) or nothing told: it waits on.
    if (cannotTell || m_keyringDoubt) {
        if (m_keyringDoubt)
            waiting.setWhy(*m_keyringDoubt);
        Q_EMIT changed();
        return;
    }
    const QString token = waiting.waiting()->token;
    // The field was edited or tested again meanwhile: that is the user's next step, not this save.
    if (m_touchedSinceWait && (!canSave() || trimmedToken() != token)) {
        waiting.end();
        m_hasSavedToken = kept.has_value();
        Q_EMIT changed();
        return;
    }
    m_resumingToken = token;
    storeOrAsk(token, kept);
}

void AISettingsTab::store(const QString &token)
{
    m_unconfirmedSave.reset();
    m_unconfirmedRemoval = false;
    m_resumingToken.reset();
    WaitingTokenSave::shared().end();
    try {
        KeychainStore::set(token.toUtf8(), KeychainStore::Account::anthropicOAuthAccessToken);
    } catch (const SecretStoreError &error) {
        if (error.status() == SecretStore::Status::notAnswering) {
            // The write may have landed: it is checked again once the keyring answers.
            m_unconfirmedSave = token;
            m_saveMessage = unconfirmedSaveText();
            Q_EMIT changed();
            return;
        }
        // Refused for want of a keyring, or by a locked one: Create Keyring or Unlock stands beside
        // the message, and the save is made once the keyring is there.
        if (error.status() == SecretStore::Status::noKeyring || error.status() == SecretStore::Status::locked) {
            KeyringAnswers::shared().note(error.status());
            m_keyringDoubt = error.status();
            m_saveMessage.reset();
            WaitingTokenSave::shared().wait(token, error.status());
            m_touchedSinceWait = false;
            Q_EMIT changed();
            return;
        }
        m_saveMessage = UserFacing::report(error, UserFacing::Activity::credentials, QStringLiteral(__FILE__), __LINE__);
        Q_EMIT changed();
        return;
    } catch (const std::exception &error) {
        m_saveMessage = UserFacing::report(error, UserFacing::Activity::credentials, QStringLiteral(__FILE__), __LINE__);
        Q_EMIT changed();
        return;
    }
    // The keyring said it keeps the token: that is the answer, whatever a read just after it
    // could tell (the keyring may lock in between).
    m_saveMessage = tr("Saved to the system keyring.");
    m_hasSavedToken = true;
    m_keyringDoubt.reset();
    Q_EMIT changed();
}

void AISettingsTab::remove()
{
    if (!canRemove())
        return;
    // The latest wish: a save that waited for the keyring is not made over it.
    WaitingTokenSave::shared().end();
    m_resumingToken.reset();
    bool cannotTell = false;
    readKept(cannotTell);
    if (cannotTell) {
        // Removing now would only hide the token; it stays until the keyring answers.
        m_saveMessage.reset();
        m_refusedForDoubt = Refused::remove;
        Q_EMIT changed();
        return;
    }
    removeKept();
}

void AISettingsTab::removeKept()
{
    m_unconfirmedSave.reset();
    m_unconfirmedRemoval = false;
    const SecretWrite removed = KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
    resetTest();
    if (removed.notConfirmedYet()) {
        // Hidden from every reader already; whether the keyring still holds it is looked at once
        // it answers, and the removal made again if it does.
        m_unconfirmedRemoval = true;
        m_fieldValue.clear();
        m_hasSavedToken = false;
        m_saveMessage = unconfirmedRemovalText();
        Q_EMIT changed();
        return;
    }
    if (removed.isRefused()) {
        const SecretStore::Status why = removed.status();
        m_hasSavedToken = true;
        if (why == SecretStore::Status::locked || why == SecretStore::Status::unavailable
            || why == SecretStore::Status::noSessionBus) {
            // Named as the keyring is now, and gone once it answers.
            KeyringAnswers::shared().note(why);
            m_keyringDoubt = why;
            m_saveMessage.reset();
            m_refusedForDoubt = Refused::remove;
        } else {
            m_saveMessage = tr("The token was not removed. ") + SecretStore::describe(why);
        }
        Q_EMIT changed();
        return;
    }
    m_fieldValue.clear();
    m_saveMessage = tr("Removed.");
    m_hasSavedToken = false;
    Q_EMIT changed();
}

// --- widget ---------------------------------------------------------------------------------------

AISettingsTabWidget::AISettingsTabWidget(AISettingsTab *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("aiSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SettingsPage(this);
    layout->addWidget(page);
    auto *card = new GlassCard(16, 16, page->columnWidget());
    page->addWidget(card);
    page->column()->addStretch(1);

    card->addWidget(new CardHeader(tr("AI"), QStringLiteral("sparkles"), false, card));
    card->addWidget(KitLabels::wrapping(tr("Brevano writes listings, keywords, headlines and translations with Claude, "
                                           "using your own subscription token. Nothing runs on our account, so nothing "
                                           "is metered or capped by us."),
        TextStyle::caption, BrandPalette::textSecondary));
    m_modelField = new BrandMenuField(tr("Model"), card);
    m_modelField->setObjectName(QStringLiteral("model"));
    m_modelField->setIcon(QStringLiteral("cpu"));
    card->addWidget(m_modelField);
    card->addWidget(new SymbolLabel(QStringLiteral("info.circle"),
        tr("Which Claude models work is decided 100% by Anthropic and your Claude plan, not by Brevano. If a model "
           "doesn't respond, pick another one."), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card));
    m_token = new BrandInputField(AISettingsTab::tokenPlaceholder(), {true, true, true}, card);
    m_token->setObjectName(QStringLiteral("token"));
    m_token->lineEdit()->setAccessibleName(tr("Claude token"));
    card->addWidget(m_token);
    card->addWidget(KitLabels::wrapping(
        tr("Paste either your Claude subscription token (in the Claude web app, under Settings) or an Anthropic API "
           "key (made in Anthropic's web console). Either one works; the app sends whichever you paste the way "
           "Anthropic expects."),
        TextStyle::caption, BrandPalette::textSecondary));
    auto *link = WizardParts::linkPill(tr("Get your Claude subscription token"), AISettingsTab::tokenPage(), true, card);
    link->setObjectName(QStringLiteral("tokenLink"));
    card->addWidget(link);

    auto *testRow = new QHBoxLayout();
    testRow->setSpacing(12);
    m_test = new BrandButton(tr("Test connection"), BrandButtonStyle {}, card);
    m_test->setObjectName(QStringLiteral("test"));
    // Lined up with the card's text by its capsule; the card's padding holds its glow.
    CapsuleLayout::byCapsule(m_test);
    testRow->addWidget(m_test);
    m_testStatus = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card);
    m_testStatus->setObjectName(QStringLiteral("testStatus"));
    testRow->addWidget(m_testStatus, 1);
    card->contentLayout()->addLayout(testRow);

    auto *saveRow = new QHBoxLayout();
    saveRow->setSpacing(12);
    m_save = new BrandSecondaryButton(tr("Save"), false, card);
    m_save->setObjectName(QStringLiteral("save"));
    m_remove = new BrandSecondaryButton(tr("Remove"), false, card);
    m_remove->setObjectName(QStringLiteral("remove"));
    m_keyringAction = new BrandSecondaryButton(QString(), false, card);
    m_keyringAction->setObjectName(QStringLiteral("keyringAction"));
    saveRow->addWidget(m_save);
    saveRow->addWidget(m_remove);
    saveRow->addWidget(m_keyringAction);
    m_saveStatus = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card);
    m_saveStatus->setObjectName(QStringLiteral("saveStatus"));
    saveRow->addWidget(m_saveStatus, 1);
    card->contentLayout()->addLayout(saveRow);

    connect(m_token, &BrandInputField::textEdited, m_model, &AISettingsTab::setFieldValue);
    connect(m_test, &QPushButton::clicked, m_model, [this] { m_model->testConnection(); });
    connect(m_save, &QPushButton::clicked, m_model, &AISettingsTab::save);
    connect(m_remove, &QPushButton::clicked, m_model, &AISettingsTab::remove);
    connect(m_keyringAction, &QPushButton::clicked, m_model, &AISettingsTab::actOnKeyring);
    connect(m_model, &AISettingsTab::replaceQuestionRequested, this, [this] {
        const Alert alert = ReplaceQuestion::alert(tr("Replace the saved token?"),
            tr("A Claude token is already saved in the system keyring. Saving this one replaces it."));
        QPointer<AISettingsTab> model(m_model);
        AlertPresenter::present(this, alert, [model](int button) {
            if (!model)
                return;
            if (ReplaceQuestion::replaces(button))
                model->confirmReplace();
            else
                model->cancelReplace();
        });
    });
    connect(m_model, &AISettingsTab::changed, this, &AISettingsTabWidget::sync);
    sync();
}

void AISettingsTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->appeared();
}

void AISettingsTabWidget::rebuildMenu()
{
    const QStringList options = m_model->modelOptions();
    if (options == m_menuModels && m_menuChecked == m_model->modelText())
        return;
    m_menuModels = options;
    m_menuChecked = m_model->modelText();
    QMenu *menu = m_modelField->menu();
    menu->clear();
    auto *group = new QActionGroup(menu);
    for (const QString &name : options) {
        QAction *action = menu->addAction(AISettingsTab::modelLabel(name));
        action->setCheckable(true);
        action->setChecked(name == m_model->modelText());
        group->addAction(action);
        QPointer<AISettingsTab> model(m_model);
        connect(action, &QAction::triggered, m_model, [model, name] {
            if (model)
                model->chooseModel(name);
        });
    }
}

void AISettingsTabWidget::sync()
{
    const QString modelText = m_model->modelText();
    m_modelField->setValue(modelText.isEmpty() ? tr("Choose a model\u2026") : AISettingsTab::modelLabel(modelText),
        modelText.isEmpty());
    rebuildMenu();
    m_token->setText(m_model->fieldValue());
    m_test->setText(m_model->isTesting() ? tr("Testing\u2026") : tr("Test connection"));
    m_test->setEnabled(m_model->canTest());
    const QString testStatus = m_model->testStatus();
    m_testStatus->setText(testStatus);
    KitLabels::setColor(m_testStatus, m_model->testMessage() ? BrandPalette::textSecondary : BrandPalette::textTertiary);
    m_save->setEnabled(m_model->canSave());
    m_remove->setEnabled(m_model->canRemove());
    m_keyringAction->setVisible(m_model->keyringDoubt().has_value());
    m_keyringAction->setText(m_model->keyringActionTitle());
    m_saveStatus->setText(m_model->saveStatus());
}
