// The program as a user meets it: the start-up of main(), the real screens and the real remote
// configuration defaults, offscreen, with every peer on loopback. One road, driven by object
// names: a new project for iPhone and Android in two languages, its screenshots and a headline,
// an export to a folder, then a publish to both stores.
#include "app/ai/AIEndpoints.h"
#include "app/appstore/ASCAPI.h"
#include "app/core/AppUpdate.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/RemoteConfig.h"
#include "app/core/SecretStore.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/RemoteFlags.h"
#include "app/play/PlayAddress.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/core/MainWindow.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/listing/AddLocaleListModel.h"
#include "app/ui/listing/LocalePickerListModel.h"
#include "app/ui/projects/PlatformPicker.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/FakeGooglePlay.h"
#include "tests/support/FakeServer.h"
#include "tests/support/PublishPeers.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::FakeResponse;

namespace {

// Visible widgets of a name anywhere in the program's windows, most recently made last.
QList<QWidget *> visibleNamed(const QString &name)
{
    QList<QWidget *> found;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            found << top;
        for (QWidget *child : top->findChildren<QWidget *>(name))
            if (child->isVisible())
                found << child;
    }
    return found;
}

template <typename T = QWidget> T *waitFor(const QString &name, QWidget *within = nullptr, int ms = 10000)
{
    T *widget = nullptr;
    uitest::waitUntil(
        [&] {
            const QList<QWidget *> candidates
                = within ? within->findChildren<QWidget *>(name) : visibleNamed(name);
            for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
                if ((*it)->isVisible() && qobject_cast<T *>(*it)) {
                    widget = qobject_cast<T *>(*it);
                    return true;
                }
            }
            return false;
        },
        ms);
    return widget;
}

void writeScreen(const QString &path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// The names of the visible widgets under `root` (every window without one), for a failure
// message.
std::string shownNames(QWidget *root = nullptr)
{
    QStringList names;
    QList<QWidget *> widgets = root ? root->findChildren<QWidget *>() : QList<QWidget *>();
    if (!root)
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                widgets << top << top->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets))
        if (w->isVisible() && !w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"))
            names << w->objectName();
    names.removeDuplicates();
    return names.join(u' ').toStdString();
}

