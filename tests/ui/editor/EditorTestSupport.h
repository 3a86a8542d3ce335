/*
 * Gives the editor tests a throwaway project to work on: a store under a temporary folder, a
 * project for iPhone and Android inserted into its context, and an editor built over both. SetUp
 * prepares everything but the editor; a test can change the services or the project first, then
 * calls open(), and moves between screens with goTo(). Time comes from a clock that does not wait
 * and random picks come from nextRandom, so results repeat from run to run.
 */
#pragma once

#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/model/DeviceSlot.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/ui/editor/ScreenPreview.h"
#include "tests/core/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <memory>

namespace editortest {

// A clock whose sleeps return at once (work-button phases, the copy confirmation).
class InstantClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        // Time still moves on by the length asked for: after a sleep of 1500 ms now() reads 1.5 s
        // later, though the caller has not waited.
        m_now = m_now.addMSecs(duration.count());
        co_return;
    }

private:
    QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
};

inline DeviceSlot slotOf(TargetPlatform platform)
{
    // These four platforms get landscape; any other value, a newly added one included, falls
    // through to portrait.
    return DeviceSlot::make(platform, (platform == TargetPlatform::macos || platform == TargetPlatform::tvos
                                          || platform == TargetPlatform::visionos || platform == TargetPlatform::chromeOS)
            ? Orientation::landscape
            : Orientation::portrait);
}

// A project in a store of its own (so edits land on an undo stack), its folder, and an editor
// over it with fake AI services that fail unless a test sets them.
class EditorTest : public testsupport::TempProfileTest
{
protected:
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    std::unique_ptr<ScreenPreview> editor;
    EditorServices services;
    int nextRandom = 0;

    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        project = Project::make(QStringLiteral("Split"), {TargetPlatform::ios, TargetPlatform::android},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), QStringLiteral("Splits bills."));
        context().insert(project);
        services.clock = std::make_shared<InstantClock>();
        // Reads nextRandom at each call, so a test can set it after open(). The result stays in
        // range: 7 with a count of 5 gives 2, and a count of 0 gives 0 instead of a division by
        // zero.
        services.random = [this](int count) { return count > 0 ? nextRandom % count : 0; };
        // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
        // error is then held in the task and raised where the task is awaited, not at the call.
        services.generateHeadline = [](QByteArray, QString, QString, QString, int) -> QCoro::Task<HeadlineGenerator::Output> {
            throw HeadlineGenerator::GenError(QStringLiteral("no fake answer"));
            co_return {};
        };
        services.writeMarketingCopy = [](QString, QString, QString, QList<MarketingCopyGenerator::Stat>, QString,
                                          int) -> QCoro::Task<MarketingCopyGenerator::Output> {
            throw MarketingCopyGenerator::GenError(QStringLiteral("no fake answer"));
            co_return {};
        };
        services.designScreen = [](MarketingDirector::Context, QList<MarketingDirector::Choice>, QStringList,
                                    QSet<QString>) -> QCoro::Task<QList<MarketingDirector::Version>> {
            throw MarketingDirector::DesignError();
            co_return {};
        };
    }

    // The editor goes first, while the project and the context it was built over still exist.
    void TearDown() override { editor.reset(); }

    ModelContext &context() { return *container->mainContext(); }
    QString folder() const { return ProfileStore::projectFolder(*project); }
    static LocaleCode english() { return LocaleCode(QStringLiteral("en-US")); }

    // An empty slot list means the default pair, so a test that needs no device has to build its
    // own ScreenPreview. A second call replaces the editor, and references from the first one
    // dangle.
    ScreenPreview &open(int screen = 1, QList<DeviceSlot> slots = {}, int screenCount = 5)
    {
        if (slots.isEmpty())
            slots = {slotOf(TargetPlatform::ios), slotOf(TargetPlatform::android)};
        ScreenPreview::Inputs inputs;
        inputs.locale = english();
        inputs.screenIndex = screen;
        inputs.slots = slots;
        inputs.screenCount = screenCount;
        editor = std::make_unique<ScreenPreview>(project, &context(), inputs, services);
        return *editor;
    }

    void goTo(int screen)
    {
        // Starting from the current inputs keeps the slots, locale and callbacks as they were. The
        // editor must be open already.
        ScreenPreview::Inputs inputs = editor->inputs();
        inputs.screenIndex = screen;
        editor->setInputs(inputs);
    }

    // A source screenshot of a device for a screen: a picture in two colours.
    QString addScreenshot(const DeviceSlot &slot, int screen, const QString &name = {}, QColor colour = QColor(30, 140, 220))
    {
        const QString dir = folder() + QStringLiteral("/screenshots/source/") + slot.orientedSize.id + u'/' + english().rawValue;
        QDir().mkpath(dir);
        // A tenth of the device size keeps the picture small: 1290 × 2796 gives 129 × 279, of
        // which the top 93 rows turn near white below.
        QImage image(slot.orientedSize.width / 10, slot.orientedSize.height / 10, QImage::Format_RGB32);
        image.fill(colour);
        for (int y = 0; y < image.height() / 3; ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor(250, 250, 250));
        // Without a name the screen number is padded to two digits: screen 1 gives 01.png.
        const QString file = dir + u'/' + (name.isEmpty() ? QStringLiteral("%1.png").arg(screen, 2, 10, QChar(u'0')) : name);
        image.save(file);
        return file;
    }

    // QUndoStack still counts undone steps until a new edit replaces them, so an undo does not
    // lower this number.
    int undoCount() const { return container->mainContext()->undoStack()->count(); }
};

} // namespace editortest
