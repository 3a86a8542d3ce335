#include "app/github/KeystoreCheck.h"

#include "app/secrets/KeyBundle.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <optional>

namespace KeystoreCheck {

namespace {

// A keystore sets how many rounds its password is hashed; a file that asks for more than our own
// key bundles accept would keep the check busy for minutes.
constexpr qint64 mostRounds = KeyBundle::maximumIterations;

std::optional<qint64> integer(const ASN1_INTEGER *value)
{
    int64_t number = 0;
    if (!value || ASN1_INTEGER_get_int64(&number, value) != 1)
        return std::nullopt;
    return qint64(number);
}

// The rounds a password-based encryption asks for: PKCS#12's own and PKCS#5 v1 schemes, or
// PBES2 with PBKDF2 (scrypt is bounded by OpenSSL's own memory limit: one round here). Nothing
// when the parameters cannot be read, which OpenSSL then refuses as well.
std::optional<qint64> rounds(const X509_ALGOR *algorithm)
{
    const ASN1_OBJECT *oid = nullptr;
    int type = 0;
    const void *value = nullptr;
    X509_ALGOR_get0(&oid, &type, &value, algorithm);
    if (type != V_ASN1_SEQUENCE || !value)
        return std::nullopt;
    const auto *parameters = static_cast<const ASN1_STRING *>(value);
    if (OBJ_obj2nid(oid) != NID_pbes2) {
        PBEPARAM *pbe = static_cast<PBEPARAM *>(ASN1_item_unpack(parameters, ASN1_ITEM_rptr(PBEPARAM)));
        if (!pbe)
            return std::nullopt;
        const std::optional<qint64> count = integer(pbe->iter);
        PBEPARAM_free(pbe);
        return count;
    }
    PBE2PARAM *pbe2 = static_cast<PBE2PARAM *>(ASN1_item_unpack(parameters, ASN1_ITEM_rptr(PBE2PARAM)));
    if (!pbe2)
        return std::nullopt;
    std::optional<qint64> count;
    if (pbe2->keyfunc && OBJ_obj2nid(pbe2->keyfunc->algorithm) != NID_id_pbkdf2) {
        count = 1;
    } else if (pbe2->keyfunc && pbe2->keyfunc->parameter) {
        PBKDF2PARAM *kdf = static_cast<PBKDF2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter));
        if (kdf) {
            count = integer(kdf->iter);
            PBKDF2PARAM_free(kdf);
        }
    }
    PBE2PARAM_free(pbe2);
    return count;
}

bool affordable(const X509_ALGOR *algorithm)
{
    const std::optional<qint64> count = rounds(algorithm);
    return !count || (*count >= 1 && *count <= mostRounds);
}

// Whether every shrouded key among the bags asks for rounds within the limit.
bool bagsAffordable(const STACK_OF(PKCS12_SAFEBAG) *bags, int depth)
{
    if (depth > 4)
        return false;
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
        const int kind = PKCS12_SAFEBAG_get_nid(bag);
        if (kind == NID_pkcs8ShroudedKeyBag) {
            const X509_ALGOR *algorithm = nullptr;
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
            if (!algorithm || !affordable(algorithm))
                return false;
        } else if (kind == NID_safeContentsBag) {
            if (!bagsAffordable(PKCS12_SAFEBAG_get0_safes(bag), depth + 1))
                return false;
        }
    }
    return true;
}

// The contents are read with the password, so only once the MAC has verified within the limit.
bool contentsAffordable(const PKCS12 *file, const QByteArray &password)
{
    STACK_OF(PKCS7) *safes = PKCS12_unpack_authsafes(file);
    if (!safes)
        return true; // unreadable: the parse below says so
    bool fine = true;
    for (int i = 0; fine && i < sk_PKCS7_num(safes); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
        const int kind = OBJ_obj2nid(safe->type);
        if (kind == NID_pkcs7_data) {
            bags = PKCS12_unpack_p7data(safe);
        } else if (kind == NID_pkcs7_encrypted) {
            const X509_ALGOR *algorithm = safe->d.encrypted && safe->d.encrypted->enc_data ? safe->d.encrypted->enc_data->algorithm : nullptr;
            if (!algorithm || !affordable(algorithm)) {
                fine = false;
                break;
            }
            bags = PKCS12_unpack_p7encdata(safe, password.constData(), int(password.size()));
        }
        if (bags)
            fine = bagsAffordable(bags, 0);
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    return fine;
}

} // namespace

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
    } else {
        const ASN1_INTEGER *macRounds = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &macRounds, file);
        // An absent count means one round.
        const std::optional<qint64> count = macRounds ? integer(macRounds) : std::optional<qint64>(1);
        if (!count || *count < 1 || *count > mostRounds) {
            result = Result::tooManyRounds;
        } else if (PKCS12_verify_mac(file, utf8.constData(), int(utf8.size())) != 1) {
            result = Result::wrongPassword;
        } else if (!contentsAffordable(file, utf8)) {
            result = Result::tooManyRounds;
        } else {
            EVP_PKEY *key = nullptr;
            X509 *certificate = nullptr;
            if (PKCS12_parse(file, utf8.constData(), &key, &certificate, nullptr) == 1)
                result = Result::opens;
            EVP_PKEY_free(key);
            X509_free(certificate);
        }
    }
    PKCS12_free(file);
    ERR_clear_error();
    return result;
}

} // namespace KeystoreCheck