QStringList filesUnder(const QString &folder, const QString &pattern)
{
    QStringList files;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

class ApplicationTest : public testsupport::TempProfileTest
{
protected:
    testsupport::FakeServer peers; // remote configuration, updates, analytics, AI
    testsupport::FakeAppStoreConnect asc;
    testsupport::FakeGooglePlay play;
    std::shared_ptr<SecretStore> previousSecrets;
    QString previousName;
    QString previousOrganisation;
    // What the next file panel answers.
    QList<QUrl> nextPick;
    FilePicker::Handler previousPicker;

    void SetUp() override
    {
        previousName = QApplication::applicationName();
        previousOrganisation = QApplication::organizationName();
        // As main() does, before any setting is written: the settings file follows the
        // application's names, and every loopback address below must land in the one the
        // program reads.
        auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
        ASSERT_NE(application, nullptr);
        VandrelBrevanoApp::prepare(*application);
        previousSecrets = SecretStore::shared();
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());

        // Every peer the program talks to, through the settings it reads.
        const QString base = peers.baseUrl().toString();
        peers.on("GET", "/remote-config.json", FakeResponse::json(404, R"({"error":"none here"})"));
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(RemoteConfig::urlKey(), base + QStringLiteral("/remote-config.json"));
        defaults.setValue(AppUpdate::minimumVersionUrlKey(), base + QStringLiteral("/app-version.json"));
        defaults.setValue(AppUpdate::lookupUrlKey(), base + QStringLiteral("/lookup"));
        defaults.setValue(Telemetry::analyticsServerKey(), base);
        defaults.setValue(AIEndpoints::anthropicBaseKey(), base);
        defaults.setValue(AIEndpoints::includedAIBaseKey(), base);
        defaults.setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
        defaults.setValue(PlayAddress::publisherBaseKey(), play.baseUrl().toString());
        defaults.setValue(PlayAddress::reportingBaseKey(), play.baseUrl().toString());
        defaults.setValue(PlayAddress::tokenEndpointKey(), play.tokenUrl().toString());

        const QString ascApp = asc.addApp(QStringLiteral("com.example.plans"));
        const QString version = asc.addVersion(ascApp, QStringLiteral("IOS"), QStringLiteral("PREPARE_FOR_SUBMISSION"));
        const QString info = asc.addAppInfo(ascApp, QStringLiteral("PREPARE_FOR_SUBMISSION"));
        for (const char *code : {"en-US", "de-DE"}) {
            asc.addVersionLocalization(version, QString::fromLatin1(code));
            asc.addAppInfoLocalization(info, QString::fromLatin1(code));
        }
        play.addApp(QStringLiteral("com.example.plans"));

        previousPicker = FilePicker::setHandler([this](QWidget *, const FilePicker::Request &, FilePicker::Picked picked) {
            const QList<QUrl> urls = std::exchange(nextPick, {});
            if (!urls.isEmpty() && picked)
                picked(urls);
        });
    }

    void TearDown() override
    {
        FilePicker::setHandler(std::move(previousPicker));
        SecretStore::setShared(previousSecrets);
        RemoteFlags::install({});
        QApplication::setApplicationName(previousName);
        QApplication::setOrganizationName(previousOrganisation);
    }

    // The store keys the user added earlier in Settings: in the profile's store, secrets in the
    // keyring stand-in.
    void addStoreKeys(ProfileStore &profiles)
    {
        ModelContext &context = *profiles.container()->mainContext();
        auto ascKey = CredentialSet::make(QStringLiteral("Team key"), CredentialType::appStoreConnect);
        ascKey->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
        ascKey->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
        auto playKey = CredentialSet::make(QStringLiteral("Publisher"), CredentialType::googlePlay);
        context.insert(ascKey);
        context.insert(playKey);
        context.save();
        CredentialSync::writeSecret(asc.privateKeyPEM().toUtf8(), ascKey->id());
        const QJsonObject account {{"type", "service_account"}, {"project_id", "brevano-test"},
            {"private_key_id", "0123456789abcdef"},
            {"private_key", QString::fromLatin1(testsupport::rsaPrivateKeyPem())},
            {"client_email", "publisher@brevano-test.iam.gserviceaccount.com"},
            {"token_uri", play.tokenUrl().toString()}};
        CredentialSync::writeSecret(QJsonDocument(account).toJson(), playKey->id());
    }

    void click(const QString &name, QWidget *within = nullptr)
    {
        auto *button = waitFor<QAbstractButton>(name, within);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(uitest::waitUntil([&] { return button->isEnabled(); })) << name.toStdString() << " stays disabled";
        button->click();
        QApplication::processEvents();
    }

    void type(const QString &name, const QString &text, QWidget *within = nullptr)
    {
        auto *field = waitFor<QLineEdit>(name, within);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setFocus();
        QTest::keyClicks(field, text);
        QApplication::processEvents();
    }

    // Whether the language picker within lists the code among the chosen languages (waits for it).
    bool listsLanguage(const QString &code, QWidget *within)
    {
        auto *list = waitFor<QListView>(QStringLiteral("languageList"), within);
        auto *rows = list ? qobject_cast<LocalePickerListModel *>(list->model()) : nullptr;
        return rows && uitest::waitUntil([&] { return rows->rowOf(LocaleCode(code).allListID()) >= 0; });
    }

    // Adds a language through the wizard's Add Language sheet.
    void addLanguage(const QString &code)
    {
        click(QStringLiteral("addLanguage"));
        QWidget *sheet = waitFor(QStringLiteral("addLocaleSheet"));
        ASSERT_NE(sheet, nullptr);
        auto *list = waitFor<QListView>(QStringLiteral("languages"), sheet);
        ASSERT_NE(list, nullptr);
        auto *rows = qobject_cast<AddLocaleListModel *>(list->model());
        const int row = rows->rowOf(QStringLiteral("popular-") + code);
        ASSERT_GE(row, 0) << code.toStdString();
        list->scrollTo(rows->index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(row)).center());
        // Added: its row goes, or stays checked while the pointer rests on the list.
        ASSERT_TRUE(uitest::waitUntil([&] {
            const int at = rows->rowOf(QStringLiteral("popular-") + code);
            return at < 0 || rows->index(at).data(AddLocaleListModel::AddedRole).toBool();
        }));
        click(QStringLiteral("done"), sheet);
        ASSERT_TRUE(uitest::waitUntil([&] { return visibleNamed(QStringLiteral("addLocaleSheet")).isEmpty(); }));
    }

    // A device row showing the size of its uploaded file.
    static bool showsUpload(QWidget *row)
    {
        auto *uploaded = row->findChild<QWidget *>(QStringLiteral("uploaded"));
        return uploaded && !uploaded->isHidden();
    }

    // Chooses a screenshot for every device row of the selected screen in the shown language.
    void chooseScreens(QWidget *tab, const QString &language, QColor colour)
    {
        for (const auto &[prefix, size] : {std::pair {QStringLiteral("ios-"), QSize(1290, 2796)},
                 std::pair {QStringLiteral("android-"), QSize(1080, 2400)}}) {
            // The language has no screenshot yet: wait for its own row, not the last language's
            // row on its way out.
            QWidget *row = nullptr;
            ASSERT_TRUE(uitest::waitUntil([&] {
                for (QWidget *w : tab->findChildren<QWidget *>())
                    if (w->isVisible() && w->objectName().startsWith(prefix) && w->findChild<QAbstractButton *>("choose")
                        && !showsUpload(w)) {
                        row = w;
                        return true;
                    }
                return false;
            }, 20000)) << prefix.toStdString();
            const QString file = folders.path(QStringLiteral("Shots/%1%2.png").arg(prefix, language));
            writeScreen(file, size, colour);
            nextPick = {QUrl::fromLocalFile(file)};
            const QString rowName = row->objectName();
            click(QStringLiteral("choose"), row);
            // The row shows its file once it is in place.
            ASSERT_TRUE(uitest::waitUntil([&] {
                for (QWidget *w : tab->findChildren<QWidget *>(rowName))
                    if (w->isVisible() && showsUpload(w))
                        return true;
                return false;
            }, 20000)) << rowName.toStdString();
        }
    }

    // The run is over when the sheet shows its success or its results.
    static bool runEnded(QWidget *sheet, int ms)
    {
        return uitest::waitUntil([&] {
            for (const QString &name : {QStringLiteral("successCelebration"), QStringLiteral("failureSummary")})
                for (QWidget *w : sheet->findChildren<QWidget *>(name))
                    if (w->isVisible())
                        return true;
            return false;
        }, ms);
    }

    // Opens the publish sheet from the Screenshots tab's footer and picks a destination.
    QWidget *openPublishSheet(const QString &destination)
    {
        // The publish button is a control that wraps its push button.
        QWidget *publish = waitFor(QStringLiteral("publishButton"));
        if (!publish || !publish->findChild<QAbstractButton *>())
            return nullptr;
        publish->findChild<QAbstractButton *>()->click();
        QWidget *sheet = waitFor(QStringLiteral("publishSheet"));
        if (!sheet)
            return nullptr;
        click(QStringLiteral("radio-") + destination, sheet);
        // The sheet starts with the languages that were never sent; both go.
        for (const char *code : {"chip-en-US", "chip-de-DE"}) {
            auto *chip = waitFor<QAbstractButton>(QString::fromLatin1(code), sheet);
            if (chip && !chip->isChecked())
                chip->click();
            QApplication::processEvents();
        }
        return sheet;
    }
};

} // namespace

