/*
 * Keeps the state behind the settings home and builds the widget that shows it. The model works
 * its statuses out anew when asked, from the context, the profiles, the keyring and the vault, and
 * emits `changed` when one of them moves; the widget answers by reading the model again in sync.
 * Choosing a folder, exporting and adding keys are coroutines that may outlast the model, so they
 * hold a guarded pointer and test it after waiting. An export with keys takes two steps: runExport
 * leaves a finished export standing, and addKeysToExport or skipKeys turns it into the closing
 * message.
 */
#include "app/ui/settings/SettingsHome.h"

#include "app/ai/AIClient.h"
#include "app/core/AppUpdate.h"
#include "app/core/Background.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/model/RemoteFlags.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/KeyBundleProfile.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/VaultErasures.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/profiles/ProfileSheets.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/core/TutorialView.h"
#include "app/ui/core/TutorialViewWidget.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/FileReveal.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/HomePath.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/settings/KeySheets.h"
#include "app/ui/settings/LocalBackupImport.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The widget also uses these strings as the object names of the section rows, and sync looks those
// rows up by the same literals. A change here has to be made there and in settingsSectionFromRaw
// as well.
QString rawValue(SettingsSection section)
{
    return section == SettingsSection::credentials ? QStringLiteral("credentials") : QStringLiteral("ai");
}

// Matches exactly, case included. Other text, the empty one too, gives nullopt and not a default
// section, so the caller has to decide.
std::optional<SettingsSection> settingsSectionFromRaw(QStringView text)
{
    if (text == u"credentials")
        return SettingsSection::credentials;
    if (text == u"ai")
        return SettingsSection::ai;
    return std::nullopt;
}

QString settingsSectionTitle(SettingsSection section)
{
    return section == SettingsSection::credentials ? QStringLiteral("Store credentials") : QStringLiteral("AI");
}

SettingsHome::SettingsHome(ModelContext &context, ProfileStore &profiles, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_profiles(profiles)
    , m_services(std::move(services))
    , m_backupKey(ProfileSpace::currentScopedKey(QStringLiteral("iCloudBackupEnabled")))
{
    // A service the caller left empty is filled with the app's own, and one that was given stays,
    // so a caller can replace a single one of them.
    if (!m_services.googleEnabled)
        m_services.googleEnabled = [] { return RemoteFlags::enableGoogle(); };
    // The return type is spelled out because a lambda without it would deduce a plain VaultSync
    // and try to return a copy instead of the shared object.
    if (!m_services.vault)
        m_services.vault = []() -> VaultSync & { return VaultSync::shared(); };
    // The services below capture the context and not this object, so a call still running when
    // this object goes needs only the context to live on.
    ModelContext *ctx = &m_context;
    if (!m_services.hasKeyMaterial) {
        m_services.hasKeyMaterial = [ctx] {
            KeyBundleProfile profile(*ctx, KeychainStore::subscriptionTokenAccess());
            try {
                return !KeyBundle::gather(profile).isEmpty();
            } catch (const SecretStoreError &) {
                // Keys the keyring cannot show may be kept: the export offers to add them, and
                // adding them says what the keyring answers.
                return true;
            }
        };
    }
    if (!m_services.exportProjects)
        m_services.exportProjects = [](QList<std::shared_ptr<Project>> projects, bool hasKeys, QString parent,
                                        DataExport::ProgressCallback progress) {
            return DataExport::exportProjects(projects, hasKeys, parent, progress);
        };
    if (!m_services.addKeys)
        m_services.addKeys = [ctx](QString password, QString folder) {
            return DataExport::addKeys(password, *ctx, folder);
        };
    // The statuses follow the store, the profiles and the settings as they change.
    connect(&m_context, &ModelContext::objectInserted, this, &SettingsHome::changed);
    connect(&m_context, &ModelContext::objectRemoved, this, &SettingsHome::changed);
    connect(&m_context, &ModelContext::saved, this, &SettingsHome::changed);
    connect(&m_profiles, &ProfileStore::profilesChanged, this, &SettingsHome::changed);
    connect(&m_profiles, &ProfileStore::activeIDChanged, this, &SettingsHome::changed);
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, &SettingsHome::changed);
    connect(&vault(), &VaultSync::failureChanged, this, &SettingsHome::changed);
    // What the keyring could not tell is read again once it answers, and what it told is read
    // again once another reader hears it locked or silent, or that there is no keyring yet (that
    // news comes with a change of the doubt too).
    connect(&KeyringAnswers::shared(), &KeyringAnswers::doubtChanged, this, &SettingsHome::changed);
}

