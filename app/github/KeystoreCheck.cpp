#include "app/github/KeystoreCheck.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

namespace KeystoreCheck {

Result check(const QByteArray &keystore, const QString &password)
{
    if (keystore.startsWith(QByteArray::fromHex("FEEDFEED")))
        return Result::cannotVerify;
    const auto *data = reinterpret_cast<const unsigned char *>(keystore.constData());
    PKCS12 *file = d2i_PKCS12(nullptr, &data, long(keystore.size()));
    if (!file) {
        ERR_clear_error();
        return Result::cannotVerify;
    }
    const QByteArray utf8 = password.toUtf8();
    Result result = Result::cannotVerify;
    if (!PKCS12_mac_present(file)) {
        result = Result::cannotVerify;
    } else if (PKCS12_verify_mac(file, utf8.constData(), int(utf8.size())) != 1) {
        result = Result::wrongPassword;
    } else {
        EVP_PKEY *key = nullptr;
        X509 *certificate = nullptr;
        if (PKCS12_parse(file, utf8.constData(), &key, &certificate, nullptr) == 1)
            result = Result::opens;
        EVP_PKEY_free(key);
        X509_free(certificate);
    }
    PKCS12_free(file);
    ERR_clear_error();
    return result;
}

} // namespace KeystoreCheck
