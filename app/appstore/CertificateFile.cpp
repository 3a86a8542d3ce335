/*
 * Translates the outcome of KeystoreCheck into a Verdict, and a Verdict into the sentence shown to
 * the user. open() runs the actual check and check() drops its certificate, while unusable() and
 * the two text functions work on the verdict alone. No state is held here between calls.
 */
#include "app/appstore/CertificateFile.h"

#include "app/github/KeystoreCheck.h"

namespace CertificateFile {

Opened open(const QByteArray &file, const QString &password, const std::shared_ptr<CancelToken> &cancel)
{
    using Result = KeystoreCheck::Result;
    const KeystoreCheck::Opened opened = KeystoreCheck::open(file, password, cancel);
    // Settled before the result is looked at: the default Opened already says notACertificate and
    // holds no certificate, so whatever result came along is ignored.
    if (!opened.pkcs12)
        return {};
    // Only `opens` passes a certificate on. There is no default label, so a compiler that warns
    // about unhandled enumerators can point at a new Result.
    switch (opened.result) {
    case Result::opens:
        return {Verdict::opens, opened.certificate};
    case Result::wrongPassword:
        return {Verdict::wrongPassword, {}};
    case Result::cannotVerify:
        return {Verdict::cannotVerify, {}};
    case Result::tooManyRounds:
        return {Verdict::tooManyRounds, {}};
    case Result::nestedTooDeep:
        return {Verdict::nestedTooDeep, {}};
    case Result::needsLegacyProvider:
        return {Verdict::needsLegacyProvider, {}};
    }
    // Reached only by a result not listed above. It becomes cannotVerify, which unusable() doesn't
    // refuse, so an unknown outcome never blocks the file.
    return {Verdict::cannotVerify, {}};
}

Verdict check(const QByteArray &file, const QString &password, const std::shared_ptr<CancelToken> &cancel)
{
    return open(file, password, cancel).verdict;
}

bool unusable(Verdict verdict)
{
    return verdict == Verdict::wrongPassword || verdict == Verdict::notACertificate;
}

std::optional<QString> triedText(const std::optional<Verdict> &verdict)
{
    // No verdict means no try has answered yet; returning here also keeps the dereferences below
    // valid.
    if (!verdict)
        return std::nullopt;
    if (*verdict == Verdict::opens)
        return QStringLiteral("Password is right.");
    return chosenText(*verdict);
}

std::optional<QString> chosenText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::opens:
        // None here means there is nothing to report; triedText() handles `opens` before it calls
        // this function, so its confirmation isn't lost.
        return std::nullopt;
    case Verdict::wrongPassword:
        return QStringLiteral("That password doesn't open this certificate.");
    case Verdict::notACertificate:
        return QStringLiteral("That file isn't a .p12 certificate. Export the certificate from Keychain Access as a "
                              "Personal Information Exchange (.p12) file.");
    case Verdict::cannotVerify:
        return QStringLiteral("This certificate can't be opened here, so its password wasn't tried. Make sure it's "
                              "right.");
    case Verdict::tooManyRounds:
        return QStringLiteral("This certificate asks for more password rounds than are checked here, so its password "
                              "wasn't tried. Make sure it's right.");
    case Verdict::nestedTooDeep:
        return QStringLiteral("This certificate's parts are nested inside each other deeper than any exporting tool "
                              "writes them, so it wasn't read further and its password wasn't tried. Export the "
                              "certificate again and choose the new file.");
    case Verdict::needsLegacyProvider:
        return QStringLiteral("This certificate uses the older .p12 encryption, and OpenSSL's legacy provider that "
                              "opens it isn't installed on this computer, so its password wasn't tried. Make sure "
                              "it's right.");
    }
    return std::nullopt;
}

} // namespace CertificateFile