// Falls back to the personal profile when no listed profile has the active id. A single profile is
// told by its name alone; three profiles with "Work" active read "Using Work, 3 profiles".
SectionStatus SettingsHome::profileStatus() const
{
    Profile active = Profile::personal();
    for (const Profile &profile : m_profiles.profiles()) {
        if (profile.id == m_profiles.activeID()) {
            active = profile;
            break;
        }
    }
    if (m_profiles.profiles().size() < 2)
        return {active.name};
    return {tr("Using %1, %2 profiles").arg(active.name).arg(m_profiles.profiles().size())};
}

SectionStatus SettingsHome::credentialsStatus() const
{
    bool apple = false;
    bool play = false;
    std::optional<SecretStore::Status> doubt;
    const bool google = m_services.googleEnabled();
    for (const auto &credential : m_context.fetch<CredentialSet>()) {
        const bool isApple = credential->type() == CredentialType::appStoreConnect;
        const bool isPlay = google && credential->type() == CredentialType::googlePlay;
        // Passes over a credential of a store already found connected, which spares a look at its
        // keys, and one of a type that does not count here; with Google off, a Play credential is
        // among the latter. An incomplete credential leaves its store's flag false, so a later one
        // of the same type can still connect it.
        if ((isApple && apple) || (isPlay && play) || (!isApple && !isPlay))
            continue;
        const SecretPresence complete = CredentialSync::completeness(*credential);
        // The first doubt is kept for the message, and the loop goes on, since another credential
        // may still show the store to be connected.
        if (complete.cannotTell() && !doubt)
            doubt = complete.status();
        if (!complete.isFound())
            continue;
        apple = apple || isApple;
        play = play || isPlay;
    }
    // A key the keyring cannot show now may well be kept: the summary names the keyring instead
    // of calling a store not connected.
    if (doubt && !(apple && (play || !google)))
        return {KeyringDoubt::message(*doubt), true, false};
    // A doubt that gets this far concerns a store that another credential has connected, so it no
    // longer matters. One connected store is enough for the settled look: Play alone gives the
    // seal as well.
    if (play)
        return {apple ? tr("App Store Connect and Play Store connected") : tr("Play Store connected"), false, true};
    // Nothing is kept because there is no keyring yet to keep it in: named, not "not connected".
    if (const auto none = KeyringDoubt::ofNone(); none && !(apple && (play || !google)))
        return {KeyringDoubt::message(*none), true, false};
    // Play is not connected past this point, so Apple decides alone: without it the row asks for
    // action, with it the row is settled.
    if (!apple)
        return {tr("Not connected, needed to publish"), true, false};
    return {tr("App Store Connect connected"), false, true};
}

SectionStatus SettingsHome::aiStatus() const
{
    const SecretRead<QString> token = AIClient::claudeToken();
    // A token the keyring cannot show now is not a missing one.
    if (token.cannotTell())
        return {KeyringDoubt::message(token.status()), true};
    if (token.isNone()) {
        if (const auto none = KeyringDoubt::ofNone())
            return {KeyringDoubt::message(*none), true};
        // Neither flag is set, so a missing token reads in the neutral colour with no glyph,
        // unlike missing store credentials, which ask for attention.
        return {tr("Add your Claude token")};
    }
    return {tr("Claude token saved"), false, true};
}

SectionStatus SettingsHome::sectionStatus(SettingsSection section) const
{
    return section == SettingsSection::credentials ? credentialsStatus() : aiStatus();
}

// A setting not yet written counts as on, so once a folder is chosen backups stay on until the
// user turns them off.
bool SettingsHome::backupEnabled() const
{
    return UserDefaults::standard().boolValue(m_backupKey).value_or(true);
}

void SettingsHome::setBackupEnabled(bool on)
{
    // The vault sync reads the setting before every upload it schedules; the projects that are
    // not changed again get their copy from here.
    UserDefaults::standard().setValue(m_backupKey, on);
    // Comes after the write above, so that what the vault schedules from here already finds the
    // setting on.
    if (on)
        vault().startOver(m_context.fetch<Project>());
    else
        vault().stop();
    // setVaultFolder counts on this signal as well: it emits none of its own for the new folder or
    // its trouble.
    Q_EMIT changed();
}

bool SettingsHome::hasVaultFolder() const
{
    return VaultFolder::containerLocation(QString()).has_value();
}

