#include "app/github/KeystoreCheck.h"

#include "app/core/CancelToken.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <vector>

namespace KeystoreCheck {

namespace {

// The files of the older layout encrypt their parts with RC2, RC4 or single DES, which OpenSSL 3
// keeps in its legacy provider. Those are decrypted in a library context of their own, with the
// default provider beside the legacy one, so nothing else in the program (TLS above all) is offered
// the old ciphers. Made once, on first use from any thread; it lives as long as the process.
struct Ciphers
{
    OSSL_LIB_CTX *context = nullptr;
    bool legacy = false;
};

const Ciphers &ciphers()
{
    static const Ciphers made = [] {
        Ciphers out;
        out.context = OSSL_LIB_CTX_new();
        if (out.context && !OSSL_PROVIDER_load(out.context, "default")) {
            // Without the default provider the context decrypts nothing: the default context serves.
            OSSL_LIB_CTX_free(out.context);
            out.context = nullptr;
        }
        out.legacy = out.context && OSSL_PROVIDER_load(out.context, "legacy");
        ERR_clear_error();
        return out;
    }();
    return made;
}

// Whether the cipher a password-based encryption names can run in the context. Unknown schemes
// count as available: only a missing cipher is told as one.
bool cipherAvailable(const X509_ALGOR *algorithm)
{
    if (!algorithm)
        return true;
    const ASN1_OBJECT *oid = nullptr;
    int type = 0;
    const void *value = nullptr;
    X509_ALGOR_get0(&oid, &type, &value, algorithm);
    int cipher = NID_undef;
    if (OBJ_obj2nid(oid) == NID_pbes2) {
        if (type != V_ASN1_SEQUENCE || !value)
            return true;
        PBE2PARAM *pbe2
            = static_cast<PBE2PARAM *>(ASN1_item_unpack(static_cast<const ASN1_STRING *>(value), ASN1_ITEM_rptr(PBE2PARAM)));
        if (!pbe2)
            return true;
        if (pbe2->encryption)
            cipher = OBJ_obj2nid(pbe2->encryption->algorithm);
        PBE2PARAM_free(pbe2);
    } else {
        int digest = NID_undef;
        if (!EVP_PBE_find(EVP_PBE_TYPE_OUTER, OBJ_obj2nid(oid), &cipher, &digest, nullptr))
            return true;
    }
    if (cipher == NID_undef)
        return true;
    EVP_CIPHER *fetched = EVP_CIPHER_fetch(ciphers().context, OBJ_nid2sn(cipher), nullptr);
    EVP_CIPHER_free(fetched);
    ERR_clear_error();
    return fetched != nullptr;
}

// A part or key that did not open once the password is known to be right: a cipher this computer
// lacks, or something unreadable.
Result unopened(const X509_ALGOR *algorithm)
{
    return !ciphers().legacy && !cipherAvailable(algorithm) ? Result::needsLegacyProvider : Result::cannotVerify;
}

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

// The rounds one check spends: each booking must fit the limit of one part and, with all before
// it, the limit of the whole check.
class Budget
{
public:
    explicit Budget(const Limits &limits)
        : m_limits(limits)
    { }

    bool take(qint64 count)
    {
        if (count < 1 || count > m_limits.perPart || count > m_limits.total - m_spent)
            return false;
        m_spent += count;
        return true;
    }

