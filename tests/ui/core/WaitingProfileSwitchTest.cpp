/*
 * Checks what happens when a profile held back by a locked keyring becomes readable while another
 * profile's window is in use. The fixture starts a ProfileStore with Work waiting and Personal
 * open, puts the content under test in a MainWindow, then unlocks the in-memory keyring and moves
 * a manual clock so that the store looks again. If the user is in the middle of something,
 * Personal stays and the notice offers Open; otherwise the switch begins by itself. The order of
 * calls is begin, show, unlockElsewhere; end then takes the window down before the store it was
 * built on.
 */
#include "app/core/AppUpdate.h"
#include "app/core/AppUpdater.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/KeepAwake.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/secrets/ICloudVault.h"
#include "app/ui/AppScreens.h"
#include "app/ui/core/KeyringNoticeWidget.h"
#include "app/ui/core/MainWindow.h"
#include "app/ui/core/ProfileRoot.h"
#include "app/ui/core/RootView.h"
#include "app/ui/core/RootViewWidget.h"
#include "app/ui/core/WaitingProfileGate.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "app/ui/projects/ProjectBrowserView.h"
#include "app/ui/projects/ProjectBrowserViewWidget.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "app/ui/profiles/ProfileSwitcherWidget.h"
#include "app/ui/publish/PublishSheetWidget.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/QuickDesignCardWidget.h"
#include "app/ui/settings/CredentialWizardView.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/core/WaitingProfileTest.h"

#include <QApplication>
#include <QCoroFuture>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

// The profile that waited for the keyring, once the keyring is unlocked by another program, while
// the user is in the window: nothing switches under what the user is doing, and a switch the user
// chooses takes away everything the old window had open.
namespace {

const LocaleCode en("en-US");

class WaitingProfileSwitchTest : public uitest::WaitingProfileTest
{
protected:
    using Content = std::function<QWidget *(ProfileStore &)>;

    void SetUp() override
    {
        WaitingProfileTest::SetUp();
        // With both keys set, a RootView made by a test has no tutorial or restore offer left to
        // bring up by itself, so the top sheet is the one the test opened.
        UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
        UserDefaults::standard().setValue(RootView::restoreOfferedKey(), true);
    }
    void TearDown() override
    {
        // Window and store go while the test's keyring is still the shared one; the base TearDown
        // puts the previous one back. A test that has already called end loses nothing, since
        // resetting an empty pointer does nothing.
        end();
        WaitingProfileTest::TearDown();
    }

    // A start behind a locked keyring: Work waits, Personal is open.
    void begin()
    {
        // The lock must be in place before start builds the store, or Work would be readable at
        // once and nothing would wait. A failed ASSERT in this helper leaves only the helper, not
        // the test that called it.
        secrets->setLocked(true);
        store = start(work.id);
        ASSERT_EQ(store->activeID(), ProfileSpace::defaultID());
        ASSERT_TRUE(store->waitingProfile());
    }
    void end()
    {
        // The ProfileRoot inside the window was given a reference to the store, so the widgets
        // have to be destroyed while the store still exists.
        window.reset();
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
    }

    // The window with Personal's content, the profile Work waiting for the keyring.
    void show(Content content)
    {
        window = std::make_unique<MainWindow>(AppUpdater::shared(), AppUpdate::shared());
        // The factory is called again for the profile that opens later, long after show has
        // returned, which is why it captures content by value.
        window->setProfileRoot(new ProfileRoot(*store, [content](ProfileStore &profiles) {
            // Only Personal's content is the screen under test; the opened profile shows a plain one.
            return profiles.activeID() == ProfileSpace::defaultID() ? content(profiles) : new QWidget();
        }));
        window->resize(1200, 800);
        window->show();
        // Qt gives the keyboard focus only within the active window, and the tests rely on
        // setFocus and focusWidget taking effect.
        QApplication::setActiveWindow(window.get());
        personal = window->profileRoot()->content();
    }

    // Another program unlocks the keyring; the next quiet check reads the list.
    void unlockElsewhere()
    {
        secrets->setLocked(false);
        // The clock has to move a whole recheckInterval for the next check to come due;
        // processEvents then runs what that check queued.
        clock->advance(ProfileStore::recheckInterval);
        QCoreApplication::processEvents();
    }

    SheetHost *host() const { return SheetHost::of(window.get()); }
    KeyringNoticeWidget *notice() const { return window->keyringNotice(); }

