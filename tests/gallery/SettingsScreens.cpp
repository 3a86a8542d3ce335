// The settings area's pages of the gallery: the credential wizard on an instruction, the IDs, a
// key and the verify step; the settings home (also while a local backup is written or read back),
// both section pages (the credentials also with a failed delete) and both key sheets.

#include "tests/gallery/Gallery.h"

#include <QCoreApplication>

#include "app/ui/kit/Clipboard.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/core/UserDefaults.h"
#include "app/model/Project.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/core/VaultNoticeWidget.h"
#include "tests/support/ManualClock.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/settings/AISettingsTab.h"
#include "app/secrets/WaitingTokenSave.h"
#include "app/ui/settings/CredentialWizardViewWidget.h"
#include "app/ui/settings/CredentialsSettingsTab.h"
#include "app/ui/settings/KeySheets.h"
#include "app/ui/settings/LocalBackupImport.h"
#include "app/ui/settings/SettingsHome.h"
#include "app/ui/settings/SettingsView.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QSize sheet {640, 720};

ModelContext &contextOf(gallery::Context &c)
{
    return *c.profiles.container()->mainContext();
}

const QString samplePem = QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBHkwdwIBAQQg"
                                         "Zt0Qb3Ww9x2J\nq1hWn4yA5mE6KqVv8c2mL0pQeN7rTqKgCgYIKoZIzj0DAQehRANCAAQ\n"
                                         "-----END PRIVATE KEY-----");

// A wizard at `step` for `store`, with `fill` run on its model.
QWidget *wizard(gallery::Context &c, CredentialType store, int step, std::function<void(CredentialWizardModel &)> fill,
    VerifyStatus answer = VerifyStatus::verified(QStringLiteral("Verified \u2014 access to 3 app(s) (incl. Sample App).")))
{
    CredentialWizardModel::Services services;
    services.verify = [answer](CredentialType, QString, QString, QByteArray) -> QCoro::Task<VerifyStatus> {
        co_return answer;
    };
    auto *model = new CredentialWizardModel(store, false, true, QStringLiteral("Sample App"), services);
    if (fill)
        fill(*model);
    model->setStepIndex(step);
    auto *view = new CredentialWizardView(model, contextOf(c), c.project, QStringLiteral("Save"), {}, [] { });
    auto *widget = new CredentialWizardViewWidget(view);
    view->setParent(widget);
    return widget;
}

void appleKey(CredentialWizardModel &m)
{
    m.setKeyID(QStringLiteral("W3QH7KZ2RM"));
    m.setIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
    m.setP8Text(samplePem);
    m.setP8FileName(QStringLiteral("AuthKey_W3QH7KZ2RM.p8"));
}

void savedCredentials(gallery::Context &c)
{
    // The gallery has no system keyring: the credentials' secrets live in memory.
    static const bool keyring = [] {
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        CredentialSync::installSecretLookup();
        return true;
    }();
    (void)keyring;
    ModelContext &context = contextOf(c);
    if (!context.fetch<CredentialSet>().isEmpty())
        return;
    auto apple = CredentialSet::make(QStringLiteral("Apple: Sample App"), CredentialType::appStoreConnect);
    apple->setAscKeyID(QStringLiteral("W3QH7KZ2RM"));
    apple->setAscIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
    apple->setLastVerifiedAt(QDateTime::currentDateTimeUtc());
    context.insert(apple);
    CredentialSync::writeSecret(samplePem.toUtf8(), apple->id());
    auto play = CredentialSet::make(QStringLiteral("Google Play"), CredentialType::googlePlay);
    context.insert(play);
    context.save();
}

SettingsServices services()
{
    SettingsServices s;
    s.googleEnabled = [] { return true; };
    return s;
}

// Waits far longer than a picture takes: the work is still running when it is taken.
QCoro::Task<void> longWait()
{
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    timer->start(std::chrono::hours(1));
    co_await timer;
}

} // namespace

BREVANO_GALLERY_SCREEN(settingsWizardInstruction, {QStringLiteral("settings.wizard.instruction"), sheet,
    [](gallery::Context &c) { return wizard(c, CredentialType::appStoreConnect, 1, {}); }});