    // Parameters that cannot be read count as one round: OpenSSL refuses them before it hashes.
    bool take(const X509_ALGOR *algorithm) { return algorithm && take(rounds(algorithm).value_or(1)); }

private:
    Limits m_limits;
    qint64 m_spent = 0;
};

using Bags = STACK_OF(PKCS12_SAFEBAG);

struct BagsFree
{
    void operator()(Bags *bags) const { sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free); }
};
using OwnedBags = std::unique_ptr<Bags, BagsFree>;

const X509_ALGOR *keyAlgorithm(const PKCS12_SAFEBAG *bag)
{
    const X509_ALGOR *algorithm = nullptr;
    if (const X509_SIG *shrouded = PKCS12_SAFEBAG_get0_pkcs8(bag))
        X509_SIG_get0(shrouded, &algorithm, nullptr);
    return algorithm;
}

// Books the rounds of every shrouded key among the bags, nested contents included: `opens` when
// they fit the budget, `tooManyRounds` when they pass it, `nestedTooDeep` when the nesting goes
// deeper than any keystore does.
Result bookKeys(const Bags *bags, Budget &budget, int depth = 0)
{
    if (depth > 4)
        return Result::nestedTooDeep;
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
        const int kind = PKCS12_SAFEBAG_get_nid(bag);
        if (kind == NID_pkcs8ShroudedKeyBag && !budget.take(keyAlgorithm(bag)))
            return Result::tooManyRounds;
        if (kind == NID_safeContentsBag) {
            if (const Result nested = bookKeys(PKCS12_SAFEBAG_get0_safes(bag), budget, depth + 1);
                nested != Result::opens)
                return nested;
        }
    }
    return Result::opens;
}

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertificateFree
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

// What the bags hold once opened: the private keys and the certificates, in the file's order.
struct Contents
{
    std::vector<std::unique_ptr<EVP_PKEY, KeyFree>> keys;
    std::vector<std::unique_ptr<X509, CertificateFree>> certificates;
};

// Whether every key and certificate among the bags opens with the password (what OpenSSL's own
// parse demands), checking the token before each key; what does not open says why.
Result bagsOpen(const Bags *bags, const QByteArray &password, const std::shared_ptr<CancelToken> &cancel, Contents &out)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_pkcs8ShroudedKeyBag: {
            CancelToken::check(cancel);
            PKCS8_PRIV_KEY_INFO *info
                = PKCS12_decrypt_skey_ex(bag, password.constData(), int(password.size()), ciphers().context, nullptr);
            EVP_PKEY *key = info ? EVP_PKCS82PKEY(info) : nullptr;
            PKCS8_PRIV_KEY_INFO_free(info);
            if (!key)
                return unopened(keyAlgorithm(bag));
            out.keys.emplace_back(key);
            break;
        }
        case NID_keyBag: {
            EVP_PKEY *key = EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag));
            if (!key)
                return Result::cannotVerify;
            out.keys.emplace_back(key);
            break;
        }
        case NID_certBag:
            if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
                X509 *certificate = PKCS12_SAFEBAG_get1_cert(bag);
                if (!certificate)
                    return Result::cannotVerify;
                out.certificates.emplace_back(certificate);
            }
            break;
        case NID_safeContentsBag:
            if (const Result nested = bagsOpen(PKCS12_SAFEBAG_get0_safes(bag), password, cancel, out);
                nested != Result::opens)
                return nested;
            break;
        default:
            break;
        }
    }
    return Result::opens;
}

