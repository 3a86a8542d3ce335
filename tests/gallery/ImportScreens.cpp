// The import sheet's pages of the gallery: the store choice, the form in its states, the run, its
// failure, its result with access gaps and the restore choice.

#include "tests/gallery/Gallery.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/import/ImportFromStoreView.h"
#include "app/ui/import/ImportFromStoreViewWidget.h"

#include <QCoroTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

using Platform = ImportFromStoreView::ImportPlatform;
const QSize sheet {640, 640};

// Never answers while the picture is taken.
template <typename T> QCoro::Task<T> pending()
{
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    timer->start(std::chrono::hours(1));
    co_await timer;
    delete timer;
    throw Cancelled();
}

StoreAccessGap gap(StoreAccessGap::Store store)
{
    return StoreAccessGap(store, StoreAccessGap::Purpose::importing, QStringLiteral("com.vandrel.weatherdiary"),
        store == StoreAccessGap::Store::playStore ? std::optional<QString>("publisher@example.iam.gserviceaccount.com")
                                                   : std::nullopt,
        QStringLiteral("HTTP 403"));
}

struct Setup
{
    bool credentials = true;
    bool appleListFails = false;
    bool playListFails = false;
    enum class Run { pending, fails, gaps } run = Run::pending;
    bool vaulted = false;
};

ImportFromStoreView::Services services(const Setup &setup)
{
    ImportFromStoreView::Services s;
    s.restoreCredentials = [](ModelContext &) { };
    s.haptic = [] { };
    s.listAppleApps = [fails = setup.appleListFails](
                          ASCUploader::Credentials) -> QCoro::Task<QList<ASCDownloader::AppSummary>> {
        if (fails)
            throw BrevanoError(QStringLiteral("The key was refused."));
        co_return QList<ASCDownloader::AppSummary> {{"1", "Pocket Budget", "com.vandrel.pocketbudget"},
            {"2", "Weather Diary", "com.vandrel.weatherdiary"}, {"3", "Zen Timer", "com.vandrel.zentimer"}};
    };
    s.listPlayApps = [fails = setup.playListFails](
                         QByteArray, PlayContext) -> QCoro::Task<QList<PlayAppLister::AppSummary>> {
        if (fails)
            throw BrevanoError(QStringLiteral("No reporting access."));
        co_return QList<PlayAppLister::AppSummary> {
            {"com.vandrel.pocketbudget", "Pocket Budget"}, {"com.vandrel.weatherdiary", "Weather Diary"}};
    };
    s.probePackage = [](QString, QByteArray, PlayContext) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    s.findVaulted = [vaulted = setup.vaulted](std::optional<QString>, std::optional<QString>)
        -> QCoro::Task<std::optional<ICloudVault::VaultedProject>> {
        if (!vaulted)
            co_return std::nullopt;
        ICloudVault::VaultedProject backup;
        backup.id = QUuid::createUuid();
        backup.name = QStringLiteral("Weather Diary");
        backup.screenshotCount = 12;
        co_return backup;
    };
    s.runImport = [run = setup.run](StoreImporter::Input, StoreImporter::Progress progress,
                      StoreImporter::Context) -> QCoro::Task<StoreImporter::Output> {
        co_await progress(QStringLiteral("Looking up com.vandrel.weatherdiary on App Store Connect…"));
        co_await progress(QStringLiteral("Finding the latest version…"));
        co_await progress(QStringLiteral("🇺🇸 en-US · iPhone — reading screenshots…"));
        if (run == Setup::Run::fails)
            throw BrevanoError(QStringLiteral("App Store Connect didn't answer. Check your connection and try again."));
        if (run == Setup::Run::pending)
            co_return co_await pending<StoreImporter::Output>();
        co_await progress(QStringLiteral("Skipping the Play Store listing for now."));
        co_await progress(QStringLiteral("Assembling project…"));
        co_await progress(QStringLiteral("🇺🇸 en-US — downloading 5 iPhone screenshot(s)…"));
        StoreImporter::Output out;
        out.project = Project::make(
            QStringLiteral("Weather Diary"), {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), {});
        out.release = Release::make(QStringLiteral("2.3"));
        out.screenshotCount = 5;
        out.iconImported = true;
        out.accessGaps = {gap(StoreAccessGap::Store::playStore)};
        co_return out;
    };
    return s;
}

// The gallery's own secrets: never the desktop keyring.
void useMemorySecrets()
{
    static const bool once = [] {
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        return true;
    }();
    (void)once;
}

void ensureCredentials(ModelContext &context)
{
    for (const auto &set : context.fetch<CredentialSet>()) {
        if (set->name() == QStringLiteral("Vandrel Studio — Admin key"))
            return;
    }
    auto apple = CredentialSet::make(QStringLiteral("Vandrel Studio — Admin key"), CredentialType::appStoreConnect);
    apple->setAscKeyID(QStringLiteral("ABCD123456"));
    apple->setAscIssuerID(QStringLiteral("69a6de7e-0000-4000-8000-000000000001"));
    auto play = CredentialSet::make(QStringLiteral("Play publisher"), CredentialType::googlePlay);
    context.insert(apple);
    context.insert(play);
    CredentialSync::writeSecret("-----BEGIN PRIVATE KEY-----\n", apple->id());
    CredentialSync::writeSecret("{}", play->id());
}

