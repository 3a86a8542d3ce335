#include "tests/support/Gate.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocaleCode.h"
#include "app/model/Project.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/Crypto.h"
#include "app/secrets/KeychainStore.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/settings/KeySheets.h"
#include "app/ui/settings/LocalBackupImport.h"
#include "tests/support/RunTask.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"
#include "tests/ui/settings/SettingsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QCoroSignal>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// A real keys file, sealed with two derivation rounds (the count is read from the file).
QByteArray keysFile(const KeyBundle::Payload &payload, const QString &password)
{
    KeyBundle::Envelope envelope;
    envelope.iterations = 2;
    envelope.salt = Crypto::randomBytes(KeyBundle::saltSize);
    const QByteArray key = Crypto::pbkdf2HmacSha256(password.toUtf8(), envelope.salt, envelope.iterations, 32);
    envelope.sealed = Crypto::aesGcmSeal(key, QJsonDocument(toJson(payload).toObject()).toJson(QJsonDocument::Compact));
    return QJsonDocument(toJson(envelope).toObject()).toJson(QJsonDocument::Compact);
}

KeyBundle::Payload payloadWithKey()
{
    KeyBundle::Payload payload;
    KeyBundle::Credential credential;
    credential.id = QUuid::createUuid();
    credential.name = QStringLiteral("Apple");
    credential.type = CredentialType::appStoreConnect;
    credential.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    credential.ascKeyID = QStringLiteral("W3QH7KZ2RM");
    credential.ascIssuerID = QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73");
    payload.credentials = {credential};
    payload.secrets = {{credential.id, QByteArray("p8")}};
    return payload;
}

class LocalBackupTest : public settingstest::StoreTest
{
protected:
    QTemporaryDir backup;

    // A backup folder with `projects` exported from this store and the given keys files.
    QString backupFolder(int projects, const QList<QByteArray> &keys)
    {
        QList<std::shared_ptr<Project>> list;
        for (int i = 0; i < projects; ++i) {
            auto project = Project::make(QStringLiteral("P%1").arg(i), {}, {}, LocaleCode(QStringLiteral("en-US")), {});
            context().insert(project);
            list << project;
        }
        context().save();
        const DataExport::ExportResult result
            = runTask(DataExport::exportProjects(list, !keys.isEmpty(), backup.path(), [](const DataExport::Progress &) { }));
        for (int i = 0; i < keys.size(); ++i) {
            const QString folder = i == 0 ? result.folder : QDir(result.folder).filePath(QStringLiteral("more%1").arg(i));
            QDir().mkpath(folder);
            QFile file(QDir(folder).filePath(KeyBundle::fileName()));
            file.open(QIODevice::WriteOnly);
            file.write(keys[i]);
        }
        // Out of the store again, so the import brings them back.
        for (const auto &project : list)
            context().remove(project.get());
        context().save();
        return result.folder;
    }
};

} // namespace

TEST(LocalBackupImport, SummarySentences)
{
    EXPECT_EQ(LocalBackupImport::summaryText(3, 0, 0), "3 projects added.");
    EXPECT_EQ(LocalBackupImport::summaryText(1, 2, 1),
        "1 project added. 2 already in your library, left as they are. 1 couldn't be read.");
    EXPECT_EQ(LocalBackupImport::summaryText(0, 1, 0), "1 already in your library, left as they are.");
    EXPECT_EQ(LocalBackupImport::summaryText(0, 0, 0), "");
}

TEST_F(LocalBackupTest, ProjectsWithoutKeysFinishAtOnce)
{
    const QString folder = backupFolder(3, {});
    LocalBackupImport import(context());
    runTask(import.runImport(folder));
    EXPECT_FALSE(import.isImporting());
    EXPECT_FALSE(import.isAskingForPassword());
    ASSERT_TRUE(import.message());
    EXPECT_EQ(import.message()->title, "Import finished");
    EXPECT_EQ(import.message()->text, "3 projects added.");
    EXPECT_EQ(context().fetch<Project>().size(), 3);

    QTemporaryDir empty;
    runTask(import.runImport(empty.path()));
    EXPECT_EQ(import.message()->title, "Import failed");
    EXPECT_EQ(import.message()->text, "That folder has no Brevano projects or store keys in it.");
}

