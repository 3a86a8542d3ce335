#pragma once

#include "app/core/SecretStore.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

// What a screen says of a secret the keyring cannot tell about (locked, not answering, ...): that
// the keyring is locked or not answering, with Unlock or Try Again. Never that the secret is
// missing, incomplete or not connected: it may well be kept. Screens read again by themselves on
// KeyringAnswers::answeredAgain once the keyring answers.
namespace KeyringDoubt {

// A short status for a row or a badge: "Keyring locked", "Keyring not answering", ...
QString badge(SecretStore::Status why);
// The keyring's own sentence (SecretStore::describe).
QString message(SecretStore::Status why);
// "Unlock" for a locked keyring, else "Try Again".
QString actionTitle(SecretStore::Status why);
// Unlock asks the desktop's unlock prompt; Try Again asks the keyring whether it answers now.
// Either way the answer is noted in KeyringAnswers, so the screens that could not tell read again.
QCoro::Task<SecretStore::Status> act(SecretStore::Status why);
// `act`, then `then` once the keyring has answered, unless `owner` is gone by then.
void actFor(QObject *owner, SecretStore::Status why, std::function<void()> then);

} // namespace KeyringDoubt
