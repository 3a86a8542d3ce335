#pragma once

#include "app/secrets/KeyBundle.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class CancelToken;

// Whether a PKCS#12 file (an Android keystore, a .p12 certificate) opens with a password, in every
// layout the usual tools write: AES (today's), 3DES, and the older RC2 and RC4. Never changes the file.
namespace KeystoreCheck {

enum class Result {
    opens, // a PKCS#12 keystore the password opens
    wrongPassword, // read as PKCS#12, but the password does not open it (its MAC does not verify)
    cannotVerify, // a Java KeyStore (JKS), or anything else that cannot be read as PKCS#12
    tooManyRounds, // a PKCS#12 keystore that asks for more password rounds than are checked here
    // A PKCS#12 keystore whose bags nest inside each other deeper than any tool writes them: not
    // read further, so its password is not tried.
    nestedTooDeep,
    // The password opens the MAC, but a part is encrypted with a cipher of the older layout (RC2,
    // RC4, single DES) and OpenSSL's legacy provider, which runs them, is not installed here.
    needsLegacyProvider,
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

// What a check found, with what an opened file holds.
struct Opened
{
    Result result = Result::cannotVerify;
    // The file is read as PKCS#12 at all (false for a Java KeyStore or bytes of no keystore).
    bool pkcs12 = false;
    // With `opens`: the certificate that goes with the file's private key, as DER.
    std::optional<QByteArray> certificate;
};
// The same check, keeping the certificate of the key (the first one the key matches).
Opened open(const QByteArray &keystore, const QString &password, const std::shared_ptr<CancelToken> &cancel = {},
    Limits limits = {});

// Whether files of the older layout can be read here: OpenSSL's legacy provider was found.
bool readsOlderLayouts();

} // namespace KeystoreCheck
