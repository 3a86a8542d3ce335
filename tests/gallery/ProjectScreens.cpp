// The project screens of the gallery: the browser (empty, filled, deleting), every page of the
// new-project wizard, the project settings form, the editor, the restore sheet in each phase and
// the automation tab.

#include "tests/gallery/Gallery.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/model/RemoteFlags.h"
#include "app/publish/ScreenshotImport.h"
#include "app/ui/core/RootViewScreens.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/AppScreens.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "app/ui/projects/AutomationTab.h"
#include "app/ui/projects/AutomationTabWidget.h"
#include "app/ui/projects/NewProjectWizard.h"
#include "app/ui/projects/NewProjectWizardWidget.h"
#include "app/ui/projects/ProjectBrowserView.h"
#include "app/ui/projects/ProjectBrowserViewWidget.h"
#include "app/ui/projects/ProjectEditorView.h"
#include "app/ui/projects/ProjectEditorViewWidget.h"
#include "app/ui/projects/ProjectSettingsTab.h"
#include "app/ui/projects/ProjectSettingsTabWidget.h"
#include "app/ui/projects/RestoreFromICloudView.h"
#include "app/ui/projects/RestoreFromICloudViewWidget.h"
#include "app/ui/projects/ThemePicker.h"
#include "app/ui/projects/ThemePickerWidget.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

namespace {

const QSize window {1200, 760};

void settle(int ms = 300)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void googleOn()
{
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return true; });
}

// A made-up app icon: a gradient square with a letter.
void giveIcon(Project &project, const QString &scratch, QColor from, QColor to, QChar letter)
{
    QImage image(512, 512, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 512, 512);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(300);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(letter));
    painter.end();
    const QString path = scratch + QStringLiteral("/icon-") + letter + QStringLiteral(".png");
    image.save(path);
    ScreenshotImport::setProjectIcon(path, project, ProfileStore::projectFolder(project));
}

QList<std::shared_ptr<Project>> sampleProjects(gallery::Context &c)
{
    // The others stay free-standing: the gallery's store is shared by every screen.
    giveIcon(*c.project, c.scratchFolder, QColor(0x5B, 0x6C, 0xFF), QColor(0x9B, 0x5C, 0xFF), u'S');
    auto weather = Project::make(QStringLiteral("Weather Diary"), {TargetPlatform::android, TargetPlatform::macos,
        TargetPlatform::ios, TargetPlatform::ipados}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), QString());
    giveIcon(*weather, c.scratchFolder, QColor(0x2B, 0xB6, 0x73), QColor(0x12, 0x70, 0xA0), u'W');
    auto budget = Project::make(QStringLiteral("Pocket Budget \u2014 a long project name that has to fit the row"),
        {TargetPlatform::watchos}, {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), QString());
    return {c.project, weather, budget};
}

QWidget *browser(gallery::Context &c, QList<std::shared_ptr<Project>> projects)
{
    auto *model = new ProjectBrowserView([projects] { return projects; }, RootViewScreens::BrowserCallbacks {});
    // As the program hosts it: the local-backup import is there (its sheet is the settings area's).
    ProjectAreaParts parts;
    parts.importLocalBackup = [](QWidget *) {};
    return new ProjectBrowserViewWidget(model, c.profiles, std::move(parts), nullptr);
}

QWidget *wizardAt(int steps, std::function<void(NewProjectWizard &)> fill = {})
{
    auto *model = new NewProjectWizard({}, {});
    if (fill)
        fill(*model);
    for (int i = 0; i < steps; ++i)
        model->goNext();
    return new NewProjectWizardWidget(model, {});
}

QList<ICloudVault::VaultedProject> vaulted()
{
    auto make = [](const QString &name, qint64 shots, QList<TargetPlatform> platforms, int daysAgo) {
        ICloudVault::VaultedProject project;
        project.id = QUuid::createUuid();
        project.name = name;
        project.screenshotCount = shots;
        project.platforms = std::move(platforms);
        project.updatedAt = QDateTime::currentDateTime().addDays(-daysAgo);
        return project;
    };
    return {make(QStringLiteral("Weather Diary"), 24, {TargetPlatform::ios, TargetPlatform::android}, 1),
        make(QStringLiteral("Pocket Budget"), 1, {TargetPlatform::ios}, 12),
        make(QStringLiteral("Habit Loop \u2014 a long project name that has to wrap or be cut"), 0, {}, 40)};
}