BREVANO_GALLERY_SCREEN(settingsWizardIDs, {QStringLiteral("settings.wizard.ids"), sheet, [](gallery::Context &c) {
    return wizard(c, CredentialType::appStoreConnect, 2, [](CredentialWizardModel &m) {
        m.setKeyID(QStringLiteral("W3QH7KZ2RM"));
        m.ingest(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
    });
}});
BREVANO_GALLERY_SCREEN(settingsWizardClipboardOffer, {QStringLiteral("settings.wizard.ids.clipboardOffer"), sheet,
    [](gallery::Context &c) {
        // A Key ID on the clipboard: the step offers to paste it.
        Clipboard::setHandler({[] { return std::optional<QString>(QStringLiteral("W3QH7KZ2RM")); }, [](const QString &) {}});
        QWidget *shown = wizard(c, CredentialType::appStoreConnect, 2, {});
        QObject::connect(shown, &QObject::destroyed, [] { Clipboard::setHandler({}); });
        return shown;
    }});
BREVANO_GALLERY_SCREEN(settingsWizardKey, {QStringLiteral("settings.wizard.key"), sheet, [](gallery::Context &c) {
    return wizard(c, CredentialType::appStoreConnect, 3, [](CredentialWizardModel &m) {
        appleKey(m);
        m.setKeyID(QStringLiteral("K8DW2NTA"));
    });
}});
BREVANO_GALLERY_SCREEN(settingsWizardVerify, {QStringLiteral("settings.wizard.verify"), sheet, [](gallery::Context &c) {
    return wizard(c, CredentialType::appStoreConnect, 4, appleKey);
}});
BREVANO_GALLERY_SCREEN(settingsWizardVerifyFailed, {QStringLiteral("settings.wizard.verify.failed"), sheet,
    [](gallery::Context &c) {
        return wizard(c, CredentialType::appStoreConnect, 4, appleKey,
            VerifyStatus::failed(QStringLiteral("Apple didn't accept this key. Check the Key ID and Issuer ID.")));
    }});
BREVANO_GALLERY_SCREEN(settingsWizardPlayJSON, {QStringLiteral("settings.wizard.play.json"), sheet,
    [](gallery::Context &c) {
        // The JSON key's own step (the fourth of a wizard that does not ask for the app).
        return wizard(c, CredentialType::googlePlay, 3, [](CredentialWizardModel &m) {
            // As Google hands it out: pretty-printed, the private key one long line, a long name.
            m.setPlayJSONText(QStringLiteral("{\n  \"type\": \"service_account\",\n  \"project_id\": \"vandrel-studio-publishing\",\n"
                                             "  \"private_key_id\": \"4f2a9c1b7e3d8a6f0b5c2e9d1a7f3b8c6e0d4a2f\",\n"
                                             "  \"private_key\": \"-----BEGIN PRIVATE KEY-----\\n")
                + QString(QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7")).repeated(8)
                + QStringLiteral("\\n-----END PRIVATE KEY-----\\n\",\n"
                                 "  \"client_email\": \"publisher@vandrel-studio-publishing.iam.gserviceaccount.com\"\n}\n"));
            m.setPlayJSONFileName(QStringLiteral("vandrel-studio-publishing-4f2a9c1b7e3d.json"));
        });
    }});
// The save with no keyring yet: the error says so, with Create Keyring beside it; the verified key
// stays in the wizard.
BREVANO_GALLERY_SCREEN(settingsWizardNoKeyring, {QStringLiteral("settings.wizard.noKeyring"), sheet,
    [](gallery::Context &c) {
        savedCredentials(c);
        return wizard(c, CredentialType::appStoreConnect, 4, appleKey);
    },
    [](QWidget *shown) {
        auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get());
        if (!keyring)
            return;
        keyring->setNoKeyring(true);
        static_cast<CredentialWizardViewWidget *>(shown)->view()->saveCredential();
        keyring->setNoKeyring(false);
    }});
BREVANO_GALLERY_SCREEN(settingsWizardDiscard, {QStringLiteral("settings.wizard.discard"), sheet,
    [](gallery::Context &c) { return wizard(c, CredentialType::googlePlay, 1, {}); },
    [](QWidget *shown) {
        static_cast<CredentialWizardViewWidget *>(shown)->view()->requestClose(CredentialWizardView::DiscardAnchor::cancel);
    }});

BREVANO_GALLERY_SCREEN(settingsHome, {QStringLiteral("settings.home"), {860, 900}, [](gallery::Context &c) -> QWidget * {
    savedCredentials(c);
    return new SettingsView(contextOf(c), c.profiles, services());
}});
// Backups going to a chosen vault folder, and two projects whose copies failed there: the Backup
// row names them and shows the folder with its Change button. With `otherDrive`, the copies were
// refused because another drive stands at the vault folder's place: Choose Vault Folder… beside
// Retry.
VaultSync &galleryVault(bool otherDrive = false)
{
    const auto make = [](bool refused) {
        auto *made = new VaultSync();
        made->setClock(std::make_shared<testsupport::ManualClock>());
        made->setPrinter([](const QString &) {});
        made->setReporter([](const std::exception &, const QString &) {});
        made->setUpload([refused](std::shared_ptr<Project>) -> QCoro::Task<void> {
            if (refused) {
                throw VaultFolder::refusal(QStringLiteral("/media/backup/Brevano Vault"),
                    VaultFolder::Mark {VaultFolder::Mark::State::carried, QStringLiteral("another")},
                    VaultFolder::Purpose::copy);
            }
            throw BrevanoError(QStringLiteral("The vault folder could not be written. There is no space left on the "
                                              "disk “/media/backup”."),
                QStringLiteral("ENOSPC"));
            co_return;
        });
        return made;
    };
    static VaultSync *full = make(false);
    static VaultSync *refused = make(true);
    return *(otherDrive ? refused : full);
}

QWidget *withVaultFolder(QWidget *screen)
{
    // Only while this screen is up: the other screens show no folder.
    UserDefaults::standard().setValue(VaultFolder::settingKey(), QStringLiteral("/media/backup/Brevano Vault"));
    QObject::connect(screen, &QObject::destroyed, [] { UserDefaults::standard().remove(VaultFolder::settingKey()); });
    return screen;
}

// The sample project and a second one fail their copies while the screen is up.
void failCopies(gallery::Context &c, QWidget *screen, VaultSync &vault)
{
    ModelContext *context = &contextOf(c);
    auto other = Project::make(QStringLiteral("Weekend Planner"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), QString());
    context->insert(other);
    context->save();
    for (const auto &project : {c.project, other})
        QCoro::waitFor(vault.uploadNow(project, project->id()));
    VaultSync *failing = &vault;
    QObject::connect(screen, &QObject::destroyed, [context, other, failing] {
        failing->cancel(other->id());
        context->remove(other.get());
        context->save();
    });
}

BREVANO_GALLERY_SCREEN(settingsHomeVaultFolder, {QStringLiteral("settings.home.vaultFolder"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        return withVaultFolder(new SettingsView(contextOf(c), c.profiles, services()));
    }});
BREVANO_GALLERY_SCREEN(settingsHomeVaultFailed, {QStringLiteral("settings.home.vaultFailed"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        SettingsServices s = services();
        s.home.vault = []() -> VaultSync & { return galleryVault(); };
        auto *screen = withVaultFolder(new SettingsView(contextOf(c), c.profiles, s));
        failCopies(c, screen, galleryVault());
        return screen;
    }});
BREVANO_GALLERY_SCREEN(settingsHomeVaultOtherDrive, {QStringLiteral("settings.home.vaultOtherDrive"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        SettingsServices s = services();
        s.home.vault = []() -> VaultSync & { return galleryVault(true); };
        auto *screen = withVaultFolder(new SettingsView(contextOf(c), c.profiles, s));
        failCopies(c, screen, galleryVault(true));
        return screen;
    }});
// Copies refused by what stands at the vault folder's mark: a damaged mark, which choosing the
// folder again mends, or an item of the user's, which has to be moved first. Only choosing the
// folder again can settle either, so Retry is not offered.
VaultSync &markRefusedVault(VaultFolder::Mark::State state)
{
    const auto make = [](VaultFolder::Mark::State refused) {
        auto *made = new VaultSync();
        made->setClock(std::make_shared<testsupport::ManualClock>());
        made->setPrinter([](const QString &) {});
        made->setReporter([](const std::exception &, const QString &) {});
        made->setUpload([refused](std::shared_ptr<Project>) -> QCoro::Task<void> {
            throw VaultFolder::refusal(
                QStringLiteral("/media/backup/Brevano Vault"), VaultFolder::Mark {refused}, VaultFolder::Purpose::copy);
            co_return;
        });
        return made;
    };
    static VaultSync *damaged = make(VaultFolder::Mark::State::damaged);
    static VaultSync *foreign = make(VaultFolder::Mark::State::foreign);
    return *(state == VaultFolder::Mark::State::foreign ? foreign : damaged);
}
BREVANO_GALLERY_SCREEN(settingsHomeVaultMarkDamaged, {QStringLiteral("settings.home.vaultMarkDamaged"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        SettingsServices s = services();
        s.home.vault = []() -> VaultSync & { return markRefusedVault(VaultFolder::Mark::State::damaged); };
        auto *screen = withVaultFolder(new SettingsView(contextOf(c), c.profiles, s));
        failCopies(c, screen, markRefusedVault(VaultFolder::Mark::State::damaged));
        return screen;
    }});
BREVANO_GALLERY_SCREEN(settingsHomeVaultForeignItem, {QStringLiteral("settings.home.vaultForeignItem"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        SettingsServices s = services();
        s.home.vault = []() -> VaultSync & { return markRefusedVault(VaultFolder::Mark::State::foreign); };
        auto *screen = withVaultFolder(new SettingsView(contextOf(c), c.profiles, s));
        failCopies(c, screen, markRefusedVault(VaultFolder::Mark::State::foreign));
        return screen;
    }});
QWidget *vaultNoticeScreen(gallery::Context &c, VaultSync &vault)
{
    auto *screen = withVaultFolder(new QWidget());
    failCopies(c, screen, vault);
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(new VaultNoticeWidget(vault, screen));
    return screen;
}
BREVANO_GALLERY_SCREEN(coreVaultNoticeMarkDamaged, {QStringLiteral("core.vaultNotice.markDamaged"), {1000, 163},
    [](gallery::Context &c) -> QWidget * {
        return vaultNoticeScreen(c, markRefusedVault(VaultFolder::Mark::State::damaged));
    }});
BREVANO_GALLERY_SCREEN(coreVaultNoticeForeignItem, {QStringLiteral("core.vaultNotice.foreignItem"), {1000, 163},
    [](gallery::Context &c) -> QWidget * {
        return vaultNoticeScreen(c, markRefusedVault(VaultFolder::Mark::State::foreign));
    }});
// The notice at the window's foot for the same two failed copies, with its Retry (and Choose Vault
// Folder… where another drive stands at the folder's place).
BREVANO_GALLERY_SCREEN(coreVaultNotice, {QStringLiteral("core.vaultNotice"), {1000, 163},
    [](gallery::Context &c) -> QWidget * {
        auto *screen = withVaultFolder(new QWidget());
        failCopies(c, screen, galleryVault());
        auto *layout = new QVBoxLayout(screen);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        layout->addWidget(new VaultNoticeWidget(galleryVault(), screen));
        return screen;
    }});
BREVANO_GALLERY_SCREEN(coreVaultNoticeOtherDrive, {QStringLiteral("core.vaultNotice.otherDrive"), {1000, 163},
    [](gallery::Context &c) -> QWidget * {
        auto *screen = withVaultFolder(new QWidget());
        failCopies(c, screen, galleryVault(true));
        auto *layout = new QVBoxLayout(screen);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        layout->addWidget(new VaultNoticeWidget(galleryVault(true), screen));
        return screen;
    }});

// A vault folder chosen with an earlier version that proves nothing: only choosing it again
// confirms it, so the row and the notice offer Choose Vault Folder… alone (Retry would only fail
// again, and Change… would do the same).
VaultSync &unconfirmedVault()
{
    static VaultSync *made = [] {
        auto *vault = new VaultSync();
        vault->setClock(std::make_shared<testsupport::ManualClock>());
        vault->setPrinter([](const QString &) {});
        vault->setReporter([](const std::exception &, const QString &) {});
        vault->setUpload([](std::shared_ptr<Project>) -> QCoro::Task<void> {
            throw VaultFolder::Error(VaultFolder::Error::Kind::unconfirmed,
                QStringLiteral("Brevano can't be sure the vault folder is the one you chose: it holds no backups yet, "
                               "and its drive may not be connected. Nothing was copied. Choose the vault folder again "
                               "to confirm it."),
                QStringLiteral("no mark"));
            co_return;
        });
        return vault;
    }();
    return *made;
}
BREVANO_GALLERY_SCREEN(settingsHomeVaultUnconfirmed, {QStringLiteral("settings.home.vaultUnconfirmed"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        SettingsServices s = services();
        s.home.vault = []() -> VaultSync & { return unconfirmedVault(); };
        auto *screen = withVaultFolder(new SettingsView(contextOf(c), c.profiles, s));
        failCopies(c, screen, unconfirmedVault());
        return screen;
    }});
BREVANO_GALLERY_SCREEN(coreVaultNoticeUnconfirmed, {QStringLiteral("core.vaultNotice.unconfirmed"), {1000, 163},
    [](gallery::Context &c) -> QWidget * {
        auto *screen = withVaultFolder(new QWidget());
        failCopies(c, screen, unconfirmedVault());
        auto *layout = new QVBoxLayout(screen);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        layout->addWidget(new VaultNoticeWidget(unconfirmedVault(), screen));
        return screen;
    }});

// A local backup being written: three of eight projects done, the bar under the row.
BREVANO_GALLERY_SCREEN(settingsHomeExporting, {QStringLiteral("settings.home.exporting"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        SettingsServices s = services();
        s.home.hasKeyMaterial = [] { return false; };
        s.home.exportProjects = [](QList<std::shared_ptr<Project>>, bool, QString,
                                    DataExport::ProgressCallback progress) -> QCoro::Task<DataExport::ExportResult> {
            progress({3, 8, QStringLiteral("Sample App")});
            co_await longWait();
            co_return DataExport::ExportResult {};
        };
        return new SettingsView(contextOf(c), c.profiles, s);
    },
    [](QWidget *shown) {
        shown->findChild<SettingsHomeWidget *>()->model()->folderPicked({QUrl::fromLocalFile(QDir::tempPath())});
    }});

// A local backup being read back: the import's overlay over the home.
BREVANO_GALLERY_SCREEN(settingsHomeImporting, {QStringLiteral("settings.home.importing"), {860, 900},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        auto *view = new SettingsView(contextOf(c), c.profiles, services());
        LocalBackupImport::Services slow;
        slow.importFolder = [](QString, ModelContext &) -> QCoro::Task<DataExport::ImportOutcome> {
            co_await longWait();
            co_return DataExport::ImportOutcome {};
        };
        auto *importer = new LocalBackupImportModifier(view->home(), contextOf(c), slow);
        importer->setObjectName(QStringLiteral("galleryImporter"));
        return view;
    },
    [](QWidget *shown) {
        auto *importer = shown->findChild<LocalBackupImportModifier *>(QStringLiteral("galleryImporter"));
        importer->model()->folderPicked({QUrl::fromLocalFile(QDir::tempPath())});
    }});