// For display only: the home folder is shortened and the separators are the system's, so the text
// is not a path to open.
std::optional<QString> SettingsHome::vaultFolderText() const
{
    const std::optional<QString> folder = VaultFolder::containerLocation(QString());
    if (!folder)
        return std::nullopt;
    return QDir::toNativeSeparators(abbreviateHomePath(*folder));
}

// `folder` is taken by value because the coroutine reads it after it may have been suspended, when
// a caller's string could be gone.
QCoro::Task<void> SettingsHome::setVaultFolder(QString folder)
{
    QPointer self(this);
    // The mark is read and placed in the vault's own threads: a folder on a hung drive, or a pipe
    // at the mark's name, never holds the window.
    const auto latest = m_folderChoice.begin();
    const VaultFolder::Choice choice
        = co_await runInBackground([folder] { return VaultFolder::prepareChoice(folder); }, VaultFolder::pool());
    // Two things may have changed during the wait: this object may be gone, or finish() may turn
    // down the ticket that begin() gave. Either way the prepared choice is dropped before anything
    // is kept. `self` is tested first because m_folderChoice is a member.
    if (!self || !m_folderChoice.finish(latest))
        co_return;
    // Trouble from an earlier choice is cleared first, so a choice that is kept without an error
    // leaves no old message behind.
    m_folderTrouble.reset();
    if (const std::optional<VaultFolder::Error> trouble = VaultFolder::keepChoice(choice)) {
        // Notes the folder in use together with the message. folderTrouble() compares the two, so
        // the message drops out by itself when another folder takes its place.
        m_folderTrouble = FolderTrouble {
            VaultFolder::containerLocation(QString()).value_or(QString()), trouble->userMessage(), trouble->asksForFolder()};
    }
    // Choosing a folder turns backups on whatever the switch was left at. This is also how a
    // switch flipped with no folder, which the widget puts back to off, ends up on.
    setBackupEnabled(true);
    // A folder chosen again may be the vault's own drive that erases wait for.
    if (!VaultErasures::waiting().isEmpty())
        VaultErasures::shared().finishWaiting();
}

std::optional<QString> SettingsHome::folderTrouble() const
{
    // Stays a plain read: trouble that is over is no longer reported, but it is not cleared here,
    // so status queries can run at any time without changing state.
    if (!m_folderTrouble || VaultFolder::containerLocation(QString()) != m_folderTrouble->folder)
        return std::nullopt;
    // Marked since (a copy placed the mark once the cause was gone): the trouble is over.
    const std::optional<VaultFolder::Record> recorded = VaultFolder::record(m_folderTrouble->folder);
    if (recorded && !recorded->mark.isEmpty())
        return std::nullopt;
    return m_folderTrouble->message;
}

// The first condition that holds gives the text: no folder, switch off, a failed copy, trouble
// with the folder, and success last. backupRetry and backupAsksForFolder test the folder and the
// switch in the same way, so the buttons fit the message; a new case here needs a look at both.
SectionStatus SettingsHome::backupSwitchStatus() const
{
    // With nowhere to go nothing is backed up, whatever the switch was left at: the row says so,
    // and turning the switch on asks for the folder.
    if (!hasVaultFolder())
        return {tr("Projects stay on this device. Turn this on to choose a vault folder for backups.")};
    if (!backupEnabled())
        return {tr("Projects stay on this device")};
    // Every project whose copy failed is named until its own copy succeeds.
    if (const std::optional<QString> failure = vault().failure())
        return {*failure, true, false};
    // The copies to come fail the same way: never a tick for them.
    if (const std::optional<QString> trouble = folderTrouble())
        return {*trouble, true, false};
    return {tr("Projects back up to your vault folder"), false, true};
}

SettingsHome::BackupRetry SettingsHome::backupRetry() const
{
    // A folder only choosing it again confirms: Retry would only fail again.
    if (!hasVaultFolder() || !backupEnabled() || !vault().failure() || !vault().failureRetryHelps())
        return BackupRetry::hidden;
    // Busy keeps the button in its place while sync disables it, so a retry that is running cannot
    // be asked for twice from the row.
    return vault().isRetrying() ? BackupRetry::busy : BackupRetry::shown;
}

void SettingsHome::retryBackup()
{
    vault().retryFailed();
}

