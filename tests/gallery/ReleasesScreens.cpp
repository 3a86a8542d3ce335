// The What's New tab: no releases yet, the list with the App Store side of the newest release, a
// Google-only release, a Mac with its own What's New beside a first App Store version, and a
// failed AI fill.

#include "tests/gallery/Gallery.h"

#include "app/core/ProfileStore.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/releases/ReleaseEditor.h"
#include "app/ui/releases/ReleaseEditorWidget.h"
#include "app/ui/releases/ReleasesTab.h"
#include "app/ui/releases/ReleasesTabWidget.h"
#include "app/ui/releases/UploadTab.h"
#include "app/ui/releases/UploadTabWidget.h"
#include "app/ui/git/GitPane.h"
#include "app/ui/git/GitPaneWidget.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/TextStyle.h"

#include <QCoroTask>
#include <stdexcept>

namespace {

LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromLatin1(text));
}

std::shared_ptr<Project> sampleProject(gallery::Context &c, QList<TargetPlatform> platforms)
{
    auto project = Project::make(QStringLiteral("Habit Garden"), std::move(platforms), {code("en-US"), code("de-DE")},
        code("en-US"), QStringLiteral("Grow small daily habits."));
    c.profiles.container()->mainContext()->insert(project);
    return project;
}

std::shared_ptr<Release> addRelease(const std::shared_ptr<Project> &project, const QString &version, const QString &build,
    int daysAgo, ReleaseStatus status)
{
    Release::Values values;
    values.version = version;
    values.appStoreVersion = version;
    values.appStoreBuildNumber = build;
    values.status = status;
    values.createdAt = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    auto release = Release::make(values);
    project->modelContext()->insert(release);
    release->setProject(project);
    return release;
}

QWidget *tabFor(const std::shared_ptr<Project> &project, ReleaseEditor::Services services = {})
{
    auto selection = std::make_shared<std::optional<QUuid>>();
    auto *model = new ReleasesTab(
        project, [selection] { return *selection; }, [selection](std::optional<QUuid> id) { *selection = id; });
    model->listShown();
    if (!services.credentials)
        services.credentials = [] { return ReleaseRunner::Credentials {}; };
    // On the window background, as the project editor shows the tab.
    return gallery::onBackground(new ReleasesTabWidget(model, std::move(services)), 0);
}

std::shared_ptr<Project> historyProject(gallery::Context &c, QList<TargetPlatform> platforms)
{
    auto project = sampleProject(c, std::move(platforms));
    addRelease(project, QStringLiteral("1.2.0"), QStringLiteral("40"), 60, ReleaseStatus::released);
    auto live = addRelease(project, QStringLiteral("1.3.0"), QStringLiteral("41"), 20, ReleaseStatus::live);
    live->setWhatsNew({{code("en-US"), QStringLiteral("Reminders you can snooze.")}});
    auto next = addRelease(project, QStringLiteral("1.4.0"), QStringLiteral("42"), 1, ReleaseStatus::draft);
    next->setWhatsNew({{code("en-US"), QStringLiteral("Dark mode everywhere, and streaks that forgive one missed day.")}});
    next->setPromoText({{code("en-US"), QStringLiteral("New: dark mode and kinder streaks.")}});
    return project;
}

BREVANO_GALLERY_SCREEN(releasesEmpty, {QStringLiteral("releases.empty"), {1100, 700}, [](gallery::Context &c) {
    return tabFor(sampleProject(c, {TargetPlatform::ios}));
}});

BREVANO_GALLERY_SCREEN(releasesAppStore, {QStringLiteral("releases.appStore"), {1100, 900}, [](gallery::Context &c) {
    return tabFor(historyProject(c, {TargetPlatform::ios}));
}});

BREVANO_GALLERY_SCREEN(releasesPlayOnly, {QStringLiteral("releases.playStore"), {1100, 800}, [](gallery::Context &c) {
    return tabFor(historyProject(c, {TargetPlatform::android}));
}});

