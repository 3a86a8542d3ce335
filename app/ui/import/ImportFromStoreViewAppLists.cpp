// The stores' app lists behind the form: the App Store Connect apps of the chosen key, the Play
// apps of the chosen service account, and the package name probed from the bundle identifier
// when the Play list cannot be read.

#include "app/core/Utf8.h"
#include "app/core/Blanks.h"
#include "app/ui/import/ImportFromStoreView.h"

#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"

#include <QPointer>


// Starts the App Store listing anew for the chosen key: the running task, the old apps and the
// manual field go first, then the key is read. With no key ID, issuer ID or usable PEM, the state
// returns to idle and no request is made.
void ImportFromStoreView::loadAppleApps()
{
    m_appleListTask.cancel();
    setAppleApps({});
    m_appleManualEntry = false;
    const auto set = credential(m_ascCredentialID);
    std::optional<QString> pem;
    if (set && set->ascKeyID() && !set->ascKeyID()->isEmpty() && set->ascIssuerID() && !set->ascIssuerID()->isEmpty()) {
        const auto secret = secretFor(set->id());
        if (secret.cannotTell()) {
            // Said as such: the key may well be kept; the list loads once the keyring answers.
            m_appleAppsState = AppListState::failed(secret.describe());
            Q_EMIT changed();
            return;
        }
        if (secret.isFound())
            pem = strictUtf8(secret.value());
    }
    if (!pem) {
        // The validation explains an unusable key when "Import" is pressed.
        m_appleAppsState = {};
        Q_EMIT changed();
        return;
    }
    // Loading is set before the task starts, because a QCoro task runs at once up to its first
    // suspension and may already have set the final state when the call returns.
    m_appleAppsState = {AppListState::Kind::loading, {}};
    listAppleTask({*set->ascKeyID(), *set->ascIssuerID(), *pem}, m_appleListTask.start());
    Q_EMIT changed();
}

QCoro::Task<void> ImportFromStoreView::listAppleTask(ASCUploader::Credentials credentials, std::shared_ptr<CancelToken> token)
{
    // The model can be destroyed while the list is awaited, so this guarded pointer is tested
    // before a member is touched again. The service function is copied into the coroutine frame
    // for the same reason.
    QPointer self(this);
    const auto list = m_services.listAppleApps;
    std::optional<QList<ASCDownloader::AppSummary>> apps;
    std::exception_ptr failure;
    try {
        apps = co_await list(std::move(credentials));
    } catch (...) {
        failure = std::current_exception();
    }
    // A reload cancels this token; without the test, a slow answer for the former key would
    // replace the apps of the current one.
    if (!self || token->isCancelled())
        co_return;
    if (apps) {
        setAppleApps(*apps);
        m_appleAppsState = {AppListState::Kind::loaded, {}};
        // An account with a single app needs no choice, but a bundle identifier already in the
        // field is kept. With two apps the field stays empty until the user picks.
        if (m_bundleID.isEmpty() && apps->size() == 1)
            setBundleID(apps->first().bundleID);
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            m_appleAppsState = AppListState::failed(UserFacing::report(error, UserFacing::Activity::importing));
        }
        // After a failure there are no apps to pick from, so the identifier field opens for
        // typing.
        m_appleManualEntry = true;
    }
    Q_EMIT changed();
}

// Stops the package name probe along with the listing, since both used the former account's
// secret. No chosen account, no secret and a keyring that cannot tell all end in idle, without a
// request.
void ImportFromStoreView::loadPlayApps()
{
    m_playListTask.cancel();
    m_guessTask.cancel();
    m_playApps.clear();
    m_playManualEntry = false;
    const auto secret = m_playCredentialID ? secretFor(*m_playCredentialID) : SecretRead<QByteArray>::none();
    if (!secret.isFound()) {
        setPlayAppsState(PlayListState::idle);
        Q_EMIT changed();
        return;
    }
    setPlayAppsState(PlayListState::loading);
    listPlayTask(secret.value(), m_playListTask.start());
    Q_EMIT changed();
}

QCoro::Task<void> ImportFromStoreView::listPlayTask(QByteArray secret, std::shared_ptr<CancelToken> token)
{
    QPointer self(this);
    const auto list = m_services.listPlayApps;
    // The shared context is copied, so the token set on it cancels this listing alone.
    PlayContext context = m_services.play;
    context.cancel = token;
    std::optional<QList<PlayAppLister::AppSummary>> apps;
    try {
        apps = co_await list(std::move(secret), std::move(context));
    } catch (const std::exception &) {
        // The list is optional: the package name can be typed (and is probed for).
    }
    if (!self || token->isCancelled())
        co_return;
    if (apps) {
        m_playApps = *apps;
        setPlayAppsState(PlayListState::loaded);
        if (canAutoFillPackageName() && apps->size() == 1)
            m_packageName = apps->first().packageName;
    } else {
        setPlayAppsState(PlayListState::unavailable);
    }
    Q_EMIT changed();
}

// Probes for a package named like the bundle identifier, as a fallback: it needs a platform other
// than iOS, a package field that may be filled, a bundle identifier that is not blank, a readable
// account secret and a Play list that ended as unavailable. While the list is idle, loading or
// loaded, nothing is probed.
void ImportFromStoreView::guessPackageFromBundleID()
{
    if (!m_platform || *m_platform == ImportPlatform::ios || !canAutoFillPackageName()
        || trimSpaceSeparators(m_bundleID).isEmpty() || !m_playCredentialID)
        return;
    const auto secret = secretFor(*m_playCredentialID);
    if (!secret.isFound() || m_playAppsState != PlayListState::unavailable)
        return;
    m_guessTask.cancel();
    guessTask(m_bundleID, secret.value(), m_guessTask.start());
}

QCoro::Task<void> ImportFromStoreView::guessTask(QString bundleID, QByteArray secret, std::shared_ptr<CancelToken> token)
{
    QPointer self(this);
    const auto probe = m_services.probePackage;
    PlayContext context = m_services.play;
    context.cancel = token;
    const std::optional<QString> name = co_await probe(std::move(bundleID), std::move(secret), std::move(context));
    // The field is tested again because the user may have typed a package name while the probe
    // ran. No match leaves it as it was.
    if (!self || token->isCancelled() || !name || !canAutoFillPackageName())
        co_return;
    m_packageName = *name;
    m_autoFilledPackageName = *name;
    Q_EMIT changed();
}