TEST_F(LocalBackupTest, KeysNeedTheRightPasswordAndEveryOutcomeIsSaid)
{
    const QString folder = backupFolder(1, {keysFile(payloadWithKey(), QStringLiteral("right"))});
    LocalBackupImport import(context());
    runTask(import.runImport(folder));
    ASSERT_TRUE(import.isAskingForPassword());
    EXPECT_FALSE(import.message());

    runTask(import.openKeys(QStringLiteral("wrong")));
    EXPECT_EQ(import.keyPasswordError(), "That password doesn't open this file.");
    EXPECT_TRUE(import.isAskingForPassword());
    runTask(import.openKeys(QStringLiteral("right")));
    EXPECT_FALSE(import.isAskingForPassword());
    ASSERT_TRUE(import.message());
    EXPECT_EQ(import.message()->text, "1 project added. Store keys restored.");
    EXPECT_EQ(context().fetch<CredentialSet>().size(), 1);

    // The same folder again: the projects are there, the keys too.
    runTask(import.runImport(folder));
    runTask(import.openKeys(QStringLiteral("right")));
    EXPECT_EQ(import.message()->text,
        "1 already in your library, left as they are. Your store keys were already on this device.");

    runTask(import.runImport(folder));
    import.skipKeys();
    EXPECT_EQ(import.message()->text,
        "1 already in your library, left as they are. Store keys were not restored. Import the same folder again to "
        "add them.");
}

TEST_F(LocalBackupTest, KeysThatDidNotComeAcrossAreCounted)
{
    // Two keys files: only the second opens with this password.
    const QString folder = backupFolder(0,
        {keysFile(payloadWithKey(), QStringLiteral("other")), keysFile(payloadWithKey(), QStringLiteral("right"))});
    LocalBackupImport import(context());
    runTask(import.runImport(folder));
    ASSERT_EQ(import.pendingKeyFiles().size(), 2);
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::failed);
    runTask(import.openKeys(QStringLiteral("right")));
    ASSERT_TRUE(import.message());
    EXPECT_EQ(import.message()->text,
        "Store keys restored. 1 of the store keys couldn't be saved on this computer (the keyring refused them) and "
        "were not restored. 1 store keys file didn't open with this password and was not restored.");
}

