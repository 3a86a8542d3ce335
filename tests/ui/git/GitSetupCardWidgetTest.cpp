/*
 * Drives the git setup card through a real widget tree in a shown window, checking both what is
 * drawn and what the card object holds. The fixture builds a project, one GitHub account with a
 * stored token and a card whose keystore and signing services are stubs, so results hang on the
 * typed password and a counter. Tests act on the card directly or click buttons found by their
 * visible text, then turn the event loop before they look. Wizards and save panels never open for
 * real: each arrives as a request with callbacks, and the test answers in the user's place.
 */
#include "app/core/KeyringAnswers.h"
#include "app/model/Project.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/git/GitSetupCardWidget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SymbolIcon.h"
#include "tests/ui/core/BrandLook.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/git/GitTestSupport.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

class GitSetupCardWidgetTest : public gittest::GitScreenTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it installs the fake GitHub, swaps the keyring and opens the
        // container, and context(), addRepo() and writeSecret() below work on those.
        GitScreenTest::SetUp();
        CredentialSync::installSecretLookup();
        context().setAutosaveDelay(std::nullopt);
        // Two platforms and no store keys: that is what gives the two "Add a key" buttons the
        // first test counts.
        project = Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios, TargetPlatform::android},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
        project->setBundleID(QStringLiteral("com.example.lumen"));
        context().insert(project);
        github.addRepo(QStringLiteral("octo"), QStringLiteral("Lumen"));
        auto gitHubAccount = account(QStringLiteral("octo"), QStringLiteral("octo"));
        // Filed under the account's id, and before the card exists, so the token is in place when
        // the repositories are loaded.
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), gitHubAccount->id());

        GitSetupCard::Services services;
        services.googleEnabled = [] { return true; };
        // Ignores the keystore bytes and judges the password alone, so a test can set any
        // keystore. While "right" is being typed, "r" to "righ" give wrongPassword and only the
        // fifth character gives opens.
        services.checkKeystore = [](QByteArray, QString password, std::shared_ptr<CancelToken>) {
            return password == QStringLiteral("right") ? KeystoreCheck::Result::opens : KeystoreCheck::Result::wrongPassword;
        };
        // The counter goes up before it is used, so the first keystore reads KEYSTORE1 and the
        // next KEYSTORE2: no two creations in a test give the same bytes.
        services.generateKeystore = [this](QString, QString) -> QCoro::Task<QByteArray> {
            co_return QByteArray("KEYSTORE") + QByteArray::number(++created);
        };
        services.signingCheck = [](ASCUploader::Credentials, QString) -> QCoro::Task<ASCSigningCheck::Result> {
            co_return ASCSigningCheck::Result {};
        };
        // Kept as a plain pointer so that tests can drive and question the card behind the widget.
        // It is used only while the window lives.
        card = new GitSetupCard(context(), project, {gitHubAccount}, {}, [] {}, std::nullopt, services);
        window = std::make_unique<QWidget>();
        window->resize(760, 1000);
        // Stands in for the wizard factory: it records the request and hands back an empty widget
        // as the sheet's content. The test then plays the wizard by calling the request's
        // onComplete and dismiss.
        auto *widget = new GitSetupCardWidget(card,
            [this](GitSetupCardWidget::WizardRequest request) -> QWidget * {
                requests.append(request);
                return new QWidget();
            },
            window.get());
        widget->resize(760, 1000);
        // Needed for more than looks: isVisible() is false for children of a window that was not
        // shown, and the lookups in these tests skip such widgets.
        window->show();
        (void)QTest::qWaitFor([&] { return !card->loadingRepos() && !card->scanning(); }, uitest::eventually);
        // New rows come on screen with the next turn of the event loop.
        QTest::qWait(20);
    }
    void TearDown() override
    {
        // The widgets go while the store and the in-memory keyring are still there; the base
        // TearDown takes both away.
        window.reset();
        GitScreenTest::TearDown();
    }

    // Finds the first visible button with exactly this text, or null. Hidden ones are passed over,
    // so null also serves as proof that an action is no longer offered. Ask again after each
    // redraw instead of keeping the pointer, as a redraw may replace the button.
    BrandSecondaryButton *button(const QString &text)
    {
        for (auto *candidate : window->findChildren<BrandSecondaryButton *>()) {
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }

    std::shared_ptr<Project> project;
    GitSetupCard *card = nullptr;
    std::unique_ptr<QWidget> window;
    QList<GitSetupCardWidget::WizardRequest> requests;
    int created = 0;
};