// The desktop matches the windows to the installed entry by this name, and shows the window icon
// in the task bar and the switcher: a wrong name or an icon that does not load leaves the generic one.
// The kept copy's path stands on a line of its own in the settings alerts, so it wraps as a path
// and its opening quote and "/" are never left alone at the end of the sentence before it.
TEST(SettingsAlerts, AKeptCopysPathStartsItsOwnLine)
{
    const QString message = QStringLiteral(
        "Brevano started with its settings reset. The damaged file was kept as \u201C/home/mira/.config/Vandrel "
        "Studio/Brevano/defaults.json.damaged\u201D.");
    const QString expected = QStringLiteral("Brevano started with its settings reset. The damaged file was kept as\n"
                                            "\u201C/home/mira/.config/Vandrel Studio/Brevano/defaults.json.damaged\u201D.");
    for (const auto damage : {UserDefaults::Damage::reset, UserDefaults::Damage::mended}) {
        SCOPED_TRACE(int(damage));
        EXPECT_EQ(VandrelBrevanoApp::settingsRepairedAlert(message, damage).message, expected);
    }
    const QString noPath = QStringLiteral("The damaged file couldn't be kept.");
    EXPECT_EQ(VandrelBrevanoApp::settingsRepairedAlert(noPath, UserDefaults::Damage::reset).message, noPath);
}