// The restore sheet over the sample backups: `failing` are the indexes whose restore fails; with
// `unreadable` the read could not read that many more backups (and the indexes in `notRead`
// are left out of what it read).
QWidget *restore(const QSet<int> &failing, bool run, int unreadable = 0, const QSet<int> &notRead = {},
    bool reading = false)
{
    QList<ICloudVault::VaultedProject> list;
    const auto sample = vaulted();
    for (int i = 0; i < sample.size(); ++i) {
        if (!notRead.contains(i))
            list << sample.at(i);
    }
    QList<ICloudVault::UnreadableBackup> unread;
    // A damaged record that still gave its name, and one that did not arrive: known by its folder.
    for (int i = 0; i < unreadable; ++i) {
        const QString folder = QUuid::createUuid().toString(QUuid::WithoutBraces);
        unread << ICloudVault::UnreadableBackup {folder,
            i == 0 ? QStringLiteral("Its project record is damaged or cannot be read.")
                   : QStringLiteral("Its project record did not arrive in time."),
            i == 0 ? QStringLiteral("Trail Notes") : QString(), QStringLiteral("/media/backup/Brevano Vault/") + folder};
    }
    QSet<QUuid> all;
    for (const auto &p : list)
        all.insert(p.id);
    RestoreFromICloudView::Services services;
    QSet<QUuid> failingIDs;
    for (int i : failing)
        failingIDs.insert(list.at(i).id);
    services.restore = [failingIDs](QUuid id) -> QCoro::Task<void> {
        if (failingIDs.contains(id))
            throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::downloadTimeout);
        co_return;
    };
    services.beginKeepAwake = [](const QString &) { };
    services.endKeepAwake = [] { };
    // A read that never answers, for the picture of one in progress.
    services.readAgain = []() -> QCoro::Task<ICloudVault::VaultListing> {
        auto *timer = new QTimer();
        timer->setSingleShot(true);
        timer->start(std::chrono::hours(1));
        co_await timer;
        co_return ICloudVault::VaultListing {};
    };
    auto *model = new RestoreFromICloudView(
        list, unread, QStringLiteral("Set Up as New Device"), {}, {}, all, nullptr, services);
    auto *widget = new RestoreFromICloudViewWidget(model);
    if (run)
        model->startRestore();
    if (reading)
        model->tryAgain();
    return gallery::onBackground(widget, 0);
}

// The tab's sheets as the program has them (stand-ins here: the pictures show the tab), so its
// buttons are enabled as they are there, and the program's own target cards.
ProjectAreaParts automationSheets(ModelContext &context)
{
    ProjectAreaParts parts;
    parts.targetCard = projectAreaParts(&context).targetCard;
    parts.addReleaseTarget = [](std::shared_ptr<Project>, std::function<void()>) { return new QWidget; };
    parts.manageAccounts = [](std::function<void()>) { return new QWidget; };
    return parts;
}

QWidget *automation(gallery::Context &c, bool withTargets)
{
    ModelContext &context = *c.profiles.container()->mainContext();
    if (withTargets) {
        auto account = CredentialSet::make(QStringLiteral("octocat"), CredentialType::github);
        account->setGithubLogin(QStringLiteral("octocat"));
        context.insert(account);
        auto apple
            = CredentialSet::make(QStringLiteral("App Store Connect: Sample App"), CredentialType::appStoreConnect);
        context.insert(apple);
        auto play = CredentialSet::make(QStringLiteral("Google Play: Sample App"), CredentialType::googlePlay);
        context.insert(play);
        ReleaseTarget::Setup ios;
        ios.githubAccountID = account->id();
        ios.storeCredentialID = apple->id();
        ios.bundleID = QStringLiteral("com.example.sample");
        ios.displayName = QStringLiteral("Sample App for iPhone");
        ios.projectID = c.project->id();
        ios.repoFullName = QStringLiteral("sample/sample-app");
        ios.defaultBranch = QStringLiteral("main");
        auto done = ReleaseTarget::make(ios);
        done->setLastSetupAt(QDateTime::currentDateTimeUtc());
        done->setReleaseTriggerRaw(QStringLiteral("mainPush"));
        done->setReleaseSubmissionRaw(QStringLiteral("testFlight"));
        context.insert(done);
        ReleaseTarget::Setup android = ios;
        android.displayName = QStringLiteral("Sample App for Android");
        android.platform = ReleasePlatform::android;
        android.storeCredentialID = play->id();
        android.bundleID = std::nullopt;
        android.packageName = QStringLiteral("com.example.sample");
        android.id = QUuid::createUuid();
        auto tag = ReleaseTarget::make(android);
        tag->setLastSetupAt(QDateTime::currentDateTimeUtc());
        tag->setReleaseTriggerRaw(QStringLiteral("tag"));
        context.insert(tag);
    }
    auto *model = new AutomationTab(context, c.project);
    return new AutomationTabWidget(model, automationSheets(context), nullptr);
}

} // namespace