TEST_F(GitSetupCardWidgetTest, AddAKeyOpensTheWizardWhoseKeyIsChosen)
{
    QList<BrandSecondaryButton *> adds;
    for (auto *candidate : window->findChildren<BrandSecondaryButton *>())
        if (candidate->text() == QStringLiteral("Add a key") && candidate->isVisible())
            adds.append(candidate);
    ASSERT_EQ(adds.size(), 2);
    // The last of the two belongs to the Play Store, as the request's store confirms below.
    adds.last()->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].store, CredentialType::googlePlay);
    // The project has a bundle ID but no package name: the Play wizard asks which app this is.
    EXPECT_TRUE(requests[0].asksForApp);
    EXPECT_EQ(requests[0].appName, QStringLiteral("Lumen"));
    EXPECT_EQ(SheetHost::of(window.get())->count(), 1);

    // The wizard's part, in its order: the key is in the context before it is reported, and the
    // sheet closes after that. The card must then hold the key's id, have no wizard store left and
    // show no sheet.
    auto key = CredentialSet::make(QStringLiteral("Play key"), CredentialType::googlePlay);
    context().insert(key);
    requests[0].onComplete(key);
    requests[0].dismiss();
    QTest::qWait(50);
    EXPECT_EQ(card->playCredentialID(), key->id());
    EXPECT_FALSE(card->wizardStore());
    EXPECT_EQ(SheetHost::of(window.get())->count(), 0);

    // Closed by other means: the card forgets the store and chooses nothing.
    ASSERT_NE(button(QStringLiteral("Add a key")), nullptr);
    // With the Play key chosen, the first visible match is the App Store one. Its wizard need not
    // ask for the app, since the bundle ID is already known.
    button(QStringLiteral("Add a key"))->click();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].store, CredentialType::appStoreConnect);
    EXPECT_FALSE(requests[1].asksForApp);
    SheetHost::of(window.get())->dismissTop();
    QTest::qWait(50);
    EXPECT_FALSE(card->wizardStore());
    EXPECT_FALSE(card->ascCredentialID());
}

TEST_F(GitSetupCardWidgetTest, TypingKeepsTheFocusWhileTheCardRedraws)
{
    card->setKeystore(QStringLiteral("S0VZ"), QStringLiteral("release.jks"));
    QTest::qWait(20);
    window->activateWindow();
    // Qt reports a focus widget only for the active window, so without this the key clicks below
    // would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Looks the field up anew at each call, because a redraw may have put another line edit in its
    // place. Gives null when the row is not there.
    auto editIn = [&](const QString &field) -> QLineEdit * {
        auto *holder = window->findChild<QWidget *>(QStringLiteral("field:") + field);
        return holder ? holder->findChild<QLineEdit *>() : nullptr;
    };
    ASSERT_NE(editIn(QStringLiteral("storePassword")), nullptr);
    editIn(QStringLiteral("storePassword"))->setFocus();
    // Each answer of the password check redraws the keystore rows.
    for (const QChar character : QStringLiteral("right")) {
        // Sent to whatever holds the focus, not to the password field by name. If a redraw dropped
        // the focus, the next character would miss the field and storePassword() would not end up
        // as "right".
        QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
        (void)QTest::qWaitFor([&] { return card->keystoreCheck().has_value(); }, uitest::eventually);
        QTest::qWait(10);
    }
    EXPECT_EQ(card->storePassword(), QStringLiteral("right"));
    // The last check redraws the rows once more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->keystoreCheck() == KeystoreCheck::Result::opens; }, uitest::eventually));
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), editIn(QStringLiteral("storePassword")));
    // Five characters were typed, so the cursor belongs behind the last. Focus alone would not
    // reveal a cursor that had jumped back.
    EXPECT_EQ(editIn(QStringLiteral("storePassword"))->cursorPosition(), 5);
}