TEST_F(ApplicationTest, TheWindowsCarryTheDesktopEntrysNameAndBrevanosIcon)
{
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("com.vandrelstudio.Brevano"));
    const QImage icon = QApplication::windowIcon().pixmap(QSize(32, 32)).toImage();
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // The white sparkle in the middle, the brand's violet on the tile near its top left corner.
    EXPECT_EQ(icon.pixelColor(15, 15), QColor(Qt::white));
    const QColor tile = icon.pixelColor(6, 6);
    EXPECT_GT(tile.blue(), tile.green() + 60);
    EXPECT_GT(tile.red(), tile.green() + 20);
}

TEST_F(ApplicationTest, ANewProjectGoesFromTheWizardToAFolderAndToBothStores)
{
    addStoreKeys(ProfileStore::shared());
    VandrelBrevanoApp brevano;
    brevano.showMainWindow();
    MainWindow &window = brevano.mainWindow();
    ASSERT_TRUE(window.isVisible());
    // The remote switches come from the configuration's defaults (the fetch fails here).
    EXPECT_TRUE(RemoteFlags::enableGoogle());

    // The first run: the tracking question, then the tutorial.
    auto *question = waitFor(QStringLiteral("alertSheet"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->accessibleName().startsWith(QStringLiteral("Allow Brevano")));
    click(QStringLiteral("alertButton0"), question); // "Don't Allow"
    click(QStringLiteral("skip"));

    // The wizard: basics, platforms, languages, identifiers, style.
    click(QStringLiteral("add"), window.findChild<QWidget *>(QStringLiteral("projectBrowser")));
    auto *menu = waitFor<QMenu>(QStringLiteral("addMenu"));
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    menu->hide();
    QWidget *wizard = waitFor(QStringLiteral("newProjectWizard"));
    ASSERT_NE(wizard, nullptr);
    type(QStringLiteral("name"), QStringLiteral("Plans"), wizard);
    click(QStringLiteral("next"), wizard);
    // iPhone comes chosen; Android is added.
    auto *iphone = waitFor<PlatformChip>(QStringLiteral("chip.ios"), wizard);
    ASSERT_NE(iphone, nullptr);
    EXPECT_TRUE(iphone->isSelected());
    click(QStringLiteral("chip.android"), wizard);
    ASSERT_TRUE(waitFor<PlatformChip>(QStringLiteral("chip.android"), wizard)->isSelected());
    click(QStringLiteral("next"), wizard);
    // The wizard starts with en-US chosen; German is added through the sheet.
    ASSERT_TRUE(listsLanguage(QStringLiteral("en-US"), wizard));
    addLanguage(QStringLiteral("de-DE"));
    ASSERT_TRUE(listsLanguage(QStringLiteral("de-DE"), wizard));
    click(QStringLiteral("next"), wizard);
    type(QStringLiteral("bundleID"), QStringLiteral("com.example.plans"), wizard);
    type(QStringLiteral("packageName"), QStringLiteral("com.example.plans"), wizard);
    click(QStringLiteral("next"), wizard);
    click(QStringLiteral("next"), wizard); // "Create Project"
    ASSERT_TRUE(uitest::waitUntil([&] { return !visibleNamed(QStringLiteral("projectEditor")).isEmpty(); }));

    // Screenshots in both languages, and a headline.
    click(QStringLiteral("tab.screenshots"));
    // The editor names its pages by tab.
    QWidget *tab = waitFor(QStringLiteral("page.screenshots"));
    ASSERT_NE(tab, nullptr);
    auto *language = waitFor<QComboBox>(QStringLiteral("language"), tab);
    ASSERT_NE(language, nullptr);
    ASSERT_EQ(language->count(), 2);
    for (int index = 0; index < language->count(); ++index) {
        // As a pick from the menu: the tab follows the user's choice (activated), not the index.
        language->setCurrentIndex(index);
        Q_EMIT language->activated(index);
        QApplication::processEvents();
        chooseScreens(tab, QString::number(index), index == 0 ? QColor(40, 90, 160) : QColor(200, 60, 90));
        // A headline in each language, so nothing waits for a translation.
        // The Headline / Style section opens on a click on its header.
        auto *headline = waitFor<QLineEdit>(QStringLiteral("headlineField"), tab, 0);
        if (!headline) {
            click(QStringLiteral("section_headlineHeader"), tab);
            headline = waitFor<QLineEdit>(QStringLiteral("headlineField"), tab);
        }
        ASSERT_NE(headline, nullptr);
        headline->selectAll();
        type(QStringLiteral("headlineField"), index == 0 ? QStringLiteral("Plan your week") : QStringLiteral("Plane deine Woche"), tab);
    }

    // Export to a folder.
    const QString exportFolder = folders.path(QStringLiteral("Export"));
    QDir().mkpath(exportFolder);
    QWidget *sheet = openPublishSheet(QStringLiteral("Download to computer"));
    ASSERT_NE(sheet, nullptr);
    nextPick = {QUrl::fromLocalFile(exportFolder)};
    click(QStringLiteral("primaryAction"), sheet);
    ASSERT_TRUE(runEnded(sheet, 120000)) << shownNames(sheet);
    ASSERT_NE(waitFor(QStringLiteral("successCelebration"), sheet, 0), nullptr) << "the export failed";
    const QStringList exported = filesUnder(exportFolder, QStringLiteral("*.png"));
    EXPECT_GE(exported.size(), 4) << exported.join(u'\n').toStdString();
    click(QStringLiteral("celebrationDone"), sheet);
    ASSERT_TRUE(uitest::waitUntil([&] { return visibleNamed(QStringLiteral("publishSheet")).isEmpty(); }));

    // Publish to both stores and see the upload board finish.
    sheet = openPublishSheet(QStringLiteral("Both stores"));
    ASSERT_NE(sheet, nullptr);
    click(QStringLiteral("primaryAction"), sheet);
    bool boardShown = false;
    QLabel *alert = nullptr;
    ASSERT_TRUE(uitest::waitUntil([&] {
        boardShown = boardShown || !sheet->findChildren<QWidget *>(QStringLiteral("uploadBoard")).isEmpty();
        alert = waitFor<QLabel>(QStringLiteral("alertMessage"), nullptr, 0);
        return runEnded(sheet, 0) || alert;
    }, 180000)) << shownNames();
    ASSERT_EQ(alert, nullptr) << alert->text().toStdString();
    EXPECT_TRUE(boardShown) << "the upload board showed the run";
    ASSERT_NE(waitFor(QStringLiteral("successCelebration"), sheet, 0), nullptr) << "the publish failed";

    QStringList ascShots;
    for (const auto &upload : asc.uploads())
        if (upload.type == QStringLiteral("appScreenshots"))
            ascShots << upload.fileName;
    EXPECT_EQ(ascShots.size(), 2) << ascShots.join(u' ').toStdString();
    EXPECT_EQ(play.images(QStringLiteral("com.example.plans"), QStringLiteral("en-US"), QStringLiteral("phoneScreenshots")).size(), 1);
    EXPECT_EQ(play.images(QStringLiteral("com.example.plans"), QStringLiteral("de-DE"), QStringLiteral("phoneScreenshots")).size(), 1);
    EXPECT_EQ(play.commitCount(QStringLiteral("com.example.plans")), 1);
    click(QStringLiteral("celebrationDone"), sheet);

    window.close();
    QApplication::processEvents();
}