BREVANO_GALLERY_SCREEN(releasesDevices, {QStringLiteral("releases.devices.mac"), {1100, 1100}, [](gallery::Context &c) {
    auto project = historyProject(c, {TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::tvos});
    auto newest = ReleasesTab::newestFirst(project->releases()).first();
    newest->setDevicePartLinked(false, Release::DevicePart::whatsNew, AppleDevice::mac);
    newest->setDeviceWhatsNew({{code("en-US"), QStringLiteral("A menu bar timer for the Mac.")}}, AppleDevice::mac);
    auto *tab = tabFor(project);
    if (auto *editor = tab->findChild<ReleaseEditorWidget *>())
        editor->model()->setPickedDevice(AppleDevice::mac);
    return tab;
}});

BREVANO_GALLERY_SCREEN(releasesIPhoneLinks, {QStringLiteral("releases.devices.iphone"), {1100, 1100}, [](gallery::Context &c) {
    auto project = historyProject(c, {TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::tvos});
    auto newest = ReleasesTab::newestFirst(project->releases()).first();
    newest->setDevicePartLinked(false, Release::DevicePart::whatsNew, AppleDevice::tv);
    newest->setDevicePartLinked(false, Release::DevicePart::numbers, AppleDevice::mac);
    return tabFor(project);
}});

BREVANO_GALLERY_SCREEN(releasesPromoError, {QStringLiteral("releases.promoError"), {1100, 900}, [](gallery::Context &c) {
    ReleaseEditor::Services services;
    services.promoText = [](QString, QString, QString, QString, QString, QString,
                             std::shared_ptr<CancelToken>) -> QCoro::Task<QString> {
        throw std::runtime_error("offline");
        co_return QString();
    };
    services.reportAIError = [](const std::exception &) {
        return QStringLiteral("The AI service couldn't be reached. Check your connection and try again.");
    };
    auto *tab = tabFor(historyProject(c, {TargetPlatform::ios}), services);
    if (auto *editor = tab->findChild<ReleaseEditorWidget *>())
        QCoro::waitFor(editor->model()->fillPromoText());
    return tab;
}});

QWidget *uploadFor(gallery::Context &c, const std::shared_ptr<Project> &project)
{
    ModelContext *context = c.profiles.container()->mainContext();
    auto *model = new UploadTab(project, [] { return std::optional<QUuid>(); }, [](std::optional<QUuid>) {}, [] {});
    return new UploadTabWidget(model, [context](std::shared_ptr<Project> shown, std::shared_ptr<Release> release) {
        GitPane::Services services {};
        services.hasComputerLogin = []() -> QCoro::Task<bool> { co_return false; };
        auto *pane = new GitPane(*context, std::move(shown), std::move(release), std::nullopt, services);
        GitPaneWidget::Hosted hosted;
        hosted.localReleaseSection = [context](GitPane::LocalReleaseArgs args) -> QWidget * {
            // The real section, kept off the network: no status page, no git login.
            LocalReleaseSection::Services services {};
            services.fetchNotice = []() -> QCoro::Task<std::optional<GitHubStatus::Notice>> { co_return std::nullopt; };
            services.storedGitHubToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
            services.keepsGitHubLogins = []() -> QCoro::Task<bool> { co_return false; };
            services.googleEnabled = [] { return false; };
            auto *section = new LocalReleaseSection(*context, args.project, args.release, args.credentials,
                [](ReleasePlatform) {}, [] {}, services);
            return new LocalReleaseSectionWidget(section);
        };
        return new GitPaneWidget(pane, hosted);
    });
}

BREVANO_GALLERY_SCREEN(uploadEmpty, {QStringLiteral("releases.upload.empty"), {1000, 650}, [](gallery::Context &c) {
    return uploadFor(c, sampleProject(c, {TargetPlatform::ios}));
}});

BREVANO_GALLERY_SCREEN(uploadPane, {QStringLiteral("releases.upload.pane"), {1000, 650}, [](gallery::Context &c) {
    return uploadFor(c, historyProject(c, {TargetPlatform::ios}));
}});

} // namespace