void removeCredentials(ModelContext &context)
{
    for (const auto &set : context.fetch<CredentialSet>())
        context.remove(set.get());
}

gallery::Screen importScreen(const QString &name, Setup setup, std::function<void(ImportFromStoreView &)> act)
{
    return {name, sheet,
        [setup](gallery::Context &c) -> QWidget * {
            useMemorySecrets();
            ModelContext &context = *c.profiles.container()->mainContext();
            if (setup.credentials)
                ensureCredentials(context);
            else
                removeCredentials(context);
            auto *model = new ImportFromStoreView(context, {}, services(setup));
            return new ImportFromStoreViewWidget(model);
        },
        [act, name](QWidget *shown) {
            if (act)
                act(*static_cast<ImportFromStoreViewWidget *>(shown)->model());
            if (name.endsWith(QStringLiteral(".bottom"))) {
                for (auto *scroll : shown->findChildren<QScrollArea *>()) {
                    if (scroll->isVisible())
                        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                }
            }
        }};
}

} // namespace

BREVANO_GALLERY_SCREEN(importStoreChoice, importScreen(QStringLiteral("import.storeChoice"), {}, {}));
BREVANO_GALLERY_SCREEN(importFormBoth, importScreen(QStringLiteral("import.form.both"), {}, [](ImportFromStoreView &v) {
    v.choosePlatform(Platform::both);
    v.setBundleID(QStringLiteral("com.vandrel.weatherdiary"));
}));
BREVANO_GALLERY_SCREEN(importFormManual,
    importScreen(QStringLiteral("import.form.manual"), {true, true, true}, [](ImportFromStoreView &v) {
        v.choosePlatform(Platform::both);
        v.setBundleID(QStringLiteral("com.vandrel.weatherdiary"));
    }));
BREVANO_GALLERY_SCREEN(importFormNoCredentials,
    importScreen(QStringLiteral("import.form.noCredentials"), {false}, [](ImportFromStoreView &v) {
        v.choosePlatform(Platform::both);
    }));
// No keyring yet: each store section names it with Create Keyring in place of Connect.
BREVANO_GALLERY_SCREEN(importFormNoKeyring,
    importScreen(QStringLiteral("import.form.noKeyring"), {false}, [](ImportFromStoreView &v) {
        // Told only for this picture: the gallery's other screens have a keyring.
        KeyringAnswers::shared().setNoKeyring(true);
        QObject::connect(&v, &QObject::destroyed, [] { KeyringAnswers::shared().setNoKeyring(false); });
        v.choosePlatform(Platform::both);
    }));
BREVANO_GALLERY_SCREEN(importFormAndroid,
    importScreen(QStringLiteral("import.form.android"), {}, [](ImportFromStoreView &v) {
        v.choosePlatform(Platform::android);
    }));
BREVANO_GALLERY_SCREEN(importRunning, importScreen(QStringLiteral("import.running"), {}, [](ImportFromStoreView &v) {
    v.choosePlatform(Platform::ios);
    v.setBundleID(QStringLiteral("com.vandrel.weatherdiary"));
    v.submitImport();
}));
BREVANO_GALLERY_SCREEN(importFailed,
    importScreen(QStringLiteral("import.failed"), {true, false, false, Setup::Run::fails}, [](ImportFromStoreView &v) {
        v.choosePlatform(Platform::ios);
        v.setBundleID(QStringLiteral("com.vandrel.weatherdiary"));
        v.submitImport();
    }));
BREVANO_GALLERY_SCREEN(importInvalid, importScreen(QStringLiteral("import.invalid"), {}, [](ImportFromStoreView &v) {
    v.choosePlatform(Platform::android);
    v.setPackageName(QStringLiteral("com.vandrel.weatherdiary"));
    v.setPlayCredentialID(QUuid::createUuid());
    v.submitImport();
}));
BREVANO_GALLERY_SCREEN(importDoneGaps,
    importScreen(QStringLiteral("import.done.gaps"), {true, false, false, Setup::Run::gaps}, [](ImportFromStoreView &v) {
        v.choosePlatform(Platform::both);
        v.setBundleID(QStringLiteral("com.vandrel.weatherdiary"));
        v.submitImport();
    }));
BREVANO_GALLERY_SCREEN(importFormBottom,
    importScreen(QStringLiteral("import.form.bottom"), {}, [](ImportFromStoreView &v) {
        v.choosePlatform(Platform::both);
        v.setBundleID(QStringLiteral("com.vandrel.weatherdiary"));
        v.setProjectName(QStringLiteral("Weather Diary"));
    }));
BREVANO_GALLERY_SCREEN(importRestoreChoice,
    importScreen(QStringLiteral("import.restoreChoice"), {true, false, false, Setup::Run::pending, true},
        [](ImportFromStoreView &v) {
            v.choosePlatform(Platform::ios);
            v.setBundleID(QStringLiteral("com.vandrel.weatherdiary"));
            v.submitImport();
        }));
