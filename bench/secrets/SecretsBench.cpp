// Cost of the key bundle's password derivation and of signing store tokens.
#include "app/secrets/JWTSigner.h"
#include "app/secrets/KeyBundle.h"

#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

QString pemOf(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    const QString pem = QString::fromLatin1(data, qsizetype(length));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

QJsonObject claims()
{
    return {{QStringLiteral("iss"), QStringLiteral("57246542-96fe-1a63-e053-0824d011072a")},
        {QStringLiteral("iat"), qint64(1735689600)}, {QStringLiteral("exp"), qint64(1735690800)},
        {QStringLiteral("aud"), QStringLiteral("appstoreconnect-v1")}};
}

void deriveKey600k(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyBundle::deriveKey(
            QStringLiteral("correct horse battery staple"), QByteArray(16, 's'), KeyBundle::iterations));
}
BENCHMARK(deriveKey600k)->Unit(benchmark::kMillisecond);

void signES256(benchmark::State &state)
{
    const QString pem = pemOf(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    const QJsonObject header {{QStringLiteral("alg"), QStringLiteral("ES256")},
        {QStringLiteral("kid"), QStringLiteral("2X9R4HXF34")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(JWTSigner::signES256(header, claims(), pem));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(signES256)->Unit(benchmark::kMicrosecond);

void signRS256(benchmark::State &state)
{
    const QString pem = pemOf(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)));
    const QJsonObject header {
        {QStringLiteral("alg"), QStringLiteral("RS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(JWTSigner::signRS256(header, claims(), pem));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(signRS256)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