bool SettingsHome::backupAsksForFolder() const
{
    if (!hasVaultFolder() || !backupEnabled())
        return false;
    // A failure answers alone, even when its answer is no, because the status also puts a failure
    // before the folder's trouble. The button then belongs to the message it stands beside.
    if (vault().failure())
        return vault().failureAsksForFolder();
    // folderTrouble() gives a value only when m_folderTrouble holds one, so the dereference after
    // it is sound.
    return folderTrouble() && m_folderTrouble->asksForFolder;
}

QString SettingsHome::libraryPath() const
{
    return QDir::toNativeSeparators(ProfileStore::libraryFolder());
}

// Version "2.1" with build "340" reads "2.1 (340)".
QString SettingsHome::versionText()
{
    return appVersionString() + QStringLiteral(" (") + appBuildString() + QStringLiteral(")");
}

std::optional<QUrl> SettingsHome::makerPage(const QString &path)
{
    QUrl url = urlSetting(QStringLiteral("settings.makerWebsiteURL"), QStringLiteral("https://vandrelstudio.com"));
    // Replaces whatever path the configured address has. An address that is invalid or has no host
    // gives nothing, and the widget then leaves the row out.
    url.setPath(path);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// No value means no bar, while 0.0 means an empty one: the bar stays hidden until the first
// progress report, and a total of 0 shows it empty instead of dividing by zero. With 3 of 12 done
// the fraction is 0.25, which sync sets as 250 of 1000.
std::optional<double> SettingsHome::exportFraction() const
{
    if (!m_exporting || !m_exportProgress)
        return std::nullopt;
    if (m_exportProgress->total <= 0)
        return 0.0;
    return double(m_exportProgress->done) / m_exportProgress->total;
}

QString SettingsHome::backupStatus() const
{
    if (!m_exporting)
        return QStringLiteral("Save everything to a folder you keep");
    if (!m_exportProgress)
        return QStringLiteral("Starting\u2026");
    const DataExport::Progress &progress = *m_exportProgress;
    // With no project in hand, the counts tell the start from the end: 0 of 5 reads "Starting…"
    // and 5 of 5 "Finishing…". A total below 1 is tested as well, since 0 of 0 would otherwise
    // read as finishing.
    if (!progress.current) {
        return progress.done < progress.total || progress.total < 1 ? QStringLiteral("Starting\u2026")
                                                                     : QStringLiteral("Finishing\u2026");
    }
    // `done` counts the projects already finished, so the one in hand is one further: 2 done of 5
    // reads "Exporting 3 of 5". The name goes in last, so a "%1" inside it is not taken for a
    // place to fill.
    return QStringLiteral("Exporting %1 of %2: %3").arg(progress.done + 1).arg(progress.total).arg(*progress.current);
}

QString SettingsHome::exportSummary(const DataExport::ExportResult &result, bool keysIncluded)
{
    // A count of 1 takes the singular and any other the plural, so 0 reads "0 projects". The
    // folder is named by the last part of its path.
    QString text = QString::number(result.projectCount)
        + (result.projectCount == 1 ? QStringLiteral(" project") : QStringLiteral(" projects"))
        + QStringLiteral(" saved to \u201C") + QFileInfo(result.folder).fileName()
        + QStringLiteral("\u201D, with screenshots, styles and copy.");
    if (keysIncluded)
        text += QStringLiteral(" Your store keys are in there too, locked with your password. Keep the password safe: "
                               "without it they can't be opened.");
    return text;
}

// The fresh id makes the alert show even when the words are the same as last time. `changed` is
// left to the callers, which emit it once the rest of their state is set, so sync does not see a
// message beside half-updated flags.
void SettingsHome::setDataMessage(const QString &title, const QString &text)
{
    m_dataMessage = DataMessage {QUuid::createUuid(), title, text};
}

void SettingsHome::dataMessageShown()
{
    m_dataMessage.reset();
    Q_EMIT changed();
}

void SettingsHome::folderPicked(const QList<QUrl> &urls)
{
    // An empty list means that nothing was picked. The test for a running export stands here
    // because runExport has none of its own: two at once would overwrite each other's progress,
    // and the first to end would clear the flag for both.
    if (urls.isEmpty() || m_exporting)
        return;
    m_exporting = true;
    Q_EMIT changed();
    // The returned task is let go; a QCoro task starts at the call and runs on without being
    // awaited.
    runExport(urls.first().toLocalFile());
}

QCoro::Task<void> SettingsHome::runExport(QString parent)
{
    m_exporting = true;
    Q_EMIT changed();
    QPointer<SettingsHome> self(this);
    // Asked once, before the work starts, so the answer given to the export is the same one that
    // later decides whether a keys step follows.
    const bool hasKeys = m_services.hasKeyMaterial();
    std::optional<DataExport::ExportResult> result;
    QString failure;
    try {
        auto work = m_services.exportProjects(m_context.fetch<Project>(), hasKeys, parent,
            [self](const DataExport::Progress &progress) {
                // Progress can still arrive after the settings are closed; the guarded pointer
                // turns null then and the report is dropped.
                if (!self)
                    return;
                self->m_exportProgress = progress;
                Q_EMIT self->changed();
            });
        // An exception from inside the task comes out at this await, so starting the work and
        // waiting for it share one try block.
        result = co_await std::move(work);
    } catch (const DataExport::ExportError &) {
        failure = QStringLiteral("There are no projects to export yet.");
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving, QStringLiteral(__FILE__), __LINE__);
    }
    // Covers success and failure alike: between the wait and this test only local variables are
    // written, because the object they are meant for may be gone.
    if (!self)
        co_return;
    if (result) {
        if (hasKeys) {
            m_keyExportError.reset();
            // With keys in hand nothing is announced yet. The finished export makes sync raise the
            // keys sheet, and the closing message comes from finishExport once the user has
            // answered it.
            m_finishedExport = FinishedExport {*result, parent, false};
        } else {
            setDataMessage(QStringLiteral("Export finished"), exportSummary(*result, false));
        }
    } else {
        setDataMessage(QStringLiteral("Export failed"), failure);
    }
    Haptics::perform();
    m_exporting = false;
    // Goes together with the flag, so that the next export starts with no bar and not with the
    // last one's counts.
    m_exportProgress.reset();
    Q_EMIT changed();
}

