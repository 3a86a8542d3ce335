// The import sheet's footer and phase wiring.
#include "app/core/InMemorySecretStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/import/ImportFromStoreView.h"
#include "app/ui/import/ImportFromStoreViewWidget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/WizardHeader.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the real sheet widget on a model whose store services are replaced by short coroutines, so
// the tests see only how phases and fields reach the screen. One Play credential is in the library
// from the start, and there is no Apple one, which is why the Apple side offers to connect.
class ImportFromStoreViewWidgetTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        previous = SecretStore::shared();
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        container = ModelContainer::open(folders.path("store/Test.store"));
        auto play = CredentialSet::make("Play", CredentialType::googlePlay);
        container->mainContext()->insert(play);
        // An empty JSON object is enough, because the replaced services never look inside the key.
        CredentialSync::writeSecret("{}", play->id());
    }
    void TearDown() override
    {
        // The widget has no parent, so the fixture deletes it. It goes while the container and the
        // test's secret store are still there; if make was never called, deleting null does
        // nothing.
        delete widget;
        SecretStore::setShared(previous);
    }

    // Builds and shows the sheet. The flag decides whether the import throws after its first
    // progress line or ends with a project and one access gap. The widget belongs to the fixture,
    // so a test calls this once.
    ImportFromStoreViewWidget *make(bool importFails, ImportFromStoreViewWidget::Hosted hosted = {})
    {
        ImportFromStoreView::Services s;
        s.restoreCredentials = [](ModelContext &) { };
        // An empty list, so the Play row falls back to the typed package name that the tests fill
        // in.
        s.listPlayApps = [](QByteArray, PlayContext) -> QCoro::Task<QList<PlayAppLister::AppSummary>> {
            co_return QList<PlayAppLister::AppSummary> {};
        };
        s.findVaulted = [](std::optional<QString>, std::optional<QString>)
            -> QCoro::Task<std::optional<ICloudVault::VaultedProject>> { co_return std::nullopt; };
        // The flag is captured by value: the import runs long after make has returned.
        s.runImport = [importFails](StoreImporter::Input, StoreImporter::Progress progress,
                          StoreImporter::Context) -> QCoro::Task<StoreImporter::Output> {
            co_await progress("Assembling project…");
            if (importFails)
                throw BrevanoError("The store didn't answer.");
            StoreImporter::Output out;
            out.project = Project::make("P", {TargetPlatform::android}, {LocaleCode("en-US")}, LocaleCode("en-US"), {});
            out.release = Release::make("1.0.0");
            // One gap is enough to keep the finished sheet open. Without it the sheet would ask to
            // be closed, and there would be no cards to look at.
            out.accessGaps = {StoreAccessGap(StoreAccessGap::Store::appStore, StoreAccessGap::Purpose::importing,
                "com.example.app", std::nullopt, "HTTP 403")};
            co_return out;
        };
        ImportFromStoreView::Callbacks callbacks;
        callbacks.dismiss = [this] { ++dismissals; };
        widget = new ImportFromStoreViewWidget(
            new ImportFromStoreView(*container->mainContext(), callbacks, s), std::move(hosted));
        widget->resize(640, 640);
        widget->show();
        return widget;
    }

    // Finds a child at any depth by object name. The result is null if the name is missing or the
    // widget isn't of type T, so a renamed part shows up as a crash or a failed check.
    template <typename T = QWidget> T *child(const QString &name) const
    {
        return widget->findChild<T *>(name);
    }
    // Asks whether the part would be visible if the sheet were, so the answer doesn't depend on
    // the window itself being on screen. A missing part counts as hidden.
    bool shown(const QString &name) const
    {
        auto *w = child(name);
        return w && w->isVisibleTo(widget);
    }

    std::shared_ptr<SecretStore> previous;
    std::unique_ptr<ModelContainer> container;
    ImportFromStoreViewWidget *widget = nullptr;
    int dismissals = 0;
};

} // namespace

