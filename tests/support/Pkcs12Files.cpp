/*
 * Makes a throwaway key and self-signed certificate with the openssl command and packs them into a
 * PKCS#12 file in the chosen layout. All steps work in one temporary folder, each reading files
 * the one before wrote, and any failure throws std::runtime_error.
 */
#include "tests/support/Pkcs12Files.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace testsupport {

namespace {

// Blocks with no time limit. Error output is merged into standard output, so the exception carries
// what openssl printed.
void run(const QString &folder, const QStringList &arguments)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        throw std::runtime_error("the openssl command is not installed (scripts/install-deps installs it)");
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, arguments);
    // A process that fails to start makes waitForFinished return false, so it is reported here
    // too.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " + process.readAll().toStdString());
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace

P12File makeP12(P12Layout layout, const QString &password)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    const QString path = folder.path();
    // The key is written without a passphrase (-nodes), so the export below can read it without
    // prompting.
    run(path, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  "key.pem", "-out", "certificate.pem", "-subj", "/CN=Apple Distribution: Test", "-days", "30"});
    run(path, {"x509", "-in", "certificate.pem", "-outform", "DER", "-out", "certificate.der"});
    QStringList pack {"pkcs12", "-export", "-in", "certificate.pem", "-inkey", "key.pem", "-out", "file.p12",
        "-passout", "pass:" + password};
    // The aes layout adds no option and takes what openssl uses by default.
    if (layout == P12Layout::tripleDes)
        pack << "-descert";
    if (layout == P12Layout::legacyRc2)
        pack << "-legacy";
    run(path, pack);
    // The bytes are read here because the folder and its files are deleted on return.
    return {contents(folder.filePath("file.p12")), contents(folder.filePath("certificate.der"))};
}

const char *layoutName(P12Layout layout)
{
    switch (layout) {
    case P12Layout::aes:
        return "AES-256";
    case P12Layout::tripleDes:
        return "3DES";
    case P12Layout::legacyRc2:
        return "RC2-40";
    }
    return "?";
}

} // namespace testsupport
