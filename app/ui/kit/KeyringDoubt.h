#pragma once

#include "app/core/SecretStore.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class ProfileStore;

// What a screen says of a secret the keyring cannot tell about (locked, not answering, ...): that
// the keyring is locked or not answering, with Unlock or Try Again. Never that the secret is
// missing, incomplete or not connected: it may well be kept. Screens read again by themselves on
// KeyringAnswers::answeredAgain once the keyring answers.
//
// A desktop with no keyring yet is named too: a read then truly finds nothing, but the screen says
// "No keyring yet" with Create Keyring rather than that a secret is missing.
namespace KeyringDoubt {

// A short status for a row or a badge: "Keyring locked", "Keyring not answering", "No keyring
// yet", ...
QString badge(SecretStore::Status why);
// The keyring's own sentence (SecretStore::describe).
QString message(SecretStore::Status why);
// "Unlock" for a locked keyring, "Create Keyring" when there is none yet, else "Try Again".
QString actionTitle(SecretStore::Status why);
// Unlock asks the desktop's unlock prompt, Create Keyring its prompt to make one; Try Again asks
// the keyring whether it answers now. Either way the answer is noted in KeyringAnswers, so the
// screens that could not tell read again.
QCoro::Task<SecretStore::Status> act(SecretStore::Status why);
// `act`, then `then` once the keyring has answered, unless `owner` is gone by then.
void actFor(QObject *owner, SecretStore::Status why, std::function<void()> then);

// The same through this profile store's prompt (the window's shares it; ProfileStore::shared()
// by default).
QCoro::Task<SecretStore::Status> act(SecretStore::Status why, ProfileStore &profiles);

// `noKeyring` when a read that found nothing found it because there is no keyring yet
// (KeyringAnswers::noKeyring), else nothing.
std::optional<SecretStore::Status> ofNone();

} // namespace KeyringDoubt
