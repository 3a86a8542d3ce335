#pragma once

#include "app/core/KeyringPromises.h"
#include "app/core/SecretStore.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class BrandButton;
class BrandInputField;
class BrandMenuField;
class BrandSecondaryButton;
class QLabel;

// The AI page: the user's Claude subscription token or Anthropic API key (tested against the
// chosen model, then stored in the keyring, or removed) and the Claude model the writers use.
// A stored token is never read back into the page: it only shows that one is saved, and only a
// newly typed token is tested and saved. Main thread.
class AISettingsTab : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // One short request with the typed token (AnthropicClient::send by default).
        std::function<QCoro::Task<QString>(QString token, QString model)> test;
        // The desktop's prompt to create or unlock the keyring, or a look whether it answers
        // (KeyringDoubt::act by default).
        std::function<QCoro::Task<SecretStore::Status>(SecretStore::Status)> actOnKeyring;
    };

    explicit AISettingsTab(Services services = {}, QObject *parent = nullptr);
    ~AISettingsTab() override;

    static QStringList fixedModels(); // haiku (the default), sonnet, opus
    // The fixed list and a stored name it does not have.
    QStringList modelOptions() const;
    // "claude-haiku-4-5 (default)" for the default, else the name.
    static QString modelLabel(const QString &name);
    static QString tokenPlaceholder();
    static QUrl tokenPage(); // the Claude web app's "/settings/profile" (its host is "ai.claudeWebURL")

    const QString &modelText() const { return m_modelText; }
    bool hasSavedToken() const { return m_hasSavedToken; }
    const QString &fieldValue() const { return m_fieldValue; }
    const std::optional<QString> &saveMessage() const { return m_saveMessage; }
    bool isTesting() const { return m_testing; }
    const std::optional<QString> &testMessage() const { return m_testMessage; }
    bool testedOK() const { return m_testedOK; }

    QString trimmedToken() const { return m_fieldValue.trimmed(); }
    bool canTest() const { return !m_testing && !trimmedToken().isEmpty(); }
    bool canSave() const;
    // Also while the keyring cannot tell whether a token is kept: Remove is never disabled for that.
    // Never where nothing can be removed: no keyring yet, no Secret Service or no session bus.
    bool canRemove() const;
    // Why the keyring could not tell whether a token is kept, at the last look (or `noKeyring`:
    // none is kept as there is no keyring yet); nothing while it answers. The page then names the
    // keyring and offers Unlock, Create Keyring or Try Again.
    const std::optional<SecretStore::Status> &keyringDoubt() const { return m_keyringDoubt; }
    QString keyringActionTitle() const;
    void actOnKeyring();
    // The text beside the test button: the result, or what a test would check; empty for none.
    QString testStatus() const;
    // The text beside Save and Remove: the last result, else that a token is saved.
    QString saveStatus() const;
    // What the page says of a save, or a removal, the keyring did not confirm yet.
    static QString unconfirmedSaveText();
    static QString unconfirmedRemovalText();
    // A save the keyring did not keep, over a token saved before or none.
    static QString notKeptText(bool keptBefore);
    // What the page says of a save that waits for the keyring, by why it waits.
    static QString interruptedSaveText(SecretStore::Status why, bool creationDeclined);

    // Each time the page shows: the stored model and whether a token is saved; the field empty.
    void appeared();
    void setFieldValue(const QString &text);
    void chooseModel(const QString &name);
    QCoro::Task<void> testConnection();
    // Stores the tested token. Over a token that is kept, asks first (`replaceQuestionRequested`);
    // while the keyring cannot tell whether one is kept, writes nothing and says why.
    // A save the keyring could not take (no keyring yet, locked, not answering, none running)
    // waits (`WaitingTokenSave`) for the rest of the run, also once the page is closed, and is made
    // once the keyring can take it, unless the user edited the field or tested again on this page
    // since. The token is never written anywhere else meanwhile.
    void save();
    // A tested token waits for the keyring to be saved.
    bool hasInterruptedSave() const;
    // The token's keyring item (this profile's).
    static bool isTokenItem(const KeyringPromises::Change &change);
    // The answer to the question: the token is stored over the kept one, or nothing happens.
    void confirmReplace();
    void cancelReplace();
    bool isAskingToReplace() const { return m_askingToReplace; }
    // "Removed." only once the token is gone; otherwise why it could not be removed.
    void remove();

Q_SIGNALS:
    void changed();
    // A save would replace the kept token: the question is to be asked once.
    void replaceQuestionRequested();

private:
    void resetTest();
    // What the keyring keeps: the token, none, or that it cannot tell (then `m_keyringDoubt`).
    std::optional<QString> readKept(bool &cannotTell);
    // Reads what is kept again (the keyring answered, locked or stopped answering) and shows it.
    void readKeptAgain();
    void store(const QString &token);
    // Over a kept token that differs, asks first; else stores.
    void storeOrAsk(const QString &token, const std::optional<QString> &kept);
    // The save that waited for the keyring goes on, once the keyring can keep the token.
    void resumeInterruptedSave();
    // Removes the kept token; a removal the keyring did not confirm is told once it is settled.
    void removeKept();
    // The keyring layer settled the latest change of the token, whoever made it.
    void promiseSettled(const KeyringPromises::Settled &settled);
    // A newer answered change took the place of the page's own unconfirmed one: read what is kept.
    void readUnconfirmedAgain();

    Services m_services;
    QString m_modelText;
    bool m_hasSavedToken = false;
    QString m_fieldValue;
    std::optional<QString> m_saveMessage;
    bool m_testing = false;
    std::optional<QString> m_testMessage;
    bool m_testedOK = false;
    QString m_lastTestedValue;
    std::optional<SecretStore::Status> m_keyringDoubt;
    // A remove refused because the keyring could not tell whether a token is kept: its message
    // names the keyring as it is now, and goes once the keyring answers.
    enum class Refused { nothing, remove };
    Refused m_refusedForDoubt = Refused::nothing;
    bool m_askingToReplace = false;
    // Create Keyring that made none: said before the keyring's sentence until the keyring answers.
    bool m_creationDeclined = false;
    // Edited or tested again on this page since a save began to wait: the wait is over once the
    // keyring answers, the field being the user's next step.
    bool m_touchedSinceWait = false;
    // The waiting save's token while its replace question is asked.
    std::optional<QString> m_resumingToken;
    // The token of a save whose write the keyring did not answer; it may have landed.
    std::optional<QString> m_unconfirmedSave;
    // A removal whose delete the keyring did not answer; the token is hidden meanwhile.
    bool m_unconfirmedRemoval = false;
};

class AISettingsTabWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AISettingsTabWidget(AISettingsTab *model, QWidget *parent = nullptr);
    AISettingsTab *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void rebuildMenu();

    AISettingsTab *m_model;
    BrandMenuField *m_modelField;
    BrandInputField *m_token;
    BrandButton *m_test;
    QLabel *m_testStatus;
    BrandSecondaryButton *m_save;
    BrandSecondaryButton *m_remove;
    BrandSecondaryButton *m_keyringAction;
    QLabel *m_saveStatus;
    QStringList m_menuModels;
    QString m_menuChecked;
};