    // Needs the store made by begin. The project is saved in the container of the profile open at
    // that moment, which is Personal.
    std::shared_ptr<Project> stored(const QString &name)
    {
        auto project = Project::make(name, {TargetPlatform::ios}, {en}, en, QStringLiteral("Plans your week."));
        store->container()->mainContext()->insert(project);
        store->container()->mainContext()->save();
        return project;
    }

    static RootViewWidget *rootView(ProfileStore &profiles, RootView::Services services = {})
    {
        // A refreshContainer handed in is kept, so the restore row can answer true; without one
        // the answer is false. restoreCredentials is replaced in either case, so no test brings
        // credentials in through it.
        if (!services.refreshContainer)
            services.refreshContainer = []() -> QCoro::Task<bool> { co_return false; };
        services.restoreCredentials = [](ModelContext &) { };
        auto *model = new RootView(*profiles.container()->mainContext(), services);
        return new RootViewWidget(model, profiles, appScreens());
    }

    // Declared before window because members are destroyed in reverse order: even if end never
    // ran, the window would go before the store.
    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<MainWindow> window;
    // Turns null by itself when the content widget is deleted, which is how the tests see whether
    // the old content is gone or was kept.
    QPointer<QWidget> personal;
};

// Gives null if the content is of another type. The callers use the result unchecked, so T has to
// match the widget that the factory passed to show returned.
template <typename T>
T *as(QWidget *content)
{
    return dynamic_cast<T *>(content);
}

void writeImage(const QString &path)
{
    // QImage::save does not create missing folders, so the parent folder is made first.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(QSize(640, 1136), QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    ASSERT_TRUE(image.save(path, "PNG"));
}

} // namespace