// Keys the keyring could not take yet (locked, not answering, no keyring) are never called
// refused: the import says they wait, and adds them by itself once the keyring answers.
TEST_F(LocalBackupTest, KeysThatWaitedForTheKeyringAreAddedOnceItAnswers)
{
    using Status = SecretStore::Status;
    struct Case
    {
        const char *name;
        std::function<void(InMemorySecretStore &, bool)> apply;
        const char *said;
    };
    const std::vector<Case> cases {
        {"locked", [](InMemorySecretStore &s, bool on) { s.setLocked(on); }, "couldn't be checked"},
        {"not answering", [](InMemorySecretStore &s, bool on) { s.setNotAnswering(on); }, "couldn't be checked"},
        {"no keyring yet",
            [](InMemorySecretStore &s, bool on) {
                s.setNoKeyring(on);
                KeyringAnswers::shared().setNoKeyring(on);
            },
            "no keyring to keep them in"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KeyBundle::Payload payload = payloadWithKey();
        const QString folder = backupFolder(0, {keysFile(payload, QStringLiteral("right"))});
        LocalBackupImport import(context());
        runTask(import.runImport(folder));
        c.apply(*secrets, true);
        runTask(import.openKeys(QStringLiteral("right")));
        ASSERT_TRUE(import.message());
        EXPECT_TRUE(import.message()->text.contains(c.said)) << import.message()->text.toStdString();
        EXPECT_FALSE(import.message()->text.contains("refused")) << import.message()->text.toStdString();
        import.messageShown();

        c.apply(*secrets, false);
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
        EXPECT_EQ(CredentialSync::lookupSecret(payload.secrets[0].id).valueOrThrow(), QByteArray("p8"));
        ASSERT_TRUE(import.message()) << "what happened is said";
        EXPECT_EQ(import.message()->text,
            "The store keys that waited for the system keyring are on this computer now.");
        import.messageShown();
    }
}

TEST_F(LocalBackupTest, ThePasswordSheetIgnoresASecondReturnAndEscapeSkips)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    const QString folder = backupFolder(1, {keysFile(payloadWithKey(), QStringLiteral("right"))});
    int opens = 0;
    LocalBackupImport::Services services;
    std::function<void()> release;
    services.openKeys = [&](QByteArray file, QString password) -> QCoro::Task<KeyBundle::Payload> {
        ++opens;
        auto gate = std::make_shared<testsupport::Gate>();
        release = [gate] { gate->open(); };
        co_await gate->wait();
        co_return KeyBundle::open(file, password);
    };
    kittest::RecordedAlerts alerts;
    auto *modifier = new LocalBackupImportModifier(&window, context(), services);
    runTask(modifier->model()->runImport(folder));
    auto *sheet = qobject_cast<KeyPasswordSheet *>(modifier->passwordSheet());
    ASSERT_TRUE(sheet);
    sheet->passwordField()->lineEdit()->setText(QStringLiteral("right"));
    Q_EMIT sheet->passwordField()->textEdited(QStringLiteral("right"));
    sheet->submit();
    sheet->submit();
    EXPECT_EQ(opens, 1) << "one pass at a time";
    EXPECT_FALSE(sheet->skipButton()->isEnabled());
    release();
    ASSERT_TRUE(uitest::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown.last().alert.message, "1 project added. Store keys restored.");
    EXPECT_TRUE(uitest::waitUntil([&] { return SheetHost::of(&window)->count() == 0; }));

    runTask(modifier->model()->runImport(folder));
    ASSERT_TRUE(modifier->passwordSheet());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(SheetHost::of(&window), &escape);
    ASSERT_TRUE(uitest::waitUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_TRUE(alerts.shown.last().alert.message.endsWith("Import the same folder again to add them."));
}

TEST_F(LocalBackupTest, TheImportingCardStandsOnADimmedHostThatStillTakesClicks)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    LocalBackupImport::Services services;
    auto gate = std::make_shared<testsupport::Gate>();
    services.importFolder = [gate](QString, ModelContext &) -> QCoro::Task<DataExport::ImportOutcome> {
        co_await gate->wait();
        co_return DataExport::ImportOutcome {};
    };
    kittest::RecordedAlerts alerts;
    auto *modifier = new LocalBackupImportModifier(&window, context(), services);
    modifier->model()->folderPicked({QUrl::fromLocalFile(backupFolder(1, {}))});
    ASSERT_TRUE(uitest::waitUntil([&] { return modifier->model()->isImporting(); }));
    QWidget *card = modifier->overlay();
    QWidget *backdrop = modifier->backdrop();
    ASSERT_TRUE(card->isVisible());
    ASSERT_TRUE(backdrop->isVisible());
    EXPECT_EQ(backdrop->geometry(), window.rect());
    EXPECT_TRUE(backdrop->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The card lies above the backdrop.
    QWidget *onTop = window.childAt(card->geometry().center());
    EXPECT_TRUE(onTop == card || card->isAncestorOf(onTop));
    EXPECT_EQ(card->geometry().center(), window.rect().center());
    window.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(backdrop->geometry(), window.rect());
    EXPECT_EQ(card->geometry().center(), window.rect().center());

    gate->open();
    ASSERT_TRUE(uitest::waitUntil([&] { return !modifier->model()->isImporting(); }));
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(backdrop->isVisible());
}
