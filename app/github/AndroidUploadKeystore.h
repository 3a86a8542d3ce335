#pragma once

#include "app/secrets/DerEncoder.h"

#include <QCoroTask>

// Android upload keystores, made with the DER / PKCS#12 encoder.
namespace AndroidUploadKeystore {

// A self-signed X.509 v3 certificate (SHA-256 with RSA, 25 years from now) whose issuer and
// subject are the common name ("Upload" when empty). Throws KeyMaterialError (`signing`).
QByteArray selfSignedCertificate(const QString &commonName, const RsaPrivateKey &key, const QByteArray &publicKeyPkcs1);
// A new upload keystore: a fresh 2048-bit RSA key and its certificate in a PKCS#12 file whose
// one password encrypts the key and keys the MAC; both bags carry the alias as friendly name.
// Runs on the thread pool (key generation takes a moment). Throws KeyMaterialError.
QCoro::Task<QByteArray> generate(QString alias, QString password);
// The same work, on the calling thread.
QByteArray generateBlocking(const QString &alias, const QString &password);

} // namespace AndroidUploadKeystore