BREVANO_GALLERY_SCREEN(settingsChrome, {QStringLiteral("settings.chrome"), {860, 720}, [](gallery::Context &c) -> QWidget * {
    return new SettingsWindowChrome(contextOf(c), c.profiles, [] { }, services());
}});
BREVANO_GALLERY_SCREEN(settingsCredentials, {QStringLiteral("settings.credentials"), {760, 720},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        return new SettingsSectionSheet(SettingsSection::credentials, contextOf(c), c.profiles, services(), [] { });
    }});
// The rows' failure states: a credential without its secret reads "Incomplete", and a delete whose
// secret the keyring refuses to erase keeps the credential and says why.
BREVANO_GALLERY_SCREEN(settingsCredentialsDeleteFailed, {QStringLiteral("settings.credentials.deleteFailed"), {760, 720},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        return new SettingsSectionSheet(SettingsSection::credentials, contextOf(c), c.profiles, services(), [] { });
    },
    [](QWidget *shown) {
        auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get());
        CredentialsSettingsTab *tab = shown->findChild<CredentialsSettingsTabWidget *>()->model();
        const auto apple = tab->credentials(CredentialType::appStoreConnect);
        if (!keyring || apple.isEmpty())
            return;
        keyring->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::locked);
        // "Delete" is answered at once: the picture shows what the page says afterwards.
        const auto previous = AlertPresenter::setHandler(
            [](QWidget *, const Alert &, AlertPresenter::Answer answer) { answer(0); });
        tab->requestDelete(apple.first());
        AlertPresenter::setHandler(previous);
        keyring->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::success);
    }});