BREVANO_GALLERY_SCREEN(projectsBrowserEmpty, {QStringLiteral("projects.browser.empty"), window, [](gallery::Context &c) {
    return browser(c, {});
}});
BREVANO_GALLERY_SCREEN(projectsBrowserFilled, {QStringLiteral("projects.browser.filled"), window,
    [](gallery::Context &c) { return browser(c, sampleProjects(c)); }, [](QWidget *) { settle(); }});
BREVANO_GALLERY_SCREEN(projectsBrowserDelete, {QStringLiteral("projects.browser.delete"), window,
    [](gallery::Context &c) { return browser(c, sampleProjects(c)); },
    [](QWidget *shown) {
        auto *w = static_cast<ProjectBrowserViewWidget *>(shown);
        w->model()->requestDelete(w->model()->projects().first());
        settle();
    }});
BREVANO_GALLERY_SCREEN(projectsWizardBasics, {QStringLiteral("projects.wizard.basics"), {720, 720}, [](gallery::Context &) {
    return wizardAt(0);
}});
BREVANO_GALLERY_SCREEN(projectsWizardBasicsFilled, {QStringLiteral("projects.wizard.basics.filled"), {720, 720},
    [](gallery::Context &c) {
        return wizardAt(0, [&c](NewProjectWizard &w) {
            w.setName(QStringLiteral("Weather Diary"));
            w.setBrief(QStringLiteral("A calm daily weather journal for people who like to look back."));
            giveIcon(*c.project, c.scratchFolder, QColor(0x2B, 0xB6, 0x73), QColor(0x12, 0x70, 0xA0), u'W');
            w.setIconSourcePath(c.scratchFolder + QStringLiteral("/icon-W.png"));
        });
    },
    [](QWidget *) { settle(); }});
BREVANO_GALLERY_SCREEN(projectsWizardPlatforms, {QStringLiteral("projects.wizard.platforms"), {720, 720},
    [](gallery::Context &) {
        googleOn();
        return wizardAt(1, [](NewProjectWizard &w) {
            w.setName(QStringLiteral("Weather Diary"));
            w.togglePlatform(TargetPlatform::android);
        });
    },
    [](QWidget *) { RemoteFlags::install({}); }});
BREVANO_GALLERY_SCREEN(projectsWizardLocales, {QStringLiteral("projects.wizard.locales"), {720, 720}, [](gallery::Context &) {
    return wizardAt(2, [](NewProjectWizard &w) { w.setName(QStringLiteral("Weather Diary")); });
}});
BREVANO_GALLERY_SCREEN(projectsWizardIdentifiers, {QStringLiteral("projects.wizard.identifiers"), {720, 720},
    [](gallery::Context &) {
        return wizardAt(3, [](NewProjectWizard &w) {
            w.setName(QStringLiteral("Weather Diary"));
            w.togglePlatform(TargetPlatform::android);
            w.setDomain(QStringLiteral("weatherdiary.example.com"));
        });
    },
    [](QWidget *shown) {
        auto *w = static_cast<NewProjectWizardWidget *>(shown);
        w->domainField()->setText(w->model()->domain());
    }});
BREVANO_GALLERY_SCREEN(projectsWizardStyle, {QStringLiteral("projects.wizard.style"), {720, 720}, [](gallery::Context &) {
    return wizardAt(4, [](NewProjectWizard &w) { w.setName(QStringLiteral("Weather Diary")); });
}, [](QWidget *shown) { static_cast<NewProjectWizardWidget *>(shown)->themePicker()->renderAllTiles(); }});
BREVANO_GALLERY_SCREEN(projectsWizardStyleTablet, {QStringLiteral("projects.wizard.style.tablet"), {720, 720},
    [](gallery::Context &) {
        return wizardAt(4, [](NewProjectWizard &w) {
            w.setName(QStringLiteral("Weather Diary"));
            w.togglePlatform(TargetPlatform::ipados);
        });
    },
    [](QWidget *shown) {
        auto *w = static_cast<NewProjectWizardWidget *>(shown);
        w->themePicker()->model()->setPreviewPlatform(TargetPlatform::ipados);
        w->themePicker()->renderAllTiles();
    }});
