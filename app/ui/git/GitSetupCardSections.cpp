/*
 * Turns the card's state into the rows and texts it shows, and runs the longer jobs that fill that
 * state: the repository scan, the signing check and the making of a keystore. Each of these jobs
 * takes a number from its own counter, sets a busy flag and, after waiting, drops its answer if
 * the card is gone or the counter has moved on. A scan that finds a bundle ID starts a signing
 * check, and a created or imported keystore goes on to the password check. The texts are worked
 * out from the members at each call, so changed() is enough to refresh them.
 */
#include "app/ui/git/GitSetupCard.h"

#include "app/core/Blanks.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseText.h"
#include "app/secrets/AndroidKeystoreRecord.h"

#include <QFileInfo>
#include <QPointer>

// The card's sections: the repository scan and the local packages, "What we need from you", the
// build sections, the signing check and the upload keystore.

namespace {

constexpr qsizetype keystorePasswordLength = 24;

bool blank(const QString &text)
{
    return trimBlanks(text).isEmpty();
}

// The identifier the project's files give; a failed read gives none, and the field stays as it is.
QCoro::Task<std::optional<QString>> identifierIn(QString token, GitHubRepo repo, RepoProjectScanner::SubProject project)
{
    // The co_await stands inside the try, so a failure during the read is caught here and the scan
    // goes on.
    try {
        co_return co_await RepoProjectScanner::identifier(std::move(token), std::move(repo), std::move(project));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

// --- Repository card -----------------------------------------------------------------------------

QString GitSetupCard::accountMenuLabel() const
{
    const auto chosen = account();
    // A missing and an empty login are treated alike, so the label is never a bare "@".
    if (!chosen || !chosen->githubLogin() || chosen->githubLogin()->isEmpty())
        return tr("Account");
    return QStringLiteral("@") + *chosen->githubLogin();
}

QString GitSetupCard::accountItemLabel(const CredentialSet &account)
{
    if (account.githubLogin() && !account.githubLogin()->isEmpty())
        return QStringLiteral("@") + *account.githubLogin();
    return account.name();
}

void GitSetupCard::chooseAccount(const std::shared_ptr<CredentialSet> &chosen)
{
    if (!chosen)
        return;
    m_accountID = chosen->id();
    Q_EMIT changed();
    // Forced, because the list still holds the repositories of the account chosen before.
    loadRepos(true);
}

// Scans the shown platforms one after the other and fills their fields. A failed token or scan
// ends the whole run, while a failed identifier or package read costs only that value.
QCoro::Task<void> GitSetupCard::scanRepository()
{
    QPointer self(this);
    const auto chosen = account();
    if (!chosen || !m_selectedRepo)
        co_return;
    // Copied, since the user may select another repository while this scan waits; the whole run
    // stays with the one it began with.
    const GitHubRepo repo = *m_selectedRepo;
    const QList<ReleasePlatform> shown = platforms();
    // If scan 4 is waiting when scan 5 starts, current() turns false in scan 4. It then returns
    // without finish(), so it does not clear the busy flag that now belongs to scan 5.
    const quint64 generation = ++m_scanGeneration;
    // A newer scan owns the fields from here on.
    auto current = [&] { return self && generation == m_scanGeneration; };
    m_scanning = true;
    Q_EMIT changed();

    // Opens the build details when something is missing but never closes them, so a section the
    // user opened stays open.
    auto finish = [&] {
        if (needsBuildDetails())
            m_showAdvanced = true;
        m_scanning = false;
        Q_EMIT changed();
    };

    QString token;
    try {
        token = co_await GitHubClient::accessToken(chosen);
    } catch (const std::exception &) {
        if (current())
            finish();
        co_return;
    }
    if (!current())
        co_return;

    for (const ReleasePlatform platform : shown) {
        RepoProjectScanner::ScanResult found;
        try {
            found = co_await RepoProjectScanner::scan(token, repo, platform);
        } catch (const std::exception &) {
            if (current())
                finish();
            co_return;
        }
        if (!current())
            co_return;
        if (platform == ReleasePlatform::ios) {
            m_iosProjects = found.subProjects;
            // The first project found is preselected; finding none clears the selection left by an
            // earlier scan.
            m_iosProject = found.subProjects.isEmpty() ? std::nullopt : std::optional(found.subProjects.first());
            // A scheme read from the project replaces the field. Without one, the repository's
            // name is a stand-by that fills only an empty field.
            if (m_iosProject && m_iosProject->schemeGuess && !m_iosProject->schemeGuess->isEmpty())
                m_scheme = *m_iosProject->schemeGuess;
            else if (m_scheme.isEmpty())
                m_scheme = repo.name;
            Q_EMIT changed();
            if (m_iosProject) {
                // A copy again: setIosProject can change the member during the waits below.
                const RepoProjectScanner::SubProject project = *m_iosProject;
                // Awaited, so the packages are in place before the identifier is read; the scan
                // may have been replaced meanwhile, hence the test after it.
                co_await loadLocalPackages(token, repo, project);
                if (!current())
                    co_return;
                const std::optional<QString> identifier = co_await identifierIn(token, repo, project);
                if (!current())
                    co_return;
                if (identifier && !identifier->isEmpty()) {
                    m_bundleID = *identifier;
                    Q_EMIT changed();
                    // An earlier verdict was for another bundle ID, so the check runs again. It is
                    // not awaited and the scan does not wait for Apple's answer.
                    checkSigning();
                }
            }
        } else {
            m_androidProjects = found.subProjects;
            m_androidProject
                = found.subProjects.isEmpty() ? std::nullopt : std::optional(found.subProjects.first());
            Q_EMIT changed();
            if (m_androidProject) {
                // The module path is replaced only by one the scan really found; otherwise the
                // present value stays.
                if (m_androidProject->moduleGradlePath && !m_androidProject->moduleGradlePath->isEmpty())
                    m_moduleGradlePath = *m_androidProject->moduleGradlePath;
                const RepoProjectScanner::SubProject project = *m_androidProject;
                const std::optional<QString> identifier = co_await identifierIn(token, repo, project);
                if (!current())
                    co_return;
                if (identifier && !identifier->isEmpty())
                    m_packageName = *identifier;
                Q_EMIT changed();
            }
        }
    }
    finish();
}

// Lists the packages the project loads from outside its repository and links each to a repository.
// A failed read counts as no packages, and the new list replaces the old one either way.
QCoro::Task<void> GitSetupCard::loadLocalPackages(QString token, GitHubRepo repo, RepoProjectScanner::SubProject subProject)
{
    QPointer self(this);
    // Read without raising it: this is a part of the running scan, not a new one.
    const quint64 generation = m_scanGeneration;
    QStringList paths;
    try {
        paths = co_await RepoProjectScanner::localPackagePaths(token, repo, subProject);
    } catch (const std::exception &) {
        paths.clear();
    }
    // A scan of another selection started meanwhile: its packages are the ones that count.
    if (!self || generation != m_scanGeneration)
        co_return;
    QList<LocalPackageLink> saved;
    // Links saved earlier come from the first target that is not Android; further targets are not
    // asked.
    for (const auto &target : m_existingTargets) {
        if (!target->isAndroid()) {
            saved = target->localPackages();
            break;
        }
    }
    QList<LocalPackageLink> links;
    for (const QString &path : paths)
        links.append(packageLink(path, saved));
    m_localPackages = links;
    Q_EMIT changed();
}

// Tries three sources in turn: a saved link that names a repository, the best match among the
// account's repositories, and last an unlinked entry with branch "main" that the user has to
// complete.
LocalPackageLink GitSetupCard::packageLink(const QString &relativePath, const QList<LocalPackageLink> &existing) const
{
    for (const LocalPackageLink &link : existing) {
        if (link.relativePath != relativePath)
            continue;
        if (!link.repoFullName.isEmpty())
            return link;
        // A saved link without a repository answers nothing, so matching gets another try with the
        // present list.
        break;
    }
    // Only the last folder name counts, reduced to lower-case letters and digits: "../Kits/My-Kit"
    // gives "My-Kit" and then "mykit". A path without any piece is used whole.
    const QStringList pieces = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? relativePath : pieces.last();
    QString candidate;
    for (const QChar character : last.toLower()) {
        if (character.isLetterOrNumber())
            candidate.append(character);
    }
    if (const auto match = RepoMatcher::bestMatch({candidate}, m_repos))
        return {relativePath, match->repo.fullName, match->repo.defaultBranch, match->repo.isPrivate};
    return {relativePath, QString(), QStringLiteral("main"), false};
}

// Tells whether a shown platform lacks a value the user must type: scheme or team ID for iOS,
// package name for Android. Values made only of blanks count as missing.
bool GitSetupCard::needsBuildDetails() const
{
    const QList<ReleasePlatform> shown = platforms();
    if (shown.contains(ReleasePlatform::ios) && (blank(m_scheme) || effectiveTeamID().isEmpty()))
        return true;
    return shown.contains(ReleasePlatform::android) && blank(m_packageName);
}

// --- What we need from you -----------------------------------------------------------------------

QList<GitSetupCard::NeedRow> GitSetupCard::needRows() const
{
    QList<NeedRow> rows;
    const auto chosen = account();
    rows.append({NeedStatus::ready, tr("GitHub account"),
        chosen && chosen->githubLogin() ? tr("Connected as @%1").arg(*chosen->githubLogin()) : tr("Connected")});
    const QList<ReleasePlatform> shown = platforms();
    if (shown.contains(ReleasePlatform::ios)) {
        NeedRow key {m_ascCredentialID ? NeedStatus::ready : NeedStatus::missing,
            tr("App Store Connect key with the App Manager role"), {}};
        if (const auto chosenKey = ascCredential())
            key.detail = chosenKey->name();
        else
            key.detail = tr("Needed to sign the build and upload it. The role is chosen when the key is generated and "
                            "can't be changed later, so it has to be App Manager or Admin.");
        if (!m_ascCredentialID) {
            key.action = NeedAction::addAppStoreKey;
            key.actionLabel = tr("Add a key");
        }
        rows.append(key);
        NeedRow signing {signingNeedStatus(), tr("Signing certificate and profile"), signingStatusText()};
        // The row takes its status, text and action from three methods that read the same members,
        // so a change to one of them has to be matched in the others.
        if (offersOwnSigning()) {
            signing.action = NeedAction::useOwnSigning;
            signing.actionLabel = tr("Use mine instead");
        }
        rows.append(signing);
    }
    if (shown.contains(ReleasePlatform::android)) {
        NeedRow key {m_playCredentialID ? NeedStatus::ready : NeedStatus::missing, tr("Play Store service account"), {}};
        if (!m_playCredentialID) {
            key.detail = tr("A JSON key whose account can release this app: in the Play Console, give it “Release apps "
                            "to testing tracks”.");
            key.action = NeedAction::addPlayKey;
            key.actionLabel = tr("Add a key");
        } else {
            // Stands as the text when none of the saved keys has the chosen ID.
            key.detail = tr("Selected");
            for (const auto &candidate : playCredentials()) {
                if (candidate->id() == *m_playCredentialID)
                    key.detail = candidate->name();
            }
        }
        rows.append(key);
        // Three cases: ready, a file that still needs its password, and no file at all. The last
        // two are both pending, since they are settled further down the card.
        NeedRow keystore {keystoreReady() ? NeedStatus::ready : NeedStatus::pending, tr("Android upload keystore"), {}};
        if (keystoreReady())
            keystore.detail = tr("Ready. The same key signs every build, as Google requires.");
        else if (!m_keystoreBase64.isEmpty())
            keystore.detail = m_keystoreFileName.value_or(tr("Keystore")) + tr(" imported. Enter its password below.");
        else
            keystore.detail = tr("Create one below, or import the .jks you already sign with.");
        rows.append(keystore);
    }
    return rows;
}

// Gives ready or pending, never missing. Manual signing needs a certificate, a profile and no
// refusal of the certificate; automatic signing needs a finished check whose verdict is looksFine,
// so a check under way takes the row back to pending.
GitSetupCard::NeedStatus GitSetupCard::signingNeedStatus() const
{
    if (m_signing == ReleaseSigning::manual)
        return !m_p12Base64.isEmpty() && !m_profileBase64.isEmpty() && !certificateRefused() ? NeedStatus::ready
                                                                                            : NeedStatus::pending;
    if (m_checkingSigning || !m_signingCheck)
        return NeedStatus::pending;
    return m_signingCheck->verdict.kind == ASCSigningCheck::Verdict::Kind::looksFine ? NeedStatus::ready
                                                                                     : NeedStatus::pending;
}

QString GitSetupCard::signingStatusText() const
{
    if (m_signing == ReleaseSigning::manual) {
        if (m_p12Base64.isEmpty())
            return tr("Import your distribution certificate and provisioning profile below.");
        // Both dereferences rest on certificateRefused() being true only when a check is stored
        // and has a text to show. A change to that method has to keep this.
        if (certificateRefused())
            return *CertificateFile::chosenText(*m_certificateCheck);
        if (m_certificateIsShared)
            return m_profileBase64.isEmpty()
                ? tr("Using the certificate you already saved. The profile for this app is imported below.")
                : tr("Using the certificate you already saved, plus the profile for this app.");
        return m_profileBase64.isEmpty() ? tr("Certificate ready. The profile for this app is imported below.")
                                         : tr("Certificate and profile ready.");
    }
    // Tested before the stored result, which may belong to an earlier key or bundle ID while a new
    // check runs.
    if (m_checkingSigning)
        return tr("Asking App Store Connect what your team already has…");
    if (!m_signingCheck)
        return tr("Apple issues these during the build, or you use the ones you already have.");
    if (m_signingCheck->verdict.kind == ASCSigningCheck::Verdict::Kind::looksFine)
        return tr("Apple issues these during the build. Nothing for you to do.");
    // Every other verdict brings its own explanation.
    return m_signingCheck->verdict.text;
}

// Own files are offered only when Apple's answer asks for them, and not once the user has already
// switched to manual signing.
bool GitSetupCard::offersOwnSigning() const
{
    return m_signing == ReleaseSigning::automatic && m_signingCheck
        && m_signingCheck->verdict.kind == ASCSigningCheck::Verdict::Kind::needsManualSigning;
}

QString GitSetupCard::signingLooksFineText() const
{
    // Without a check the count is 0. The second placeholder is only the plural ending: 1 gives "1
    // distribution certificate", 2 gives "2 distribution certificates".
    const int count = m_signingCheck ? m_signingCheck->distributionCertificates : 0;
    return tr("Your key can sign this app. Your team has %1 distribution certificate%2 and a matching App Store profile.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QList<std::pair<QString, QString>> GitSetupCard::buildValueRows(ReleasePlatform platform) const
{
    const QString notFound = tr("Not found yet");
    if (platform == ReleasePlatform::android)
        return {{tr("Gradle module"), m_moduleGradlePath},
            {tr("Package name"), m_packageName.isEmpty() ? notFound : m_packageName}};
    const QString team = effectiveTeamID();
    return {{tr("Xcode project"), m_iosProject ? m_iosProject->displayName : tr("Repository root")},
        {tr("Bundle ID"), m_bundleID.isEmpty() ? notFound : m_bundleID}, {tr("Team ID"), team.isEmpty() ? notFound : team}};
}

QString GitSetupCard::keyLabel(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? tr("Play Store service account") : tr("App Store Connect key");
}

// --- Local packages and build details ------------------------------------------------------------

QString GitSetupCard::subProjectLabel(const RepoProjectScanner::SubProject &project)
{
    // An empty sub-path means the top of the repository. A project "Demo" in the folder "ios" is
    // shown as "Demo in ios".
    if (project.subPath.isEmpty())
        return project.displayName + tr(" (root)");
    return project.displayName + tr(" in ") + project.subPath;
}

QString GitSetupCard::teamIDPlaceholder() const
{
    // A hint for the empty field only: it takes the team name stored with the chosen key, if there
    // is one, and is not used as a value.
    if (const auto key = ascCredential(); key && key->ascTeamName())
        return *key->ascTeamName();
    return QStringLiteral("ABCDE12345");
}

QString GitSetupCard::localPackagesExplanation() const
{
    const QString count = m_localPackages.size() == 1 ? tr("a package") : tr("%1 packages").arg(m_localPackages.size());
    const QString repository = m_selectedRepo ? m_selectedRepo->name : tr("the repository");
    return tr("This project loads %1 from outside the repository. GitHub only checks out %2, so we clone each one "
              "before the build.")
        .arg(count, repository);
}

// Choosing a repository comes first, because whether it is private is known only after that. An
// empty result means there is nothing to say about a linked public repository.
QString GitSetupCard::packageNote(const LocalPackageLink &link)
{
    if (link.repoFullName.isEmpty())
        return tr("Pick the repository that holds this package.");
    if (link.isPrivate)
        return tr("Private repository, so your GitHub token is pushed as an encrypted secret to clone it.");
    return {};
}

// Changes the selection alone; scheme, bundle ID and packages keep the values they have.
void GitSetupCard::setIosProject(const RepoProjectScanner::SubProject &project)
{
    m_iosProject = project;
    Q_EMIT changed();
}

void GitSetupCard::setAndroidProject(const RepoProjectScanner::SubProject &project)
{
    m_androidProject = project;
    Q_EMIT changed();
}

// The index comes from a row on screen, and a scan may have put a shorter list in place since, so
// one out of range is ignored. No repository unlinks the package and brings back the same values
// packageLink uses when nothing matches.
void GitSetupCard::linkPackage(qsizetype index, const std::optional<GitHubRepo> &repo)
{
    if (index < 0 || index >= m_localPackages.size())
        return;
    LocalPackageLink &link = m_localPackages[index];
    link.repoFullName = repo ? repo->fullName : QString();
    link.branch = repo ? repo->defaultBranch : QStringLiteral("main");
    link.isPrivate = repo && repo->isPrivate;
    Q_EMIT changed();
}

// --- Signing check -------------------------------------------------------------------------------

QCoro::Task<void> GitSetupCard::checkSigning()
{
    QPointer self(this);
    // Only automatic iOS signing has something to ask App Store Connect. Without usable
    // credentials it also ends here, before the busy flag is set.
    if (!platforms().contains(ReleasePlatform::ios) || m_signing == ReleaseSigning::manual)
        co_return;
    const std::optional<ASCUploader::Credentials> credentials = chosenKeyCredentials();
    if (!credentials)
        co_return;
    // Raised before the wait, so of two checks under way only the one started last stores a result
    // and clears the busy flag.
    const quint64 generation = ++m_signingCheckGeneration;
    m_checkingSigning = true;
    Q_EMIT changed();
    // The bundle ID is trimmed for the request only; the field keeps what the user typed.
    const ASCSigningCheck::Result result
        = co_await m_services.signingCheck(*credentials, trimBlanks(m_bundleID));
    // Only the latest check speaks; an older one ends silently.
    if (!self || generation != m_signingCheckGeneration)
        co_return;
    m_signingCheck = result;
    m_checkingSigning = false;
    Q_EMIT changed();
}

// --- Upload keystore -----------------------------------------------------------------------------

QString GitSetupCard::keystoreSlug() const
{
    return keystoreSlugOf(m_selectedRepo ? m_selectedRepo->name : QString());
}

// Makes a name fit for both the key alias and the file. "My.App__2-" becomes "my.app__2-", then
// "my-app--2-", then "my-app-2-" and at last "my-app-2".
QString GitSetupCard::keystoreSlugOf(const QString &repoName)
{
    QString text = repoName.isEmpty() ? QStringLiteral("upload") : repoName;
    text = text.toLower();
    for (QChar &c : text) {
        if (!c.isLetterOrNumber())
            c = u'-';
    }
    // Repeated because one pass only halves a run: "----" becomes "--", and the next pass makes it
    // "-".
    while (text.contains(QStringLiteral("--")))
        text.replace(QStringLiteral("--"), QStringLiteral("-"));
    while (text.startsWith(u'-'))
        text.remove(0, 1);
    while (text.endsWith(u'-'))
        text.chop(1);
    // A name made only of signs, such as "___", has nothing left by now and falls back to the same
    // word as an empty name.
    return text.isEmpty() ? QStringLiteral("upload") : text;
}

QString GitSetupCard::keystoreStatusLine() const
{
    // A keystore the keyring cannot show may be kept: nothing here invites making another.
    if (m_keyringDoubt && !m_keystoreFileName)
        return SecretStore::describe(*m_keyringDoubt);
    return m_keystoreFileName.value_or(tr("None yet. Create one if you don't have a keystore."));
}

QCoro::Task<void> GitSetupCard::createKeystore()
{
    QPointer self(this);
    m_keystoreError.reset();
    // While the keyring cannot tell what it holds, a new keystore might take the place of a kept
    // one, so none is made and the reason is shown.
    if (m_keyringDoubt) {
        m_keystoreError = SecretStore::describe(*m_keyringDoubt);
        Q_EMIT changed();
        co_return;
    }
    // Taken once before the wait, so alias, file name and generated key agree even if another
    // repository is selected meanwhile.
    const QString slug = keystoreSlug();
    QString password;
    // Done before the counter and the busy flag are touched, so a failure here has nothing to
    // undo.
    try {
        password = ReleaseKeystore::randomPassword(keystorePasswordLength);
    } catch (const std::exception &error) {
        m_keystoreError = UserFacing::report(error, UserFacing::Activity::file);
        Q_EMIT changed();
        co_return;
    }
    const quint64 generation = ++m_keystoreCreateGeneration;
    m_isCreatingKeystore = true;
    Q_EMIT changed();
    QByteArray bytes;
    // Kept aside instead of shown in the catch: whether the card still exists and this is still
    // the latest create has to be known before any member is written.
    std::optional<QString> failure;
    try {
        bytes = co_await m_services.generateKeystore(slug, password);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::file);
    }
    // A later create replaces this one.
    if (!self || generation != m_keystoreCreateGeneration)
        co_return;
    m_isCreatingKeystore = false;
    if (failure) {
        m_keystoreError = failure;
        Q_EMIT changed();
        co_return;
    }
    // Store and key share one password. All parts are set before the signal, so listeners never
    // see the new file with an old alias or password.
    m_keyAlias = slug;
    m_storePassword = password;
    m_keyPassword = password;
    m_keystoreBase64 = QString::fromLatin1(bytes.toBase64());
    m_keystoreFileName = slug + QStringLiteral(".jks");
    // The raw bytes wait here for exportKeystore; the Base64 text above is what the card goes on
    // working with.
    m_pendingKeystoreDoc = KeystoreFileDocument {bytes};
    Q_EMIT changed();
    // Replaces a verdict that belonged to the keystore held before.
    checkKeystorePassword();
}

QCoro::Task<void> GitSetupCard::importKeystore(QString path)
{
    const std::optional<QByteArray> bytes = co_await readPicked(path, &GitSetupCard::m_keystoreError);
    if (!bytes)
        co_return;
    const std::optional<KeystoreFileDocument> document = KeystoreFileDocument {*bytes};
    // A create still running must not overwrite the file the user chose.
    ++m_keystoreCreateGeneration;
    // The create that was just overtaken returns without clearing its flag, so it is cleared here.
    m_isCreatingKeystore = false;
    // Only a created keystore is offered for saving.
    m_pendingKeystoreDoc.reset();
    m_keystoreBase64 = QString::fromLatin1(document->data.toBase64());
    m_keystoreFileName = QFileInfo(path).fileName();
    m_keystoreError.reset();
    // The passwords belonged to the former file. With an empty one the check below takes its early
    // way out: it cancels a running try and clears the old verdict.
    m_storePassword.clear();
    m_keyPassword.clear();
    Q_EMIT changed();
    checkKeystorePassword();
}

// Does nothing unless a created keystore is waiting to be saved.
void GitSetupCard::exportKeystore(const QString &path)
{
    if (!m_pendingKeystoreDoc)
        return;
    try {
        m_pendingKeystoreDoc->write(path);
    } catch (const std::exception &error) {
        m_keystoreError = tr("The keystore was created and saved in the app, but writing the file failed: ")
            + UserFacing::report(error, UserFacing::Activity::file);
    }
    // Runs after a failed write too, so the offer ends either way. The error text stays, and the
    // card still holds the keystore.
    keystoreExportClosed();
}

// Ends the offer to save by dropping the raw copy; m_keystoreBase64 and the passwords are not
// touched.
void GitSetupCard::keystoreExportClosed()
{
    m_pendingKeystoreDoc.reset();
    Q_EMIT changed();
}
