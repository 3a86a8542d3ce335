#include "app/core/KeyringAnswers.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocaleCode.h"
#include "app/model/Project.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/settings/CredentialWizardViewWidget.h"
#include "app/ui/settings/WizardSecretField.h"
#include "tests/support/RunTask.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"
#include "tests/ui/settings/SettingsTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Anchor = CredentialWizardView::DiscardAnchor;

class WizardSheetTest : public settingstest::StoreTest
{
protected:
    QWidget window;
    QList<std::shared_ptr<CredentialSet>> completed;
    int completions = 0;
    // The desktop's prompt to create or unlock the keyring, as the wizard reaches it.
    std::function<QCoro::Task<SecretStore::Status>(SecretStore::Status)> actOnKeyring;

    QWidget *present(CredentialType store, bool asksForApp, bool collects, std::shared_ptr<Project> project = {})
    {
        window.resize(900, 800);
        window.show();
        CredentialWizardView::Request request;
        request.store = store;
        request.project = std::move(project);
        request.asksForApp = asksForApp;
        request.collectsCredential = collects;
        request.finishLabel = QStringLiteral("Save & return to Publish");
        request.onComplete = [this](std::shared_ptr<CredentialSet> saved) {
            ++completions;
            completed << saved;
        };
        request.services.verify = [](CredentialType, QString, QString, QByteArray) -> QCoro::Task<VerifyStatus> {
            co_return VerifyStatus::verified(QStringLiteral("Verified."));
        };
        request.services.actOnKeyring = actOnKeyring;
        return CredentialWizardView::present(&window, context(), std::move(request));
    }
    SheetHost *host() { return SheetHost::of(&window); }
    CredentialWizardViewWidget *sheet() { return qobject_cast<CredentialWizardViewWidget *>(host()->topSheet()); }
    void key(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(host(), &press);
    }
};

} // namespace

TEST_F(WizardSheetTest, CloseIsAtOnceWithoutInputAndConfirmedWithIt)
{
    present(CredentialType::appStoreConnect, false, true);
    ASSERT_TRUE(sheet());
    EXPECT_FALSE(sheet()->backButton()->isVisible()) << "no Back on the first step";
    key(Qt::Key_Escape);
    EXPECT_TRUE(uitest::waitUntil([&] { return host()->count() == 0; })) << "nothing entered: Escape closes at once";

    present(CredentialType::appStoreConnect, false, true);
    CredentialWizardViewWidget *wizard = sheet();
    wizard->primaryButton()->click();
    EXPECT_EQ(wizard->view()->model()->stepIndex(), 1);
    EXPECT_TRUE(wizard->backButton()->isVisible());

    wizard->cancelButton()->click();
    ASSERT_TRUE(wizard->discardPopover());
    EXPECT_EQ(wizard->view()->discardAnchor(), Anchor::cancel);
    EXPECT_LT(wizard->discardPopover()->geometry().bottom(), wizard->cancelButton()->mapTo(wizard, QPoint()).y())
        << "above Cancel";
    wizard->discardPopover()->findChild<QPushButton *>(QStringLiteral("keepSettingUp"))->click();
    EXPECT_FALSE(wizard->view()->discardAnchor());

    wizard->closeButton()->click();
    EXPECT_EQ(wizard->view()->discardAnchor(), Anchor::close);
    ASSERT_TRUE(uitest::waitUntil([&] { return wizard->discardPopover() != nullptr; }));
    EXPECT_GT(wizard->discardPopover()->geometry().top(), wizard->closeButton()->mapTo(wizard, QPoint()).y())
        << "below the close button";
    wizard->discardPopover()->findChild<QPushButton *>(QStringLiteral("discard"))->click();
    EXPECT_TRUE(uitest::waitUntil([&] { return host()->count() == 0; }));
    EXPECT_EQ(completions, 0) << "a discard never calls back";
}