TEST_F(WaitingProfileSwitchTest, ASheetOpenHoldsTheSwitchUntilTheUserOpensAndNoneOfItOutlivesTheSwitch)
{
    // The rows only store their lambdas here. Each open runs inside the loop, after begin, because
    // it needs the store that begin creates.
    struct Row
    {
        const char *name;
        // Builds Personal's content and opens its sheet; returns the sheet.
        std::function<QWidget *()> open;
    };
    const Row rows[] = {
        {"the listing's AI brief",
            [this] {
                auto project = stored(QStringLiteral("Plans"));
                // The factory holds the shared pointer by value, so the project is still there
                // whenever the factory is called.
                show([project](ProfileStore &) { return new ListingTabWidget(new ListingTab(project)); });
                as<ListingTabWidget>(personal)->model()->openAIBrief();
                return host()->topSheet();
            }},
        {"Delete Project",
            [this] {
                auto project = stored(QStringLiteral("Plans"));
                show([project](ProfileStore &profiles) -> QWidget * {
                    auto *model = new ProjectBrowserView([project] { return QList {project}; }, {});
                    return new ProjectBrowserViewWidget(model, profiles, ProjectAreaParts(), nullptr);
                });
                as<ProjectBrowserViewWidget>(personal)->model()->requestDelete(project);
                return host()->topSheet();
            }},
        {"project settings",
            [this] {
                auto project = stored(QStringLiteral("Plans"));
                show([](ProfileStore &profiles) { return rootView(profiles); });
                auto *root = as<RootViewWidget>(personal);
                root->model()->edit(project);
                // Asks for the sheet by its kind, and the loop then checks that the host's top
                // sheet is that same widget. Together they show that the expected sheet opened and
                // that nothing lies over it.
                return root->sheet(RootViewWidget::Sheet::editProject);
            }},
        {"publish",
            [this] {
                auto project = stored(QStringLiteral("Plans"));
                show([](ProfileStore &) { return new QWidget(); });
                presentPublishSheet(personal, PublishRequest {project, nullptr, {}, {}, {}});
                return host()->topSheet();
            }},
        {"Quick Design's intake",
            [this] {
                auto project = stored(QStringLiteral("Plans"));
                show([project](ProfileStore &) {
                    auto in = QuickDesignCard::Inputs::forProject(*project, en);
                    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait)};
                    return new QuickDesignCardWidget(new QuickDesignCard(project, nullptr, in));
                });
                const QString drop = folders.path("drop");
                writeImage(drop + "/a 01.png");
                QuickDesignCard *card = as<QuickDesignCardWidget>(personal)->model();
                card->importShots({drop + "/a 01.png"});
                // first() must not be called on an empty list. If nothing was staged, the null
                // returned here stops the test at the sheet assertion in the loop. The cast is
                // needed because a lambda without a declared return type must return the same type
                // from each return.
                if (card->staged().isEmpty())
                    return static_cast<QWidget *>(nullptr);
                card->viewFullSize(card->staged().first());
                return host()->topSheet();
            }},
        {"restore",
            [this] {
                RootView::Services services;
                services.refreshContainer = []() -> QCoro::Task<bool> { co_return true; };
                // Answers with a single backup and an empty second list, so the restore sheet has
                // one project to offer.
                services.readVault = []() -> QCoro::Task<ICloudVault::VaultListing> {
                    ICloudVault::VaultedProject backup;
                    backup.id = QUuid::createUuid();
                    backup.name = QStringLiteral("Backup");
                    co_return ICloudVault::VaultListing {{backup}, {}};
                };
                show([services](ProfileStore &profiles) { return rootView(profiles, services); });
                auto *root = as<RootViewWidget>(personal);
                root->model()->restoreICloud();
                // The listing arrives through coroutines, so the sheet may need some turns of the
                // event loop to appear. The result of the wait can be ignored: after a timeout the
                // next line returns null and the loop's assertion reports it.
                uitest::waitUntil([&] { return root->sheet(RootViewWidget::Sheet::restore) != nullptr; });
                return root->sheet(RootViewWidget::Sheet::restore);
            }},
        {"the credential wizard",
            [this] {
                show([](ProfileStore &) { return new QWidget(); });
                return CredentialWizardView::present(
                    personal, *store->container()->mainContext(), CredentialWizardView::Request {});
            }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        begin();
        // A QPointer rather than a plain pointer, because the sheet is expected to be destroyed by
        // the switch and is asked about afterwards.
        QPointer<QWidget> sheet = row.open();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(personal);
        ASSERT_EQ(host()->topSheet(), sheet);

        unlockElsewhere();
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID()) << "nothing switches under the sheet";
        EXPECT_EQ(host()->topSheet(), sheet);
        EXPECT_EQ(notice()->titleLabel()->text(), "Profile ready");
        EXPECT_TRUE(notice()->messageLabel()->text().startsWith("\u201CWork\u201D is ready."))
            << notice()->messageLabel()->text().toStdString();
        EXPECT_EQ(notice()->retryButton()->text(), "Open");
        // The profile menu says the same: it waits for nothing any more.
        EXPECT_EQ(ProfileSwitcher(*store, [] { }, [] { }).waitingItem(), "Open Work");
        {
            // Listed once: as the item that opens it, not beside it under its name too.
            auto *model = new ProfileSwitcher(*store, [] { }, [] { });
            ProfileSwitcherWidget menu(model);
            // Makes the model a child of the widget on the stack, so it is deleted with the widget
            // at the end of this block.
            model->setParent(&menu);
            // Emits the signal by hand, which runs what is connected to it as opening the menu
            // would. A real popup would itself count as the user being midway.
            menu.menu()->aboutToShow();
            QStringList labels;
            for (QAction *action : menu.menu()->actions())
                if (action->text().contains("Work"))
                    labels << action->text();
            EXPECT_EQ(labels, QStringList {"Open Work"});
        }
        // Later checks do not open it either.
        clock->advance(ProfileStore::recheckInterval);
        QCoreApplication::processEvents();
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
        // The sheet still takes what is typed.
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), "ok");

        // The sheet is still open at this point. What held back the automatic opening does not
        // hold back the user's own choice.
        notice()->retryButton()->click();
        ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
        EXPECT_EQ(host()->count(), 0) << "no sheet of the old window is left";
        // Objects given to deleteLater go only when their DeferredDelete events are delivered, and
        // processEvents may leave those pending. Delivering them here makes the null checks below
        // reliable.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull());
        EXPECT_TRUE(personal.isNull());
        EXPECT_FALSE(notice()->isVisible());
        // The next row begins with a new store and window, and begin locks the keyring again.
        end();
    }
}

// Typing in Personal while the keyring answers: nothing switches and every key lands, also when the
// user starts typing while the switch waits for the old profile's work to finish.
TEST_F(WaitingProfileSwitchTest, EveryKeystrokeLandsWhileTheKeyringAnswers)
{
    begin();
    auto *field = new QLineEdit;
    auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
    show([field, elsewhere](ProfileStore &) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(field);
        column->addWidget(elsewhere);
        return content;
    });
    // An editable field with the focus is what counts as being midway here; no sheet or menu is
    // open.
    field->setFocus();
    QTest::keyClicks(field, "Dear ");
    // Falls between the two halves of the text on purpose: if the check took the focus away or
    // replaced the field, the joined text would be incomplete.
    unlockElsewhere();
    QTest::keyClicks(field, "reviewers");
    EXPECT_EQ(field->text(), "Dear reviewers");
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(notice()->retryButton()->text(), "Open");
    // Compares the widget itself, so content rebuilt for the same profile would fail as well.
    EXPECT_EQ(window->profileRoot()->content(), personal);
}