TEST_F(ImportFromStoreViewWidgetTest, FooterFollowsThePhases)
{
    make(true);
    auto *header = widget->findChild<WizardHeader *>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->step(), 1);
    EXPECT_FALSE(shown("import"));
    EXPECT_FALSE(shown("back"));
    EXPECT_TRUE(shown("storeChoice"));

    child<QAbstractButton>("storeCard.android")->click();
    EXPECT_EQ(header->step(), 2);
    EXPECT_TRUE(shown("import") && shown("back"));
    // The credential is already chosen, but the package name is still empty.
    EXPECT_FALSE(child<QAbstractButton>("import")->isEnabled());
    EXPECT_TRUE(shown("play.section"));
    EXPECT_FALSE(shown("apple.section"));
    // The field appears only after the list has come back empty, so it must be waited for before
    // typing.
    ASSERT_TRUE(uitest::waitUntil([&] { return shown("play.identifier"); }));
    // Real key events, so that the path from the field to the model is tested and not just the
    // model.
    QTest::keyClicks(child<BrandInputField>("play.identifier")->lineEdit(), "com.example.app");
    EXPECT_EQ(widget->model()->packageName(), "com.example.app");
    EXPECT_TRUE(child<QAbstractButton>("import")->isEnabled());

    // A failed run: the log with its failure line, "Back" to the form with the fields kept.
    child<QAbstractButton>("import")->click();
    // The import suspends at its progress line, so the failure arrives through the event loop and
    // not within the click.
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->model()->phase() == ImportFromStoreView::Phase::failed; }));
    EXPECT_EQ(header->step(), 3);
    EXPECT_TRUE(shown("failure") && shown("backToForm"));
    EXPECT_FALSE(shown("import"));
    // "Starting import…", the importer's line and the failure line.
    EXPECT_EQ(widget->findChildren<QLabel *>("logLine").size(), 3);
    child<QAbstractButton>("backToForm")->click();
    EXPECT_EQ(widget->model()->phase(), ImportFromStoreView::Phase::form);
    // The field is read, not the model: the text has to survive the trip to the log page and back.
    EXPECT_EQ(child<BrandInputField>("play.identifier")->text(), "com.example.app");

    // This button leads from the form to the store choice, while "backToForm" leads from the
    // failure to the form.
    child<QAbstractButton>("back")->click();
    EXPECT_TRUE(shown("storeChoice"));
    child<QAbstractButton>("cancel")->click();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(ImportFromStoreViewWidgetTest, DoneWithGapsShowsTheCardsAndClose)
{
    make(false);
    child<QAbstractButton>("storeCard.android")->click();
    // Set on the model directly; typing into the field is covered by the test above.
    widget->model()->setPackageName("com.example.app");
    child<QAbstractButton>("import")->click();
    ASSERT_TRUE(uitest::waitUntil([&] { return widget->model()->phase() == ImportFromStoreView::Phase::done; }));
    // The same button as before under a new label, since a finished run leaves nothing to cancel.
    EXPECT_EQ(child<QAbstractButton>("cancel")->text(), "Close");
    // Waited for, as the cards may appear a little after the phase has changed.
    EXPECT_TRUE(uitest::waitUntil([&] { return shown("accessGap"); }));
    // With a gap, the cards take the place of the plain success page.
    EXPECT_FALSE(shown("complete"));
    EXPECT_FALSE(shown("running"));
    EXPECT_EQ(dismissals, 0);
}

TEST_F(ImportFromStoreViewWidgetTest, ConnectOpensTheWizardAndSelectsTheSavedCredential)
{
    std::optional<CredentialType> asked;
    // Holds the wizard's completion callback, so the test can decide when, or whether, a
    // credential is saved.
    std::function<void(std::shared_ptr<CredentialSet>)> complete;
    ImportFromStoreViewWidget::Hosted hosted;
    // Stands in for the credential wizard: it notes which store was asked for and puts an empty
    // sheet on top. The sheet has to be really presented, because the test ends it through the
    // host as a user closing it would.
    hosted.credentialWizard = [&](QWidget *over, CredentialType store,
                                     std::function<void(std::shared_ptr<CredentialSet>)> onComplete) -> QWidget * {
        asked = store;
        complete = std::move(onComplete);
        auto *sheet = new QWidget();
        SheetHost::of(over)->present(sheet, {QSize(640, 720), QSize(600, 480)}, over);
        return sheet;
    };
    make(false, hosted);
    child<QAbstractButton>("storeCard.ios")->click();
    ASSERT_TRUE(shown("apple.connect"));
    child<QAbstractButton>("apple.connect")->click();
    ASSERT_EQ(asked, CredentialType::appStoreConnect);

    // The wizard saves a key and closes: it is chosen.
    auto saved = CredentialSet::make("New key", CredentialType::appStoreConnect);
    // In the library before the callback runs, as the model selects the credential by its ID and
    // has to be able to find it.
    container->mainContext()->insert(saved);
    complete(saved);
    // Closing after a save must keep the new selection and only clear the wizard's store.
    SheetHost::of(widget)->dismissTop();
    EXPECT_EQ(widget->model()->ascCredentialID(), saved->id());
    EXPECT_EQ(widget->model()->wizardStore(), std::nullopt);

    // Cancelled: the sheet goes and nothing changes.
    widget->model()->connectStore(CredentialType::googlePlay);
    ASSERT_EQ(asked, CredentialType::googlePlay);
    // Closed without the callback, which is how a cancelled wizard looks from here.
    SheetHost::of(widget)->dismissTop();
    EXPECT_EQ(widget->model()->wizardStore(), std::nullopt);
    // Still none, although the library holds a Play credential: the iOS card left the Play side
    // empty, and cancelling must not fill it.
    EXPECT_EQ(widget->model()->playCredentialID(), std::nullopt);
}