TEST_F(WizardSheetTest, ReturnGoesOnOnlyWhenTheStepIsComplete)
{
    present(CredentialType::appStoreConnect, true, true);
    CredentialWizardViewWidget *wizard = sheet();
    CredentialWizardModel *model = wizard->view()->model();
    EXPECT_EQ(wizard->primaryButton()->text(), "Continue");
    key(Qt::Key_Return);
    EXPECT_EQ(model->stepIndex(), 0) << "no bundle ID yet";
    model->setBundleIdentifier(QStringLiteral("com.example.notes"));
    EXPECT_TRUE(wizard->primaryButton()->isEnabled());
    key(Qt::Key_Return);
    EXPECT_EQ(model->stepIndex(), 1);
}

TEST_F(WizardSheetTest, AFileDroppedOnTheKeyEditorReachesTheModel)
{
    kittest::FakeClipboard clipboard;
    present(CredentialType::appStoreConnect, false, true);
    CredentialWizardViewWidget *wizard = sheet();
    CredentialWizardModel *model = wizard->view()->model();
    model->setStepIndex(3);
    auto *field = wizard->findChild<WizardSecretField *>(QStringLiteral("p8Input"));
    ASSERT_TRUE(field);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AuthKey_W3QH7KZ2RM.p8"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(settingstest::pem.toUtf8());
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir.filePath(QStringLiteral("other.txt"))),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("third.json")))});
    const QPoint at = field->editor()->mapTo(field, QPoint(10, 10));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(field->isDropTargeted());
    EXPECT_TRUE(field->dropLayer()->isVisibleTo(field));
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(field->isDropTargeted());

    ASSERT_TRUE(uitest::waitUntil([&] { return model->p8FileName().has_value(); }));
    EXPECT_EQ(model->p8Text(), settingstest::pem);
    EXPECT_EQ(model->keyID(), "W3QH7KZ2RM");
    EXPECT_EQ(field->editor()->toPlainText(), settingstest::pem) << "the editor shows what the model took";

    // A paste the model does not recognise lands in the editor as it is, and the file seal goes.
    clipboard.text = QStringLiteral("  not a key  ");
    field->pasteFromClipboard();
    EXPECT_EQ(model->p8Text(), "  not a key  ");
    EXPECT_FALSE(model->p8FileName());
}

