/*
 * Supplies a generated signing key and a clock whose time moves only when something sleeps on it.
 */
#include "tests/support/PublishPeers.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace testsupport {

const QByteArray &rsaPrivateKeyPem()
{
    // The initialiser runs once, on the first call, so later callers share the same bytes.
    static const QByteArray pem = [] {
        EVP_PKEY *key = EVP_RSA_gen(2048);
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        char *data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        // A deep copy, because data points into memory that BIO_free releases.
        QByteArray bytes(data, int(length));
        BIO_free(bio);
        EVP_PKEY_free(key);
        return bytes;
    }();
    return pem;
}

QCoro::Task<void> InstantClock::sleep(std::chrono::milliseconds duration)
{
    m_now = m_now.addMSecs(duration.count());
    co_return;
}

} // namespace testsupport
