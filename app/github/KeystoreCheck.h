#pragma once

#include "app/secrets/KeyBundle.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CancelToken;

// Whether an Android keystore file opens with a password. Never changes the keystore.
namespace KeystoreCheck {

enum class Result {
    opens, // a PKCS#12 keystore the password opens
    wrongPassword, // read as PKCS#12, but the password does not open it (its MAC does not verify)
    cannotVerify, // a Java KeyStore (JKS), or anything else that cannot be read as PKCS#12
    tooManyRounds, // a PKCS#12 keystore that asks for more password rounds than are checked here
};

// The password rounds one check spends at most: a file sets them for its MAC and for each
// encrypted part and key, and a small file can ask for minutes of work.
struct Limits
{
    // For the MAC and for each encrypted part or key: what our own key bundles accept.
    qint64 perPart = KeyBundle::maximumIterations;
    // For all of them together: a MAC, the certificates and the key each at the most still pass.
    qint64 total = 3 * KeyBundle::maximumIterations;
};

// Synchronous. The work is summed as it goes, and a file that asks for more than `limits` gives
// `tooManyRounds`, before the password is tried where the file says it in the clear. The token is
// checked between the parts: a cancelled check throws `Cancelled`, which is all it ever throws.
Result check(const QByteArray &keystore, const QString &password, const std::shared_ptr<CancelToken> &cancel = {},
    Limits limits = {});

} // namespace KeystoreCheck