QCoro::Task<void> SettingsHome::addKeysToExport(QString password)
{
    // Without a finished export there is no folder to add keys to, and a second press while keys
    // are being written is dropped.
    if (!m_finishedExport || m_addingKeys)
        co_return;
    m_addingKeys = true;
    m_keyExportError.reset();
    Q_EMIT changed();
    QPointer<SettingsHome> self(this);
    // Copied before the wait, so the summary does not depend on m_finishedExport still holding it
    // afterwards.
    const DataExport::ExportResult result = m_finishedExport->result;
    try {
        auto write = m_services.addKeys(password, result.folder);
        const bool written = co_await std::move(write);
        if (!self)
            co_return;
        m_addingKeys = false;
        // `written` tells whether keys really went in, and only then does the summary speak of
        // them and the password. finishExport clears the finished export, which is what makes sync
        // close the sheet.
        finishExport(exportSummary(result, written));
    } catch (const std::exception &error) {
        const QString text = UserFacing::report(error, UserFacing::Activity::saving, QStringLiteral(__FILE__), __LINE__);
        if (!self)
            co_return;
        // The finished export stays in place after an error, so the sheet remains open with this
        // text and the user can try another time or skip.
        m_keyExportError = text;
        m_addingKeys = false;
    }
    Haptics::perform();
    Q_EMIT changed();
}

void SettingsHome::skipKeys()
{
    // Refused while keys are being written, as it would announce the export without keys under the
    // feet of addKeysToExport.
    if (!m_finishedExport || m_addingKeys)
        return;
    finishExport(exportSummary(m_finishedExport->result, false));
    Q_EMIT changed();
}

void SettingsHome::finishExport(const QString &message)
{
    m_finishedExport.reset();
    m_keyExportError.reset();
    setDataMessage(QStringLiteral("Export finished"), message);
}

// --- widget ---------------------------------------------------------------------------------------