TEST_F(GitSetupCardWidgetTest, EveryCreatedKeystoreIsOfferedForSavingAndAnImportedOneNever)
{
    QStringList offered;
    QList<FilePicker::Chosen> answers;
    // Takes the place of the save panel: it notes the suggested file name and keeps the callback,
    // so the test decides when, or whether, a panel is answered.
    const auto previous = FilePicker::setSaveHandler(
        [&](QWidget *, const FilePicker::SaveRequest &request, FilePicker::Chosen chosen) {
            offered.append(request.fileName);
            answers.append(chosen);
        });
    card->setSelectedRepo(GitHubRepo {QStringLiteral("octo/Hello.World"), QStringLiteral("Hello.World"), QStringLiteral("octo")});
    testsupport::runTask(card->createKeystore());
    // The suggested name comes from the repository's name, in lower case and with the dot turned
    // into a hyphen: Hello.World gives hello-world.jks.
    EXPECT_EQ(offered, QStringList {QStringLiteral("hello-world.jks")});
    // The first panel was cancelled (it never answers); a second create is offered again.
    testsupport::runTask(card->createKeystore());
    EXPECT_EQ(offered.size(), 2);
    QTemporaryDir dir;
    // Answering with a path is what writes the file and ends the export. Only the second panel's
    // callback is called; the first stays unanswered.
    answers.last()(dir.filePath(QStringLiteral("saved.jks")));
    EXPECT_FALSE(card->isExportingKeystore());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("saved.jks"))));

    // This third offer is left open on purpose, so that the import below meets a pending export.
    // The import must clear it and the count must stay at 3.
    testsupport::runTask(card->createKeystore());
    EXPECT_EQ(offered.size(), 3);
    QFile mine(dir.filePath(QStringLiteral("mine.jks")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("MINE");
    mine.close();
    testsupport::runTask(card->importKeystore(mine.fileName()));
    EXPECT_FALSE(card->isExportingKeystore());
    EXPECT_FALSE(card->pendingKeystoreDoc());
    EXPECT_EQ(offered.size(), 3);
    // The handler refers to this test's local lists, so the former one is put back before they go.
    FilePicker::setSaveHandler(previous);
}

// A row with a button stands by the button's capsule, so the rows of the checklist and of the
// Play Store build card keep even gaps, also where a button is taller than the row's text.
TEST_F(GitSetupCardWidgetTest, RowsWithButtonsKeepEvenGaps)
{
    const uitest::BrandLook look;
    // Wide enough for every checklist detail to fit one line, tall enough for every card.
    window->resize(1200, 1400);
    window->findChild<GitSetupCardWidget *>()->resize(1200, 1400);
    // An imported keystore redraws the rows, now in the program's look.
    card->setKeystore(QStringLiteral("S0VZ"), QStringLiteral("release.jks"));
    BrandSecondaryButton *import = nullptr;
    // "Replace" is the import button's text once a keystore is set, so finding it shows that the
    // redraw has happened. The button also leads to the Play Store card, as its parent.
    ASSERT_TRUE(uitest::waitUntil([&] {
        for (auto *candidate : window->findChildren<BrandSecondaryButton *>(QStringLiteral("importKeystore")))
            if (candidate->isVisible() && candidate->text() == QStringLiteral("Replace"))
                import = candidate;
        return import != nullptr;
    }));
    // Qt posts layout requests for later. Delivering them now makes the geometry measured below
    // the settled one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto labelIn = [](QWidget *frame, const QString &text) -> QLabel * {
        for (auto *label : frame->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return label;
        return nullptr;
    };
    // Gives a widget's rectangle in the coordinates of a common ancestor, so that widgets with
    // different parents can be compared. The frame must be an ancestor of the widget, as mapTo()
    // requires.
    const auto inFrame = [](QWidget *frame, QWidget *widget) {
        return QRect(widget->mapTo(frame, QPoint()), widget->size());
    };

    // The checklist: every row the same gap from the next, those with "Add a key" too.
    QLabel *github = labelIn(window.get(), QStringLiteral("GitHub account"));
    ASSERT_NE(github, nullptr);
    // Two steps up: the label's parent is its row, and the row's parent is the checklist.
    QWidget *needs = github->parentWidget()->parentWidget();
    QList<QRect> rows;
    for (const GitSetupCard::NeedRow &need : card->needRows()) {
        QLabel *title = labelIn(needs, need.title);
        ASSERT_NE(title, nullptr) << need.title.toStdString();
        rows.append(inFrame(needs, title->parentWidget()));
    }
    // Two rows have a single gap, which would only be compared with itself; the third row makes
    // the comparison mean something.
    ASSERT_GE(rows.size(), 3);
    // QRect::bottom() is top + height - 1, so each difference is one more than the true gap: a row
    // at 0 with height 20 ends at 19, and a next row at 30 gives 11, not 10. The same extra is on
    // both sides and cancels out.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].top() - rows[i - 1].bottom(), rows[1].top() - rows[0].bottom()) << "row " << i;

    // The Play Store build card: the key row's "Add" between the package name and the keystore.
    QWidget *playCard = import->parentWidget();
    auto *add = playCard->findChild<BrandSecondaryButton *>(QStringLiteral("addKey"));
    QLabel *packageName = labelIn(playCard, QStringLiteral("Package name"));
    QLabel *keystoreTitle = labelIn(playCard, QStringLiteral("Upload keystore"));
    ASSERT_TRUE(add && packageName && keystoreTitle);
    // The button's geometry includes the margins around its capsule, so they are taken off before
    // measuring. geometry() is in the parent's coordinates, which match the other rectangles
    // because the button sits directly in the card.
    const QRect capsule = add->geometry().marginsRemoved(BrandSecondaryButtonStyle::margins());
    const int above = capsule.top() - inFrame(playCard, packageName->parentWidget()).bottom();
    const int below = inFrame(playCard, keystoreTitle->parentWidget()).top() - capsule.bottom();
    EXPECT_EQ(above, below);
    // Here the margins count again: a child widget is clipped to its parent, so the whole button
    // has to fit, not just the capsule.
    EXPECT_TRUE(playCard->rect().contains(add->geometry()));
    // The labels stand at even steps, the key row's among them.
    QLabel *module = labelIn(playCard, QStringLiteral("Gradle module"));
    QLabel *keyLabel = labelIn(playCard, GitSetupCard::keyLabel(ReleasePlatform::android));
    ASSERT_TRUE(module && keyLabel);
    // Centres are compared because a row made taller by its button has other edges than a row of
    // plain text.
    const auto middle = [&](QLabel *label) { return inFrame(playCard, label).center().y(); };
    EXPECT_EQ(middle(packageName) - middle(module), middle(keyLabel) - middle(packageName));
}

// "Connect this repository" spans the cards by its capsule, its glow whole inside the footer.
TEST_F(GitSetupCardWidgetTest, TheConnectButtonSpansTheCardsByItsCapsule)
{
    const uitest::BrandLook look;
    card->setFolder({}, QStringLiteral("/Users/alice/Code/Lumen"), QStringLiteral("octo/Lumen"));
    BrandButton *connectButton = nullptr;
    ASSERT_TRUE(uitest::waitUntil([&] {
        for (auto *candidate : window->findChildren<BrandButton *>())
            if (candidate->isVisible() && candidate->text() == QStringLiteral("Connect this repository"))
                connectButton = candidate;
        return connectButton != nullptr;
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QWidget *cardFrame = nullptr;
    // Runs to the end, so the last visible card stands for the cards' left and right edges.
    for (auto *frame : window->findChildren<GlassCard *>())
        if (frame->isVisible())
            cardFrame = frame;
    ASSERT_NE(cardFrame, nullptr);
    const QRect cards(cardFrame->mapTo(window.get(), QPoint()), cardFrame->size());
    // Button and card have different parents, so both are mapped to the window before their edges
    // are compared. The button itself is wider than the card by its side margins; only the capsule
    // must line up.
    const QRect capsule = QRect(connectButton->mapTo(window.get(), QPoint()), connectButton->size())
                              .marginsRemoved(connectButton->buttonStyle().margins());
    EXPECT_EQ(capsule.left(), cards.left());
    EXPECT_EQ(capsule.right(), cards.right());
    EXPECT_TRUE(connectButton->parentWidget()->rect().contains(connectButton->geometry())) << "the glow is cut";
}

TEST_F(GitSetupCardWidgetTest, TheFolderRowHasTwoLooks)
{
    // One look of the row; no path means that no folder was chosen. With a path the caption shows
    // it with the home folder shortened, so /Users/alice/Code/Lumen reads ~/Code/Lumen.
    struct Case {
        std::optional<QString> path;
        QString symbol;
        QString button;
        QString caption;
    };
    // The order matters: both cases run on the same card and nothing takes a folder back, so the
    // empty look has to come first.
    const QList<Case> cases {
        {std::nullopt, QStringLiteral("folder.badge.plus"), QStringLiteral("Choose folder"),
            QStringLiteral("Choose the folder your code is in. We find the repository from it, and Release commits, merges, "
                           "tags and builds from it for you.")},
        {QStringLiteral("/Users/alice/Code/Lumen"), QStringLiteral("folder.fill"), QStringLiteral("Change"),
            QStringLiteral("~/Code/Lumen")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbol.toStdString());
        if (c.path)
            card->setFolder({}, *c.path, QStringLiteral("octo/Lumen"));
        QTest::qWait(20);
        bool titled = false, captioned = false;
        for (auto *label : window->findChildren<QLabel *>()) {
            titled = titled || (label->isVisible() && label->text() == QStringLiteral("Code on this computer"));
            captioned = captioned || (label->isVisible() && label->text() == c.caption);
        }
        EXPECT_TRUE(titled);
        EXPECT_TRUE(captioned);
        bool drawn = false;
        for (auto *icon : window->findChildren<SymbolIcon *>())
            drawn = drawn || (icon->isVisible() && icon->name() == c.symbol);
        EXPECT_TRUE(drawn);
        EXPECT_NE(button(c.button), nullptr);
    }
    // The footer's action carries its bolt and spans the card.
    BrandButton *connectButton = nullptr;
    // The last case left its folder set, and the card is looked at in that state.
    for (auto *candidate : window->findChildren<BrandButton *>())
        if (candidate->isVisible() && candidate->text() == QStringLiteral("Connect this repository"))
            connectButton = candidate;
    ASSERT_NE(connectButton, nullptr);
    EXPECT_EQ(connectButton->symbol(), QStringLiteral("bolt.fill"));
}

} // namespace

TEST_F(GitSetupCardWidgetTest, AKeystoreTheKeyringCannotShowOffersUnlockNotANewOne)
{
    // The starting point: the keyring can be read and holds no keystore, so a new one may be
    // created.
    ASSERT_TRUE(button(QStringLiteral("Create")));
    secrets->setLocked(true);
    card->restoreSavedInputs();
    // Waits for "Unlock" before checking that the others are gone, as the old buttons may still
    // stand until the redraw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(QStringLiteral("Unlock")) != nullptr; }, uitest::eventually));
    EXPECT_EQ(button(QStringLiteral("Create")), nullptr);
    EXPECT_EQ(button(QStringLiteral("Import")), nullptr);

    // The keyring answers again: the card reads by itself and offers the keystore actions again.
    secrets->setLocked(false);
    // Passes on the news that the keyring answers. restoreSavedInputs() is not called again, so
    // the return of "Create" comes from the card's own reading.
    KeyringAnswers::shared().note(SecretStore::Status::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(QStringLiteral("Create")) != nullptr; }, uitest::eventually));
    EXPECT_EQ(button(QStringLiteral("Unlock")), nullptr);
}