// A keyring that cannot tell whether the keys are kept: each row and the page name the keyring,
// with Unlock, and nothing reads as missing.
BREVANO_GALLERY_SCREEN(settingsCredentialsKeyringLocked, {QStringLiteral("settings.credentials.keyringLocked"), {760, 720},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        return new SettingsSectionSheet(SettingsSection::credentials, contextOf(c), c.profiles, services(), [] { });
    },
    [](QWidget *shown) {
        auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get());
        if (!keyring)
            return;
        keyring->setLocked(true);
        Q_EMIT shown->findChild<CredentialsSettingsTabWidget *>()->model()->changed();
        keyring->setLocked(false);
    }});
// The AI page while the keyring cannot tell whether a token is kept: Remove stays, Unlock beside it.
BREVANO_GALLERY_SCREEN(settingsAIKeyringLocked, {QStringLiteral("settings.ai.keyringLocked"), {760, 720},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        return new SettingsSectionSheet(SettingsSection::ai, contextOf(c), c.profiles, services(), [] { });
    },
    [](QWidget *shown) {
        auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get());
        if (!keyring)
            return;
        keyring->setLocked(true);
        shown->findChild<AISettingsTabWidget *>()->model()->appeared();
        // The page hears the doubt it noted while the keyring is still locked, as it would.
        QCoreApplication::processEvents();
        keyring->setLocked(false);
    }});
