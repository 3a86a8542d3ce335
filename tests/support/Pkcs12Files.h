#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The .p12 layouts the usual exporting tools write, as the openssl command makes them.
enum class P12Layout {
    aes, // today's default: AES-256 under PBKDF2, a SHA-256 MAC
    tripleDes, // "-descert": the certificate under 3DES
    legacyRc2, // "-legacy": the certificate under 40-bit RC2, as older tools wrote
};

struct P12File
{
    QByteArray bytes;
    // The certificate inside, as DER: a self-signed one that goes with the file's key.
    QByteArray certificate;
};

// Made by the openssl command (a test fails when it cannot run it); throws std::runtime_error
// with the command's words.
P12File makeP12(P12Layout layout, const QString &password);

// A name for test output.
const char *layoutName(P12Layout layout);

} // namespace testsupport