TEST_F(WizardSheetTest, AnAppOnlyWizardFinishesAtOnceAndCallsBackWithNothing)
{
    auto project = Project::make(QStringLiteral("Notes"), {}, {}, LocaleCode(QStringLiteral("en-US")), QString());
    context().insert(project);
    present(CredentialType::googlePlay, true, false, project);
    CredentialWizardViewWidget *wizard = sheet();
    EXPECT_EQ(wizard->primaryButton()->text(), "Save & return to Publish");
    wizard->view()->model()->setBundleIdentifier(QStringLiteral("com.example.notes"));
    wizard->primaryButton()->click();
    EXPECT_TRUE(uitest::waitUntil([&] { return host()->count() == 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completed.value(0), nullptr);
    EXPECT_EQ(project->packageName(), "com.example.notes");
}

TEST_F(WizardSheetTest, TheVerifyPageChecksAndAFailedSaveStaysOpenUntilARetry)
{
    present(CredentialType::googlePlay, false, true);
    CredentialWizardViewWidget *wizard = sheet();
    CredentialWizardModel *model = wizard->view()->model();
    model->setPlayJSONText(settingstest::serviceJSON);
    model->setStepIndex(int(model->steps().size()) - 1);
    ASSERT_TRUE(uitest::waitUntil([&] { return model->verifyStatus().kind() == VerifyStatus::Kind::verified; }));
    EXPECT_TRUE(wizard->primaryButton()->isEnabled());

    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::failed);
    wizard->primaryButton()->click();
    EXPECT_EQ(host()->count(), 1);
    EXPECT_TRUE(wizard->view()->saveError());
    EXPECT_EQ(completions, 0);

    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    wizard->primaryButton()->click();
    EXPECT_TRUE(uitest::waitUntil([&] { return host()->count() == 0; }));
    ASSERT_EQ(completions, 1);
    ASSERT_TRUE(completed.value(0));
    EXPECT_EQ(context().fetch<CredentialSet>().size(), 1);
}

// With no keyring yet the save offers to make one right in the wizard: the verified key stays, and
// is saved once the keyring is there; a keyring the user did not make leaves the wizard as it was.
TEST_F(WizardSheetTest, ASaveWithNoKeyringYetOffersCreateKeyringInPlaceAndSavesOnceItIsMade)
{
    struct Case
    {
        const char *name;
        bool makes;
    };
    for (const Case c : {Case {"declined", false}, Case {"made", true}}) {
        SCOPED_TRACE(c.name);
        secrets->setNoKeyring(true);
        int prompts = 0;
        actOnKeyring = [this, &prompts, c](SecretStore::Status why) -> QCoro::Task<SecretStore::Status> {
            EXPECT_EQ(why, SecretStore::Status::noKeyring);
            ++prompts;
            if (!c.makes)
                co_return SecretStore::Status::noKeyring;
            secrets->setNoKeyring(false);
            co_return SecretStore::Status::success;
        };
        present(CredentialType::googlePlay, false, true);
        CredentialWizardViewWidget *wizard = sheet();
        CredentialWizardModel *model = wizard->view()->model();
        model->setPlayJSONText(settingstest::serviceJSON);
        model->setStepIndex(int(model->steps().size()) - 1);
        ASSERT_TRUE(uitest::waitUntil([&] { return model->verifyStatus().kind() == VerifyStatus::Kind::verified; }));

        wizard->primaryButton()->click();
        EXPECT_EQ(host()->count(), 1);
        EXPECT_EQ(wizard->view()->saveKeyring(), SecretStore::Status::noKeyring);
        auto *create = wizard->findChild<QPushButton *>(QStringLiteral("saveKeyring"));
        ASSERT_TRUE(create);
        EXPECT_TRUE(create->isVisible());
        EXPECT_EQ(create->text(), "Create Keyring");
        EXPECT_EQ(context().fetch<CredentialSet>().size(), 0);

        create->click();
        if (c.makes) {
            ASSERT_TRUE(uitest::waitUntil([&] { return host()->count() == 0; }));
            ASSERT_EQ(completions, 1);
            ASSERT_TRUE(completed.value(0));
            EXPECT_EQ(context().fetch<CredentialSet>().size(), 1);
            EXPECT_EQ(CredentialSync::lookupSecret(completed.value(0)->id()).valueOrThrow(),
                settingstest::serviceJSON.toUtf8())
                << "the key verified before the keyring was made";
        } else {
            ASSERT_TRUE(uitest::waitUntil([&] { return !wizard->view()->isActingOnKeyring(); }));
            EXPECT_EQ(host()->count(), 1) << "the wizard and its key stay";
            EXPECT_EQ(model->verifyStatus().kind(), VerifyStatus::Kind::verified);
            EXPECT_EQ(model->playJSONText(), settingstest::serviceJSON);
            EXPECT_TRUE(wizard->view()->saveError()->startsWith("No keyring was created."));
            EXPECT_TRUE(create->isVisible()) << "it can be asked again";
            EXPECT_EQ(completions, 0);
            host()->dismiss(wizard);
            ASSERT_TRUE(uitest::waitUntil([&] { return host()->count() == 0; }));
        }
        EXPECT_EQ(prompts, 1);
    }
}


// A save a locked keyring refused is made once the keyring is unlocked elsewhere (the window's
// notice, the desktop): the wizard does not keep saying the keyring is locked.
TEST_F(WizardSheetTest, ASaveTheLockedKeyringRefusedLandsOnceItIsUnlockedElsewhere)
{
    present(CredentialType::googlePlay, false, true);
    CredentialWizardViewWidget *wizard = sheet();
    CredentialWizardModel *model = wizard->view()->model();
    model->setPlayJSONText(settingstest::serviceJSON);
    model->setStepIndex(int(model->steps().size()) - 1);
    ASSERT_TRUE(uitest::waitUntil([&] { return model->verifyStatus().kind() == VerifyStatus::Kind::verified; }));

    secrets->setLocked(true);
    wizard->primaryButton()->click();
    EXPECT_EQ(wizard->view()->saveKeyring(), SecretStore::Status::locked);
    EXPECT_EQ(host()->count(), 1);
    EXPECT_EQ(context().fetch<CredentialSet>().size(), 0);

    secrets->setLocked(false);
    KeyringAnswers::shared().note(SecretStore::Status::success);
    ASSERT_TRUE(uitest::waitUntil([&] { return host()->count() == 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(context().fetch<CredentialSet>().size(), 1);
}
