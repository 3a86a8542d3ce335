/*
 * Reads a local file in ranges and feeds the bytes into an MD5 as they pass. read() fetches and
 * hashes, md5() pulls what is still unhashed through read(), and m_hashedUpTo marks how far the
 * hash has come. The size is taken once on opening, and later reads are held to it.
 */
#include "app/appstore/UploadFile.h"

#include "app/appstore/ASCUploadError.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr qint64 checksumBlock = 1 << 20;

} // namespace

UploadFile::UploadFile(QUrl url)
    : m_url(std::move(url))
{
    if (!m_url.isLocalFile())
        fail(QCoreApplication::translate("ASCUploader", "it isn't a file on this computer"));
    const QString path = m_url.toLocalFile();
    if (QFileInfo(path).isDir())
        fail(QCoreApplication::translate("ASCUploader", "it is a folder"));
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        fail(m_file.errorString());
    m_size = m_file.size();
}

QByteArray UploadFile::read(qint64 offset, qint64 length)
{
    // An offset equal to the size is allowed and gives empty bytes.
    if (offset < 0 || length < 0 || offset > m_size)
        fail(QCoreApplication::translate("ASCUploader", "a part lies outside the file"));
    const qint64 wanted = std::min(length, m_size - offset);
    if (!m_file.seek(offset))
        fail(m_file.errorString());
    QByteArray bytes = m_file.read(wanted);
    // A short read without a file error means the file has shrunk since it was opened.
    if (bytes.size() != wanted) {
        if (m_file.error() != QFileDevice::NoError)
            fail(m_file.errorString());
        fail(QCoreApplication::translate("ASCUploader", "the file changed while it was being sent"));
    }
    hash(offset, bytes);
    return bytes;
}

QByteArray UploadFile::md5()
{
    if (!m_digest.isEmpty())
        return m_digest;
    // Each read() here moves the mark forward or throws, so the loop ends. An empty file skips it
    // and gets the MD5 of no bytes.
    while (m_hashedUpTo < m_size) {
        // Reads through read() so the block is hashed the same way a part is.
        read(m_hashedUpTo, std::min(checksumBlock, m_size - m_hashedUpTo));
    }
    m_digest = m_md5.result();
    return m_digest;
}

void UploadFile::hash(qint64 offset, const QByteArray &bytes)
{
    if (!m_digest.isEmpty())
        return;
    const qint64 end = offset + bytes.size();
    // Only a block that touches the mark and reaches past it counts. With the mark at 100, bytes
    // 50 to 150 add their last 50, while a block starting at 120 is skipped and md5() reads it
    // again later.
    if (offset > m_hashedUpTo || end <= m_hashedUpTo)
        return;
    m_md5.addData(QByteArrayView(bytes).sliced(m_hashedUpTo - offset));
    m_hashedUpTo = end;
}

void UploadFile::fail(const QString &reason) const
{
    throw ASCUploader::UploadError::readFailed(m_url, reason);
}