TEST_F(WaitingProfileSwitchTest, TypingThatBeginsWhileTheSwitchWaitsKeepsTheWindow)
{
    begin();
    auto *field = new QLineEdit;
    auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
    show([field, elsewhere](ProfileStore &) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(field);
        column->addWidget(elsewhere);
        return content;
    });
    // The focus is on a button, not in an edit, so nothing holds the profile back when the keyring
    // opens and the switch starts by itself.
    elsewhere->setFocus();
    // Started but not finished, the promise keeps its future pending. The hook below awaits that
    // future, so the test decides how long the switch stays halfway.
    auto flushed = std::make_shared<QPromise<void>>();
    flushed->start();
    int flushes = 0;
    store->setBeforeSwitch([flushed, &flushes]() -> QCoro::Task<void> {
        ++flushes;
        co_await flushed->future();
    });
    unlockElsewhere();
    // A count of 1 proves that the switch has reached the hook and is now suspended in it; only
    // then does the typing begin.
    ASSERT_TRUE(uitest::waitUntil([&] { return flushes == 1; })) << "nothing was open: it begins to open";
    field->setFocus();
    QTest::keyClicks(field, "Dear reviewers");
    // Lets the hook return. The user became midway after the switch had started, so the state has
    // to be looked at again at this point, or the window would be replaced under the typing.
    flushed->finish();
    QCoreApplication::processEvents();
    // Carries out pending deletions first, so that content already given up for deletion would
    // show as a null pointer in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(personal);
    EXPECT_EQ(field->text(), "Dear reviewers");
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_EQ(notice()->retryButton()->text(), "Open");

    // Chosen: it opens.
    notice()->retryButton()->click();
    // The promise remains finished, so the hook does not hold up this second attempt, and the text
    // field still having the focus does not stop it either.
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
}

// Ready during a publish: Open waits for the run, and then the user chooses.
TEST_F(WaitingProfileSwitchTest, DuringAPublishTheReadyProfileOpensOnceTheRunIsOverAndTheUserChooses)
{
    begin();
    show([](ProfileStore &) { return new QWidget(); });
    // The content is a plain widget with no edit or sheet, so the busy mark is the one thing that
    // keeps Work from opening.
    store->beginBusy();
    unlockElsewhere();
    EXPECT_EQ(notice()->titleLabel()->text(), "Profile ready");
    EXPECT_EQ(notice()->messageLabel()->text(),
        "\u201CWork\u201D is ready. You can open it once the current publish or release finishes. Meanwhile your "
        "profile \u201CPersonal\u201D is open.");
    // During a run even the user's own choice has to wait, unlike with an open sheet, where the
    // button can be pressed.
    EXPECT_FALSE(notice()->retryButton()->isEnabled());

    store->endBusy();
    // Makes a check come due after the run has ended. Nothing holds the profile back any more, yet
    // it must stay closed until the button is pressed.
    clock->advance(ProfileStore::recheckInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID()) << "the end of the run is no choice of the user's";
    ASSERT_TRUE(notice()->retryButton()->isEnabled());
    EXPECT_EQ(notice()->retryButton()->text(), "Open");
    notice()->retryButton()->click();
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
}