Result checkFile(PKCS12 *file, const QByteArray &password, const std::shared_ptr<CancelToken> &cancel,
    const Limits &limits, Contents &contents)
{
    if (!PKCS12_mac_present(file))
        return Result::cannotVerify;
    Budget budget(limits);
    const ASN1_INTEGER *macRounds = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &macRounds, file);
    // An absent count means one round.
    const std::optional<qint64> count = macRounds ? integer(macRounds) : std::optional<qint64>(1);
    if (!count || !budget.take(*count))
        return Result::tooManyRounds;

    // What the file asks for in the clear (the encrypted parts, the keys of plain parts) is
    // booked before the password is tried at all.
    std::unique_ptr<STACK_OF(PKCS7), void (*)(STACK_OF(PKCS7) *)> safes(
        PKCS12_unpack_authsafes(file), [](STACK_OF(PKCS7) * all) { sk_PKCS7_pop_free(all, PKCS7_free); });
    std::vector<OwnedBags> opened;
    std::vector<PKCS7 *> encrypted;
    bool unreadable = !safes;
    for (int i = 0; safes && i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        const int kind = OBJ_obj2nid(safe->type);
        if (kind == NID_pkcs7_data) {
            OwnedBags bags(PKCS12_unpack_p7data(safe));
            if (!bags) {
                unreadable = true; // said once the password is known to be right
                continue;
            }
            if (const Result booked = bookKeys(bags.get(), budget); booked != Result::opens)
                return booked;
            opened.push_back(std::move(bags));
        } else if (kind == NID_pkcs7_encrypted) {
            const X509_ALGOR *algorithm = safe->d.encrypted && safe->d.encrypted->enc_data ? safe->d.encrypted->enc_data->algorithm : nullptr;
            if (!budget.take(algorithm))
                return Result::tooManyRounds;
            encrypted.push_back(safe);
        }
    }

    CancelToken::check(cancel);
    if (PKCS12_verify_mac(file, password.constData(), int(password.size())) != 1)
        return Result::wrongPassword;
    if (unreadable)
        return Result::cannotVerify;
    for (PKCS7 *safe : encrypted) {
        CancelToken::check(cancel);
        const X509_ALGOR *algorithm = safe->d.encrypted->enc_data->algorithm;
        if (!safe->d.encrypted->enc_data->enc_data)
            return Result::cannotVerify;
        OwnedBags bags(static_cast<Bags *>(PKCS12_item_decrypt_d2i_ex(algorithm, ASN1_ITEM_rptr(PKCS12_SAFEBAGS),
            password.constData(), int(password.size()), safe->d.encrypted->enc_data->enc_data, 1, ciphers().context,
            nullptr)));
        if (!bags)
            return unopened(algorithm);
        // The keys inside an encrypted part show their rounds only now.
        if (const Result booked = bookKeys(bags.get(), budget); booked != Result::opens)
            return booked;
        opened.push_back(std::move(bags));
    }
    for (const OwnedBags &bags : opened) {
        if (const Result result = bagsOpen(bags.get(), password, cancel, contents); result != Result::opens)
            return result;
    }
    return Result::opens;
}

} // namespace

Opened open(
    const QByteArray &keystore, const QString &password, const std::shared_ptr<CancelToken> &cancel, Limits limits)
{
    if (keystore.startsWith(QByteArray::fromHex("FEEDFEED")))
        return {};
    const auto *data = reinterpret_cast<const unsigned char *>(keystore.constData());
    PKCS12 *file = d2i_PKCS12(nullptr, &data, long(keystore.size()));
    if (!file) {
        ERR_clear_error();
        return {};
    }
    Opened opened;
    opened.pkcs12 = true;
    Contents contents;
    std::exception_ptr cancelled;
    try {
        opened.result = checkFile(file, password.toUtf8(), cancel, limits, contents);
    } catch (const Cancelled &) {
        cancelled = std::current_exception();
    }
    PKCS12_free(file);
    if (opened.result == Result::opens && !contents.keys.empty()) {
        // As OpenSSL's own parse pairs them: the first certificate the first key belongs to.
        EVP_PKEY *key = contents.keys.front().get();
        for (const auto &certificate : contents.certificates) {
            if (X509_check_private_key(certificate.get(), key) != 1)
                continue;
            unsigned char *der = nullptr;
            const int length = i2d_X509(certificate.get(), &der);
            if (length > 0)
                opened.certificate = QByteArray(reinterpret_cast<const char *>(der), length);
            OPENSSL_free(der);
            break;
        }
    }
    ERR_clear_error();
    if (cancelled)
        std::rethrow_exception(cancelled);
    return opened;
}

Result check(
    const QByteArray &keystore, const QString &password, const std::shared_ptr<CancelToken> &cancel, Limits limits)
{
    return open(keystore, password, cancel, limits).result;
}

bool readsOlderLayouts()
{
    return ciphers().legacy;
}

} // namespace KeystoreCheck