BREVANO_GALLERY_SCREEN(projectsSettings, {QStringLiteral("projects.settings"), {720, 1000}, [](gallery::Context &c) {
    googleOn();
    giveIcon(*c.project, c.scratchFolder, QColor(0x5B, 0x6C, 0xFF), QColor(0x9B, 0x5C, 0xFF), u'S');
    c.project->setBundleID(QStringLiteral("com.example.sample"));
    auto play = CredentialSet::make(QStringLiteral("Google Play: Sample App"), CredentialType::googlePlay);
    c.profiles.container()->mainContext()->insert(play);
    c.project->setPlayCredentialID(play->id());
    return gallery::onBackground(
        new ProjectSettingsTabWidget(new ProjectSettingsTab(c.project), {}, nullptr), 0);
}, [](QWidget *) {
    settle();
    RemoteFlags::install({});
}});
// No keyring yet: the credential pickers name it, with Create Keyring in place of Verify.
BREVANO_GALLERY_SCREEN(projectsSettingsNoKeyring, {QStringLiteral("projects.settings.noKeyring"), {720, 1000},
    [](gallery::Context &c) -> QWidget * {
        googleOn();
        giveIcon(*c.project, c.scratchFolder, QColor(0x5B, 0x6C, 0xFF), QColor(0x9B, 0x5C, 0xFF), u'S');
        c.project->setBundleID(QStringLiteral("com.example.sample"));
        // Told only for this picture: the gallery's other screens have a keyring.
        KeyringAnswers::shared().setNoKeyring(true);
        QWidget *page = gallery::onBackground(new ProjectSettingsTabWidget(new ProjectSettingsTab(c.project), {}, nullptr), 0);
        QObject::connect(page, &QObject::destroyed, [] { KeyringAnswers::shared().setNoKeyring(false); });
        return page;
    },
    [](QWidget *) {
        settle();
        RemoteFlags::install({});
    }});
BREVANO_GALLERY_SCREEN(projectsEditor, {QStringLiteral("projects.editor"), window, [](gallery::Context &c) {
    // The editor opens on its Listing tab, hosted as the program hosts it.
    ProjectAreaParts parts;
    parts.listingTab = [](std::shared_ptr<Project> project, QWidget *) { return listingTabFor(std::move(project)); };
    return new ProjectEditorViewWidget(new ProjectEditorView(c.project), std::move(parts), {}, nullptr);
}});
BREVANO_GALLERY_SCREEN(projectsRestoreChoosing, {QStringLiteral("projects.restore.choosing"), {640, 640},
    [](gallery::Context &) { return restore({}, false); }});
BREVANO_GALLERY_SCREEN(projectsRestoreFailed, {QStringLiteral("projects.restore.failed"), {640, 640},
    [](gallery::Context &) { return restore({0, 1, 2}, true); }, [](QWidget *) { settle(); }});
BREVANO_GALLERY_SCREEN(projectsRestorePartial, {QStringLiteral("projects.restore.partial"), {640, 640},
    [](gallery::Context &) { return restore({1}, true); }, [](QWidget *) { settle(); }});
// What the vault read could not read: part of it (only the rest is offered), all of it, and a
// new read on its way.
BREVANO_GALLERY_SCREEN(projectsRestorePartlyRead, {QStringLiteral("projects.restore.partlyRead"), {640, 640},
    [](gallery::Context &) { return restore({}, false, 1, {2}); }});
BREVANO_GALLERY_SCREEN(projectsRestoreUnreadable, {QStringLiteral("projects.restore.unreadable"), {640, 640},
    [](gallery::Context &) { return restore({}, false, 2, {0, 1, 2}); }});
BREVANO_GALLERY_SCREEN(projectsRestoreReading, {QStringLiteral("projects.restore.reading"), {640, 640},
    [](gallery::Context &) { return restore({}, false, 2, {0, 1, 2}, true); }});
BREVANO_GALLERY_SCREEN(projectsAutomationEmpty, {QStringLiteral("projects.automation.empty"), window,
    [](gallery::Context &c) { return automation(c, false); }});
BREVANO_GALLERY_SCREEN(projectsAutomationTargets, {QStringLiteral("projects.automation.targets"), window,
    [](gallery::Context &c) { return automation(c, true); }});
