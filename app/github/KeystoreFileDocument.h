#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// A keystore file as the open and save panels hand it over: the bytes, nothing else. Reading
// takes any file; writing replaces the file atomically. Shared by every screen that imports or
// exports an Android upload keystore.
struct KeystoreFileDocument
{
    QByteArray data;

    // The whole file; nothing when it cannot be read (a missing or unreadable file, a folder).
    static std::optional<KeystoreFileDocument> read(const QString &path);
    // Throws BrevanoError with the file system's reason when the file cannot be written.
    void write(const QString &path) const;

    // The open panel's filters: keystore extensions first, then any file.
    static QStringList nameFilters();
};

namespace KeystoreFiles {

// A new upload keystore (PKCS#12, RSA 2048) whose one password protects the file and the key.
// The key is made on the thread pool; errors are AndroidKeystoreGenerator::Generror.
QCoro::Task<QByteArray> generateKeystore(QString alias, QString password);

} // namespace KeystoreFiles