BREVANO_GALLERY_SCREEN(settingsAI, {QStringLiteral("settings.ai"), {760, 720}, [](gallery::Context &c) -> QWidget * {
    return new SettingsSectionSheet(SettingsSection::ai, contextOf(c), c.profiles, services(), [] { });
}});
// Save over a kept token: the page's replace question, in the one form of every such question.
BREVANO_GALLERY_SCREEN(settingsAIReplaceToken, {QStringLiteral("settings.ai.replaceToken"), {760, 720},
    [](gallery::Context &c) -> QWidget * {
        return new SettingsSectionSheet(SettingsSection::ai, contextOf(c), c.profiles, services(), [] { });
    },
    [](QWidget *shown) { Q_EMIT shown->findChild<AISettingsTabWidget *>()->model()->replaceQuestionRequested(); }});
namespace {

// The AI page after Save with a tested token, while the keyring in memory is put as `refuse` puts it
// (and set back after): the save waits, and the page says so with the keyring's button beside it.
gallery::Screen waitingSavePage(const QString &name, bool noKeyring,
    void (*refuse)(InMemorySecretStore &keyring, bool refusing))
{
    return {name, {760, 720},
        [noKeyring](gallery::Context &c) -> QWidget * {
            savedCredentials(c); // the keyring in memory
            SettingsServices s = services();
            s.ai.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
            auto *page = new SettingsSectionSheet(SettingsSection::ai, contextOf(c), c.profiles, s, [] { });
            // Told only for this picture: the gallery's other screens have a keyring.
            if (noKeyring)
                KeyringAnswers::shared().setNoKeyring(true);
            QObject::connect(page, &QObject::destroyed, [] {
                KeyringAnswers::shared().setNoKeyring(false);
                KeyringAnswers::shared().note(SecretStore::Status::success);
                WaitingTokenSave::shared().discard();
            });
            return page;
        },
        [refuse](QWidget *shown) {
            AISettingsTab *model = shown->findChild<AISettingsTabWidget *>()->model();
            auto *keyring = dynamic_cast<InMemorySecretStore *>(SecretStore::shared().get());
            if (!keyring)
                return;
            model->appeared();
            model->setFieldValue(QStringLiteral("sk-ant-api03-gallery"));
            model->testConnection();
            refuse(*keyring, true);
            model->save();
            QCoreApplication::processEvents();
            refuse(*keyring, false);
        }};
}

} // namespace

