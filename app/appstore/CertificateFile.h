#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class CancelToken;

// A distribution certificate as the user brings it: a .p12 (PKCS#12) file and the password set
// while exporting it, tried together in whatever layout the exporting tool wrote. Synchronous and
// bounded (see KeystoreCheck): callers run it off the main thread.
namespace CertificateFile {

enum class Verdict {
    opens,
    // The file is a .p12, and the password does not open it.
    wrongPassword,
    // Not a .p12 file at all (another kind of file, or bytes cut short).
    notACertificate,
    // A .p12 this check cannot open (no password check in it, or a part of an unknown kind).
    cannotVerify,
    // It asks for more password rounds than are tried here.
    tooManyRounds,
    // Its parts nest inside each other deeper than any exporting tool writes them.
    nestedTooDeep,
    // The older layout (RC2), and OpenSSL's legacy provider that reads it is not installed here.
    needsLegacyProvider,
};

struct Opened
{
    Verdict verdict = Verdict::notACertificate;
    // With `opens`: the certificate that goes with the file's private key, as DER.
    std::optional<QByteArray> certificate;
};

// Throws `Cancelled` once the token is cancelled, and nothing else.
Opened open(const QByteArray &file, const QString &password, const std::shared_ptr<CancelToken> &cancel = {});
Verdict check(const QByteArray &file, const QString &password, const std::shared_ptr<CancelToken> &cancel = {});

// A file with this verdict can never sign: it is refused where it is chosen, and a kept one needs
// replacing. The others may still open where the build runs, so they are only told.
bool unusable(Verdict verdict);

// The line under the password where the file was chosen; none for `opens`.
std::optional<QString> chosenText(Verdict verdict);
// The line under the password once a try answered: "Password is right." for `opens`, else as above;
// none before any answer.
std::optional<QString> triedText(const std::optional<Verdict> &verdict);

} // namespace CertificateFile