SettingsHomeWidget::SettingsHomeWidget(SettingsHome *model, std::function<void(SettingsSection)> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("settingsHome"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SettingsPage(this);
    layout->addWidget(page);
    QWidget *column = page->columnWidget();
    m_import = new LocalBackupImportModifier(this, m_model->context());

    auto *setup = new SettingsGroup(tr("Setup"), column);
    addRow(setup, QStringLiteral("profiles"),
        new SettingsRow(QStringLiteral("person.crop.circle.fill"), tr("Profiles"), m_model->profileStatus(),
            tr("Keep work and personal apart. Each profile has its own projects, store keys, GitHub accounts and "
               "backups."),
            RowAccessory::chevron, 2, true, column));
    connect(row(QStringLiteral("profiles")), &QAbstractButton::clicked, this,
        [this] { ProfileSheets::presentManage(window(), m_model->profiles()); });
    for (SettingsSection section : {SettingsSection::credentials, SettingsSection::ai}) {
        const bool credentials = section == SettingsSection::credentials;
        SettingsRow *sectionRow = addRow(setup, rawValue(section),
            new SettingsRow(credentials ? QStringLiteral("key.fill") : QStringLiteral("sparkles"),
                settingsSectionTitle(section), m_model->sectionStatus(section),
                credentials ? std::optional<QString>(tr(
                                  "Your App Store Connect API key and Play Store service account. Brevano signs in with "
                                  "them to upload listings and screenshots for you, and keeps them encrypted in the "
                                  "system keyring."))
                            : std::nullopt,
                RowAccessory::chevron, 2, true, column));
        connect(sectionRow, &QAbstractButton::clicked, this, [this, section] {
            if (m_onOpen)
                m_onOpen(section);
        });
    }
    m_backup = new SettingsToggleRow(QStringLiteral("icloud"), tr("Backup"), m_model->backupSwitchStatus(),
        tr("Keeps projects, original screenshots and every style choice in your vault folder, so your work survives "
           "a reinstall and can follow you to another computer."),
        column);
    m_backup->setObjectName(QStringLiteral("backup"));
    // A failed copy is told as a failure, with the notice's Retry beside it.
    m_backup->setAttentionShown(true);
    // sync finds these buttons again by their text, so the same tr() strings have to stand in both
    // places. The order of the requests is the order on the line.
    QPushButton *choose = m_backup->statusButton(tr("Choose Vault Folder\u2026"));
    choose->setObjectName(QStringLiteral("chooseVaultFolder"));
    connect(choose, &QPushButton::clicked, this, &SettingsHomeWidget::chooseVaultFolder);
    QPushButton *retry = m_backup->statusButton(tr("Retry"));
    retry->setObjectName(QStringLiteral("retryBackup"));
    connect(retry, &QPushButton::clicked, m_model, &SettingsHome::retryBackup);
    setup->addRow(m_backup);
    connect(m_backup->pathButton(tr("Change\u2026")), &QPushButton::clicked, this, &SettingsHomeWidget::chooseVaultFolder);
    connect(m_backup, &SettingsToggleRow::toggled, this, [this](bool on) {
        if (on && !m_model->hasVaultFolder()) {
            // setOn emits nothing, so putting the switch back does not run this handler again.
            m_backup->setOn(false); // on once a folder is picked; a cancelled picker changes nothing
            chooseVaultFolder();
        }
        else
            m_model->setBackupEnabled(on);
    });
    addRow(setup, QStringLiteral("localBackup"),
        new SettingsRow(QStringLiteral("square.and.arrow.up"), tr("Local backup"), SectionStatus {m_model->backupStatus()},
            tr("Copies everything you have right now into a folder you choose: listings, translations, screenshots "
               "and every style. Afterwards you can add your store keys and tokens, locked with a password only you "
               "know."),
            RowAccessory::none, 2, true, column));
    connect(row(QStringLiteral("localBackup")), &QAbstractButton::clicked, this, &SettingsHomeWidget::startExport);
    addRow(setup, QStringLiteral("import"),
        new SettingsRow(QStringLiteral("square.and.arrow.down"), tr("Import"),
            SectionStatus {tr("Bring back projects and keys from a local backup")},
            tr("Choose a local backup folder and everything in it is added to your library, including store keys if "
               "you saved them. Projects you already have are left as they are."),
            RowAccessory::none, 2, true, column));
    connect(row(QStringLiteral("import")), &QAbstractButton::clicked, this, &SettingsHomeWidget::startImport);
    // The bar under the export's rows, inset like the rows' text.
    auto *progressRow = new QWidget(column);
    auto *progressLayout = new QVBoxLayout(progressRow);
    progressLayout->setContentsMargins(12, 0, 12, 8);
    m_progress = new QProgressBar(progressRow);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    // Counts in thousandths, so that one project among several hundred still moves the bar.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    progressLayout->addWidget(m_progress);
    progressRow->hide();
    setup->addPlain(progressRow);
    addRow(setup, QStringLiteral("library"),
        new SettingsRow(QStringLiteral("folder"), tr("Library"), SectionStatus {m_model->libraryPath()},
            tr("The app's working folder, with your screenshots and rendered output. To move your work to another "
               "device, use Local backup."),
            RowAccessory::external, 1, true, column));
    connect(row(QStringLiteral("library")), &QAbstractButton::clicked, this, [] {
        // The folder is asked for at the click and not when the row is built, so the one in use
        // then is opened. mkpath also succeeds when the folder is there already, so it can run
        // before every reveal.
        QDir().mkpath(ProfileStore::libraryFolder());
        FileReveal::reveal(ProfileStore::libraryFolder());
    });
    page->addWidget(setup);

    auto *about = new SettingsGroup(tr("About"), column);
    SettingsRow *tutorial = addRow(about, QStringLiteral("tutorial"),
        new SettingsRow(QStringLiteral("graduationcap.fill"), tr("Tutorial"), SectionStatus {tr("How Brevano works")},
            std::nullopt, RowAccessory::chevron, 2, true, column));
    connect(tutorial, &QAbstractButton::clicked, this, [this] {
        // The closing callback needs the sheet, but the sheet is built from the model that takes
        // the callback. The shared holder bridges this: it is empty at first, filled once the
        // sheet exists, and null again when the sheet is destroyed, in which case closing does
        // nothing.
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto *model = new TutorialView([holder] {
            if (*holder)
                SheetHost::of(*holder)->dismiss(*holder);
        });
        auto *sheet = new TutorialViewWidget(model);
        // Makes the sheet the owner of its model, so the two go together.
        model->setParent(sheet);
        *holder = sheet;
        TelemetryScreenBinding::attach(sheet, TelemetryScreen::tutorial);
        SheetHost::of(this)->present(sheet, {QSize(620, 560), QSize(600, 480)}, this);
    });
    // Captures by reference, which holds because it is called within this constructor and not
    // kept.
    auto linkRow = [&](const QString &name, const QString &icon, const QString &title, std::optional<SectionStatus> status,
                       std::optional<QUrl> url) {
        if (!url)
            return;
        SettingsRow *link
            = addRow(about, name, new SettingsRow(icon, title, status, std::nullopt, RowAccessory::external, 2, true, column));
        // The click handler outlives this call, so it gets a copy of the address and not a
        // reference to the parameter.
        const QUrl address = *url;
        connect(link, &QAbstractButton::clicked, this, [address] { UrlOpener::open(address); });
    };
    // Away from the App Store the review goes to the program's own page.
    linkRow(QStringLiteral("rate"), QStringLiteral("star.fill"), tr("Rate Brevano"),
        SectionStatus {updateRoad() == UpdateRoad::appStore ? tr("Leave a review on the App Store")
                                                            : tr("Leave a review on Brevano's web page")},
        ratingPageURL());
    linkRow(QStringLiteral("privacy"), QStringLiteral("hand.raised.fill"), tr("Privacy Policy"), std::nullopt,
        SettingsHome::makerPage(QStringLiteral("/privacy")));
    linkRow(QStringLiteral("terms"), QStringLiteral("doc.text.fill"), tr("Terms & Conditions"), std::nullopt,
        SettingsHome::makerPage(QStringLiteral("/terms")));
    linkRow(QStringLiteral("contact"), QStringLiteral("envelope.fill"), tr("Contact us"),
        SectionStatus {tr("Questions, feedback or a problem")}, SettingsHome::makerPage(QStringLiteral("/contact")));
    addRow(about, QStringLiteral("version"),
        new SettingsRow(QStringLiteral("info.circle.fill"), tr("Version"), SectionStatus {SettingsHome::versionText()},
            std::nullopt, RowAccessory::none, 2, false, column));
    page->addWidget(about);
    page->column()->addStretch(1);

    connect(m_model, &SettingsHome::changed, this, &SettingsHomeWidget::sync);
    // The connection brings later changes only. This first pass sets what the rows were not given
    // when they were made: the switch, the path line and the buttons of the backup row.
    sync();
}

SettingsRow *SettingsHomeWidget::addRow(SettingsGroup *group, const QString &name, SettingsRow *row)
{
    // The name is the key that row() searches by, so it has to be unique among the rows of this
    // widget.
    row->setObjectName(name);
    group->addRow(row);
    return row;
}

// Gives null for a name no row has. sync uses the result unchecked, which holds for the rows the
// constructor makes without a condition; the link rows depend on an address and may be absent.
SettingsRow *SettingsHomeWidget::row(const QString &name) const
{
    return findChild<SettingsRow *>(name);
}

void SettingsHomeWidget::startExport()
{
    if (!m_model->canStartExport())
        return;
    FilePicker::Request request;
    request.mode = FilePicker::Mode::folders;
    request.title = tr("Choose a folder for the backup");
    // The picker may answer after the settings are closed, so the callback holds a guarded pointer
    // to the model and nothing of the widget.
    QPointer<SettingsHome> model(m_model);
    FilePicker::pick(window(), request, [model](const QList<QUrl> &urls) {
        if (model)
            model->folderPicked(urls);
    });
}

void SettingsHomeWidget::chooseVaultFolder()
{
    FilePicker::Request request;
    request.mode = FilePicker::Mode::folders;
    request.title = tr("Choose a vault folder for backups");
    QPointer<SettingsHome> model(m_model);
    FilePicker::pick(window(), request, [model](const QList<QUrl> &urls) {
        if (!model)
            return;
        // toLocalFile() gives an empty path for an address that is not local, so such a choice is
        // turned away before it reaches the model.
        if (!urls.isEmpty() && urls.first().isLocalFile())
            model->setVaultFolder(urls.first().toLocalFile());
    });
}

void SettingsHomeWidget::startImport()
{
    if (m_model->canImport())
        m_import->start();
}

// Pushes the model's whole state without asking what changed. It runs for each `changed`, so also
// for each progress report of an export, and has to be harmless to repeat: it must not set off
// another `changed`, which is why the switch is set through the silent setOn.
void SettingsHomeWidget::sync()
{
    row(QStringLiteral("profiles"))->setStatus(m_model->profileStatus());
    row(QStringLiteral("credentials"))->setStatus(m_model->credentialsStatus());
    row(QStringLiteral("ai"))->setStatus(m_model->aiStatus());
    row(QStringLiteral("localBackup"))->setStatus(SectionStatus {m_model->backupStatus()});
    row(QStringLiteral("library"))->setStatus(SectionStatus {m_model->libraryPath()});
    m_backup->setOn(m_model->backupSwitchOn());
    m_backup->setStatus(m_model->backupSwitchStatus());
    const SettingsHome::BackupRetry retry = m_model->backupRetry();
    // Hidden removes the button, busy shows it disabled, and shown makes it usable.
    m_backup->statusButton(tr("Retry"))->setVisible(retry != SettingsHome::BackupRetry::hidden);
    m_backup->statusButton(tr("Retry"))->setEnabled(retry == SettingsHome::BackupRetry::shown);
    m_backup->statusButton(tr("Choose Vault Folder\u2026"))->setVisible(m_model->backupAsksForFolder());
    // The Change button lies inside the path line, so without a folder it disappears with the
    // line, whatever is set on the button below.
    m_backup->setPath(m_model->vaultFolderText());
    // Change… would do what Choose Vault Folder… beside it does.
    m_backup->pathButton(tr("Change\u2026"))->setVisible(!m_model->backupAsksForFolder());
    const auto fraction = m_model->exportFraction();
    // Hides the padded row around the bar and not just the bar, so its margins leave no gap
    // between the rows.
    m_progress->parentWidget()->setVisible(fraction.has_value());
    m_progress->setValue(int(fraction.value_or(0) * 1000));

    // The keys sheet stands while an export waits for its keys step.
    if (m_model->finishedExport() && !m_keysSheet) {
        QPointer<SettingsHome> model(m_model);
        auto *sheet = new AddKeysSheet(
            [model](const QString &password) {
                if (model)
                    model->addKeysToExport(password);
            },
            [model] {
                if (model)
                    model->skipKeys();
            });
        // Kept before the sheet is presented, so a sync that comes in the meantime finds it and
        // does not raise a second one.
        m_keysSheet = sheet;
        SheetHost::of(this)->present(sheet, {QSize(460, 0), QSize(460, 0)}, this);
    }
    if (m_keysSheet) {
        m_keysSheet->setError(m_model->keyExportError());
        m_keysSheet->setWorking(m_model->isAddingKeys());
        // No finished export means that the keys were added or skipped, so the sheet has done its
        // work. The member is cleared before the dismissal, so a sync set off by it does not
        // dismiss the sheet twice.
        if (!m_model->finishedExport()) {
            QWidget *sheet = m_keysSheet;
            m_keysSheet = nullptr;
            SheetHost::of(this)->dismiss(sheet);
        }
    }

    if (const auto &message = m_model->dataMessage()) {
        QPointer<SettingsHome> model(m_model);
        // Runs again on each sync while the message waits, and the alert passes over the id it has
        // shown. The id is captured because a newer message may have taken this one's place before
        // the answer; that one has to stay until its own alert is answered.
        m_alert.show(this, message->id, message->title, message->text, [model, id = message->id] {
            if (model && model->dataMessage() && model->dataMessage()->id == id)
                model->dataMessageShown();
        });
    }
}