// No keyring yet: the save waits for one, with Create Keyring.
BREVANO_GALLERY_SCREEN(settingsAISaveWaits,
    waitingSavePage(QStringLiteral("settings.ai.saveWaitsForKeyring"), true,
        [](InMemorySecretStore &keyring, bool refusing) { keyring.setNoKeyring(refusing); }));
// A locked keyring: the save waits for the unlock, and a question may come first.
BREVANO_GALLERY_SCREEN(settingsAISaveWaitsLocked,
    waitingSavePage(QStringLiteral("settings.ai.saveWaitsForUnlock"), false,
        [](InMemorySecretStore &keyring, bool refusing) { keyring.setLocked(refusing); }));
// The settings with the AI page closed while its save waits for a keyring: one line, with Discard.
BREVANO_GALLERY_SCREEN(settingsWaitingSave, {QStringLiteral("settings.waitingTokenSave"), {1000, 650},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        WaitingTokenSave::shared().wait(QStringLiteral("sk-ant-api03-gallery"), SecretStore::Status::noKeyring);
        auto *chrome = new SettingsWindowChrome(contextOf(c), c.profiles, [] { }, services());
        QObject::connect(chrome, &QObject::destroyed, [] { WaitingTokenSave::shared().discard(); });
        return chrome;
    }});
