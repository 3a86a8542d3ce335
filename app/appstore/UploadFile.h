#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

// A local file sent to App Store Connect in parts. Each part is read from disk when it is sent
// and the MD5 checksum is computed from the same reads as they go, so a 500 MB preview never
// sits in memory whole: at most one part (and a 1 MiB block for the checksum) does.
class UploadFile
{
public:
    // Opens the file of a local file URL; throws ASCUploader::UploadError::readFailed with the
    // reading error's description when it cannot be opened.
    explicit UploadFile(QUrl url);
    UploadFile(const UploadFile &) = delete;
    UploadFile &operator=(const UploadFile &) = delete;

    const QUrl &url() const noexcept { return m_url; }
    qint64 size() const noexcept { return m_size; }

    // The bytes from `offset` for `length`, cut at the end of the file. Throws readFailed when
    // the file cannot be read or has become shorter than it was when opened.
    QByteArray read(qint64 offset, qint64 length);

    // The MD5 digest of every byte of the file. Bytes already read in order are not read again.
    QByteArray md5();

private:
    void hash(qint64 offset, const QByteArray &bytes);
    [[noreturn]] void fail(const QString &reason) const;

    QUrl m_url;
    QFile m_file;
    qint64 m_size = 0;
    QCryptographicHash m_md5 {QCryptographicHash::Md5};
    qint64 m_hashedUpTo = 0;
    QByteArray m_digest;
};
