/*
 * Works out the build number a release carries. Text asked for wins; otherwise it is one more than
 * the higher of the number kept on the target and, for Apple releases with an App Store Connect
 * key, the last one Apple reports.
 */
#include "app/release/ReleaseRunner.h"

#include "app/core/Blanks.h"
#include "app/appstore/ASCDownloader.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseText.h"

namespace ReleaseRunner {

QCoro::Task<QString> nextBuildNumber(std::shared_ptr<ReleaseTarget> target, QString requested, Credentials credentials,
    Progress progress)
{
    const QString asked = requested.trimmed();
    // Returned trimmed but otherwise unchecked, before the keyring or the network is touched.
    if (!asked.isEmpty())
        co_return asked;

    // A missing or negative stored number counts as 0, so a first build becomes 1.
    const qint64 own = std::max<qint64>(target->lastBuildNumber().value_or(0), 0);
    qint64 number = own + 1;
    const auto found = target->isAndroid() ? SecretRead<std::shared_ptr<CredentialSet>>::none()
                                           : storeCredential(*target, credentials);
    // A key the keyring cannot show may well be kept: the number is not guessed without Apple's.
    const auto store = found.valueOrThrow().value_or(nullptr);
    if (store && store->type() == CredentialType::appStoreConnect) {
        if (const auto key = secretText(store->id()).valueOrThrow()) {
            if (progress)
                progress(QStringLiteral("Checking the last build number Apple has"));
            const ASCUploader::Credentials access {store->ascKeyID().value_or(QString()), store->ascIssuerID().value_or(QString()), *key};
            auto lookup = ASCDownloader::latestBuildNumber(access, trimBlanks(target->bundleID().value_or(QString())));
            const std::optional<qint64> apple = co_await std::move(lookup);
            // With 41 kept here and 57 at Apple this gives 58; if Apple has none, it stays 42.
            number = std::max(apple.value_or(0), own) + 1;
        }
    }
    const QString text = QString::number(number);
    if (progress)
        progress(QStringLiteral("Building as build ") + text);
    co_return text;
}

} // namespace ReleaseRunner