// With nothing open the profile opens by itself, as before; what counts as being in the middle of
// something.
TEST_F(WaitingProfileSwitchTest, WhatKeepsTheProfileFromOpeningByItself)
{
    begin();
    auto *field = new QLineEdit;
    auto *button = new QPushButton(QStringLiteral("Button"));
    show([field, button](ProfileStore &) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(field);
        column->addWidget(button);
        return content;
    });
    // Gives the cases a neutral start: focus on a button does not count as midway, while focus in
    // the editable field would.
    button->setFocus();
    EXPECT_FALSE(WaitingProfileGate::userIsMidway(*store));
    // Each end has to undo its begin completely, because the loop expects the gate to be back at
    // false before the next case starts.
    const struct
    {
        const char *name;
        std::function<void()> begin;
        std::function<void()> end;
        bool midway;
    } cases[] = {
        {"an edit with focus", [&] { field->setFocus(); }, [&] { button->setFocus(); }, true},
        {"a read-only field is no edit",
            [&] {
                // Set before the focus arrives, so that the field is never focused while it can be
                // edited.
                field->setReadOnly(true);
                field->setFocus();
            },
            [&] {
                field->setReadOnly(false);
                button->setFocus();
            },
            false},
        {"a menu",
            [&] {
                auto *menu = new QMenu(button);
                menu->addAction(QStringLiteral("Item"));
                // popup returns at once, whereas exec would block in the menu's own event loop and
                // the gate could not be asked while it is open.
                menu->popup(button->mapToGlobal(QPoint(0, 0)));
            },
            [&] {
                if (QWidget *menu = QApplication::activePopupWidget())
                    menu->close();
            },
            true},
        {"a sheet", [&] { AlertPresenter::present(button, Alert::notice(QStringLiteral("Saved"), {})); },
            [&] { host()->dismissTop(); }, true},
        {"a drag (a mouse button held)", [&] { QTest::mousePress(button, Qt::LeftButton); },
            [&] { QTest::mouseRelease(button, Qt::LeftButton); }, true},
        {"a publish or release", [&] { store->beginBusy(); }, [&] { store->endBusy(); }, true},
        {"an export, import or restore", [] { KeepAwake::begin(QStringLiteral("Exporting")); },
            [] { KeepAwake::end(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.begin();
        EXPECT_EQ(WaitingProfileGate::userIsMidway(*store), c.midway);
        c.end();
        // A closed menu or a dismissed sheet may still be waiting for its deletion; it is finished
        // off here so that it cannot affect the next answer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(WaitingProfileGate::userIsMidway(*store));
    }

    // The keyring stays locked during all the cases above, so none of the moments between them
    // could start a switch. Only now can Work open, with the focus back on the button.
    unlockElsewhere();
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; })) << "nothing open: it opens";
}

// The user's Open opens, whatever field the focus was left in before pressing it: the notice does
// not come back asking again.
TEST_F(WaitingProfileSwitchTest, OpenOpensWithAFocusedField)
{
    // Both cases end in the same press of Open with the field focused, but reach it differently:
    // one with Work held back and the keyring locked again, the other with a switch already under
    // way.
    const struct
    {
        const char *name;
        // From a window where the field has the focus, up to the press of the notice's button.
        std::function<void(QLineEdit *field, const std::function<void()> &endCopies)> before;
    } cases[] = {
        {"held for the typing, then the keyring locked again: Open asks for its password first",
            [this](QLineEdit *field, const std::function<void()> &endCopies) {
                // Finishes the promise at the start, so the copies delay nothing and the locked
                // keyring is all that stands between the press and the opening.
                endCopies();
                unlockElsewhere();
                ASSERT_EQ(notice()->retryButton()->text(), "Open");
                secrets->setLocked(true);
                // Sets how the in-memory keyring replies when it is asked to unlock, so the press
                // can get past the lock without a real prompt.
                secrets->setUnlockAnswer(InMemorySecretStore::UnlockAnswer::unlocks);
                EXPECT_TRUE(field->hasFocus());
            }},
        {"pressed while the copies delay an opening begun by itself, the focus put in the field meanwhile",
            [this](QLineEdit *field, const std::function<void()> &) {
                // Takes the focus out of the edit, so the opening begins by itself on the unlock.
                // It then stays in the hook, since this case leaves the promise unfinished, and
                // isSwitching is true.
                field->clearFocus();
                window->setFocus();
                unlockElsewhere();
                ASSERT_TRUE(store->isSwitching());
                // Focus and typing at this stage would by themselves keep the old window. The
                // press that follows makes the switch the user's choice, which must win over them.
                field->setFocus();
                QTest::keyClicks(field, "Dear");
            }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        auto *field = new QLineEdit;
        show([field](ProfileStore &) {
            auto *content = new QWidget;
            (new QVBoxLayout(content))->addWidget(field);
            return content;
        });
        field->setFocus();
        auto copies = std::make_shared<QPromise<void>>();
        copies->start();
        store->setBeforeSwitch([copies]() -> QCoro::Task<void> { co_await copies->future(); });
        c.before(field, [copies] { copies->finish(); });
        // A failed ASSERT inside before returns only from that lambda, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
        notice()->retryButton()->click();
        // Comes after the click, so in the second case the press arrives while the switch is still
        // waiting. In the first case the promise is finished already and a second finish has no
        // effect.
        copies->finish();
        ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }))
            << "notice: " << notice()->titleLabel()->text().toStdString();
        EXPECT_FALSE(store->waitingProfile());
        end();
    }
}
