/*
 * Moves a keystore between disk and memory as plain bytes and has new ones made in the background.
 * Nothing here looks inside the bytes, so a file of another kind is read just the same.
 */
#include "app/github/KeystoreFileDocument.h"

#include "app/model/SaveFile.h"

#include "app/core/Background.h"
#include "app/core/BrevanoError.h"
#include "app/github/AndroidUploadKeystore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

std::optional<KeystoreFileDocument> KeystoreFileDocument::read(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    KeystoreFileDocument document;
    document.data = file.readAll();
    // readAll returns the bytes it got even when reading broke off, so the error state is what
    // tells a cut file from a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return document;
}

void KeystoreFileDocument::write(const QString &path) const
{
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. Without a commit QSaveFile drops
    // its temporary file, so the old keystore stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !commitWhole(file)) {
        throw BrevanoError(QStringLiteral("The keystore file could not be written: %1").arg(file.errorString()),
            QStringLiteral("keystore file write failed"));
    }
}

QStringList KeystoreFileDocument::nameFilters()
{
    return {QStringLiteral("Keystores (*.jks *.keystore *.p12 *.pfx)"), QStringLiteral("All files (*)")};
}

namespace KeystoreFiles {

QCoro::Task<QByteArray> generateKeystore(QString alias, QString password)
{
    co_return co_await runInBackground([alias = std::move(alias), password = std::move(password)] {
        return AndroidUploadKeystore::generateBlocking(alias, password);
    });
}

} // namespace KeystoreFiles