BREVANO_GALLERY_SCREEN(settingsAddKeys, {QStringLiteral("settings.addKeys"), {620, 480}, [](gallery::Context &) {
    // As the settings page shows it: a sheet as tall as its content, on the window.
    QWidget *window = gallery::onBackground(new QWidget);
    SheetHost::of(window)->present(new AddKeysSheet([](const QString &) { }, [] { }), {QSize(460, 0), QSize(460, 0)}, window);
    return window;
}});
BREVANO_GALLERY_SCREEN(settingsKeyPassword, {QStringLiteral("settings.keyPassword"), {620, 440}, [](gallery::Context &) {
    QWidget *window = gallery::onBackground(new QWidget);
    auto *sheet = new KeyPasswordSheet([](const QString &) { }, [] { });
    sheet->setError(QStringLiteral("That password doesn't open this file."));
    SheetHost::of(window)->present(sheet, {QSize(460, 0), QSize(460, 0)}, window);
    return window;
}});
// No keyring yet: a key whose secret could not be kept reads "No keyring yet" (never "Incomplete"),
// and the page names it with Create Keyring.
BREVANO_GALLERY_SCREEN(settingsCredentialsNoKeyring, {QStringLiteral("settings.credentials.noKeyring"), {760, 720},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        auto *page = new SettingsSectionSheet(SettingsSection::credentials, contextOf(c), c.profiles, services(), [] { });
        // Told only for this picture: the gallery's other screens have a keyring.
        KeyringAnswers::shared().setNoKeyring(true);
        QObject::connect(page, &QObject::destroyed, [] { KeyringAnswers::shared().setNoKeyring(false); });
        return page;
    },
    [](QWidget *shown) { Q_EMIT shown->findChild<CredentialsSettingsTabWidget *>()->model()->changed(); }});
// The AI page with no keyring yet: no token can be kept, and the page says so with Create Keyring.
BREVANO_GALLERY_SCREEN(settingsAINoKeyring, {QStringLiteral("settings.ai.noKeyring"), {760, 720},
    [](gallery::Context &c) -> QWidget * {
        savedCredentials(c);
        auto *page = new SettingsSectionSheet(SettingsSection::ai, contextOf(c), c.profiles, services(), [] { });
        // Told only for this picture: the gallery's other screens have a keyring.
        KeyringAnswers::shared().setNoKeyring(true);
        QObject::connect(page, &QObject::destroyed, [] { KeyringAnswers::shared().setNoKeyring(false); });
        return page;
    },
    [](QWidget *shown) { shown->findChild<AISettingsTabWidget *>()->model()->appeared(); }});
