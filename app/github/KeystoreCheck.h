#pragma once

#include <QByteArray>
#include <QString>

// Whether an Android keystore file opens with a password. Never changes the keystore.
namespace KeystoreCheck {

enum class Result {
    opens, // a PKCS#12 keystore the password opens
    wrongPassword, // read as PKCS#12, but the password does not open it (its MAC does not verify)
    cannotVerify, // a Java KeyStore (JKS), or anything else that cannot be read as PKCS#12
    tooManyRounds, // a PKCS#12 keystore that asks for more password rounds than are checked here
};

// Synchronous; never throws.
Result check(const QByteArray &keystore, const QString &password);

} // namespace KeystoreCheck
