#pragma once

#include "app/core/SecretStore.h"
#include "app/model/ReleasePlatform.h"
#include "app/release/ReleaseNeed.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>
#include <utility>

class CredentialSet;
class ReleaseTarget;

// One line of the release setup check: what a release of the target would find right now.
struct SetupCheck
{
    // In place; put in place by the next release itself; a problem the user must solve.
    enum class State { ok, handled, problem };
    enum class Action { chooseFolder, connectGitHub, setUpWithGitHub, confirmPlayPermission, unlockKeyring };

    QUuid id = QUuid::createUuid();
    ReleasePlatform platform = ReleasePlatform::ios;
    QString title;
    QString detail;
    State state = State::ok;
    // Exactly one need on a need line; empty otherwise.
    QList<ReleaseNeed> needs;
    // An `ok` line that asks the user to check something on a store console.
    bool advisory = false;
    std::optional<QUrl> link;
    std::optional<QString> linkTitle;
    std::optional<Action> action;
    // On an `unlockKeyring` line: why the keyring could not tell (locked, not answering, ...).
    std::optional<SecretStore::Status> keyring;

    // The check's lines for the target, in order; every failure becomes a line. Main thread.
    static QCoro::Task<QList<SetupCheck>> run(
        std::shared_ptr<ReleaseTarget> target, QList<std::shared_ptr<CredentialSet>> credentials);

    using Secret = std::pair<QString, std::optional<QString>>;
    // The store key's and (Android) the keystore's Actions secrets a target's repository needs,
    // with their values from the keyring (absent when none is kept or the key is not text). The
    // iOS signing secrets are not among them. Throws SecretStoreError when the keyring cannot
    // tell a value: a value it could not show is not one that is missing.
    static QList<Secret> expectedSecrets(const ReleaseTarget &target, const QList<std::shared_ptr<CredentialSet>> &credentials);
};
