// The editor's AI jobs, poster designs and template gallery against fake AI services.

#include "app/ai/AIClient.h"
#include "app/core/CancelToken.h"
#include "app/core/KeyringAnswers.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/kit/Haptics.h"
#include "tests/ui/editor/EditorTestSupport.h"

using namespace editortest;

namespace {

class EditorAITest : public EditorTest
{
protected:
    // Reads from the project rather than from the open preview, so a test can also look at a
    // platform that is not the selected one.
    TemplateOverrides stored(TargetPlatform platform, int screen) const
    {
        return ProjectScreens::screenOverrides(*project, platform, screen);
    }
    // Overrides are kept per platform and screen, so the flag is written once for each of the
    // project's platforms. The TemplateOverrides passed on has nothing else set.
    void makeMarketing(int screen)
    {
        TemplateOverrides m;
        m.isMarketingRaw = true;
        for (TargetPlatform p : project->platforms())
            ProjectScreens::setScreenOverrides(*project, folder(), m, p, screen);
    }
};

// Only the three IDs vary; the texts are fixed, so a test that applies a version knows which
// headline to expect. The accent word is part of the headline.
MarketingDirector::Version version(const QString &shape, const QString &look, const QString &palette)
{
    MarketingDirector::Version v;
    v.shapeID = shape;
    v.lookID = look;
    v.paletteID = palette;
    v.headline = QStringLiteral("Split it fast");
    v.accentWord = QStringLiteral("fast");
    v.subtitle = QStringLiteral("No maths");
    return v;
}

} // namespace

TEST_F(EditorAITest, JobPhasesComeFromTheRunningAndDoneMarks)
{
    using J = ScreenPreview::AIJob;
    ScreenPreview &e = open(1);
    e.setJobPhase(J::frame, WorkPhase::working);
    EXPECT_EQ(e.jobPhase(J::frame), WorkPhase::working);
    EXPECT_EQ(e.jobPhase(J::effects), WorkPhase::idle);
    e.setJobPhase(J::frame, WorkPhase::done);
    EXPECT_EQ(e.jobPhase(J::frame), WorkPhase::done);
    // Starting another job clears the first one's "Done".
    e.setJobPhase(J::effects, WorkPhase::working);
    EXPECT_EQ(e.jobPhase(J::frame), WorkPhase::idle);
    // A job that is running keeps every other job from starting.
    const TemplateOverrides before = e.currentStyle();
    // The effects job is still marked as working from above, so this call has to return without
    // touching the style. The snapshot taken before it would show any change.
    coretest::runTask(e.runJob(J::frame));
    EXPECT_EQ(e.currentStyle(), before);
}

TEST_F(EditorAITest, RandomEffectsAndFramesTakeTheTablesRows)
{
    ScreenPreview &e = open(1);
    // Fixes the random draw, so that exact values can be expected from the effects table instead
    // of ranges.
    nextRandom = 2;
    coretest::runTask(e.runJob(ScreenPreview::AIJob::effects));
    const TemplateOverrides s = e.currentStyle();
    EXPECT_EQ(s.frameTilt3DRaw, 18);
    EXPECT_EQ(s.frameRotationRaw, -4);
    EXPECT_EQ(s.frameReflectionRaw, 0.35);
    EXPECT_EQ(s.vignetteRaw, 0.2);
    EXPECT_EQ(e.jobPhase(ScreenPreview::AIJob::effects), WorkPhase::idle) << "done shown, then idle";
    nextRandom = 1;
    e.applyRandomFrame();
    EXPECT_EQ(e.currentStyle().frameStyleRaw, DeviceFrameStyle::silver);
    EXPECT_EQ(e.currentStyle().frameThicknessRaw, 0.4);
}

TEST_F(EditorAITest, HeadlineFillWritesBothTextsOrReportsTheFailure)
{
    ScreenPreview &e = open(1);
    // No screenshot has been added yet, so the job has nothing to read and the fill must end
    // quietly, without an error.
    EXPECT_TRUE(e.jobLacksScreenshot(ScreenPreview::AIJob::headline));
    coretest::runTask(e.fillHeadlineFromScreenshot());
    EXPECT_FALSE(e.aiError().has_value()) << "no screenshot: nothing happens";

    addScreenshot(slotOf(TargetPlatform::ios), 1);
    EXPECT_FALSE(e.jobLacksScreenshot(ScreenPreview::AIJob::headline));
    QByteArray sent;
    // Drops the open editor, so that the next open builds a preview with the service set below.
    // The reference e is not used after this.
    editor.reset();
    // The expectations inside check what the job passes on: the project's name, the locale and 3
    // attempts. The empty second text of the answer is deliberate.
    services.generateHeadline = [&](QByteArray image, QString name, QString, QString locale,
                                    int attempts) -> QCoro::Task<HeadlineGenerator::Output> {
        sent = image;
        EXPECT_EQ(name, QStringLiteral("Split"));
        EXPECT_EQ(locale, QStringLiteral("en-US"));
        EXPECT_EQ(attempts, 3);
        co_return HeadlineGenerator::Output {QStringLiteral("Split in seconds"), QString()};
    };
    ScreenPreview &f = open(1);
    // Gives the empty subtitle of the answer something to overwrite; without it the later check
    // would pass even if nothing were written.
    ProjectScreens::setSubtitle(*project, folder(), QStringLiteral("old"), 1, english());
    const int haptics = Haptics::performedCount();
    // Taken after the setup, so the difference counts the job alone. Headline and subtitle
    // together must make one undo step, not two.
    const int steps = undoCount();
    coretest::runTask(f.runJob(ScreenPreview::AIJob::headline));
    EXPECT_FALSE(sent.isEmpty());
    EXPECT_EQ(f.headline(), QStringLiteral("Split in seconds"));
    EXPECT_EQ(f.subtitle(), QString()) << "an empty subtitle is written too";
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_GT(Haptics::performedCount(), haptics);
    EXPECT_FALSE(f.aiGenerating());

    editor.reset();
    services.generateHeadline = [](QByteArray, QString, QString, QString, int) -> QCoro::Task<HeadlineGenerator::Output> {
        throw HeadlineGenerator::GenError(QStringLiteral("bad answer"));
        // Never reached, but its presence makes the lambda a coroutine. The exception then travels
        // through the awaited task; without this line it would be thrown by the call itself.
        co_return {};
    };
    ScreenPreview &g = open(1);
    coretest::runTask(g.runJob(ScreenPreview::AIJob::headline));
    ASSERT_TRUE(g.aiError().has_value());
    EXPECT_FALSE(g.aiError()->isEmpty());
    EXPECT_EQ(g.headline(), QStringLiteral("Split in seconds")) << "a failure changes nothing";
    EXPECT_EQ(g.jobPhase(ScreenPreview::AIJob::headline), WorkPhase::idle);
}

// A fill stopped by the keyring (locked, or no keyring yet to keep the token in) is named as the
// keyring, and its message goes once the keyring answers; any other failure stays.
TEST_F(EditorAITest, AHeadlineFillStoppedByTheKeyringIsNotShownOnceItAnswers)
{
    using Status = SecretStore::Status;
    addScreenshot(slotOf(TargetPlatform::ios), 1);
    // keyring holds the status whose message the user should see. It is empty for a failure that
    // has nothing to do with the keyring.
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        std::optional<Status> keyring;
    };
    const std::vector<Case> cases {
        {"locked", [] { throw SecretStoreError(Status::locked); }, Status::locked},
        {"no keyring yet", [] { throw AIClientError::managedUnavailable(); }, Status::noKeyring},
        {"other", [] { throw HeadlineGenerator::GenError(QStringLiteral("bad answer")); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the shared keyring state in line with the case before the fill, so that the answer
        // noted later is a real change from locked or missing to working.
        KeyringAnswers::shared().setNoKeyring(c.keyring == Status::noKeyring);
        if (c.keyring == Status::locked)
            KeyringAnswers::shared().note(Status::locked);
        QCoreApplication::processEvents();
        editor.reset();
        services.generateHeadline = [&c](QByteArray, QString, QString, QString, int)
            -> QCoro::Task<HeadlineGenerator::Output> {
            // Throws inside the coroutine, which the co_return below makes it, so the error
            // reaches the preview through the task like a failed request.
            c.fail();
            co_return {};
        };
        ScreenPreview &e = open(1);
        coretest::runTask(e.fillHeadlineFromScreenshot());
        ASSERT_TRUE(e.aiError());
        if (c.keyring)
            EXPECT_EQ(*e.aiError(), SecretStore::describe(*c.keyring));

        // Plays the keyring answering again, and also clears the shared state, which would
        // otherwise carry over into the next case.
        KeyringAnswers::shared().setNoKeyring(false);
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
        // For the first two cases keyring is set, so the message must be gone. For "other" it is
        // empty, so !c.keyring is true and the message must still be there.
        EXPECT_EQ(e.aiError().has_value(), !c.keyring) << "the keyring answered";
    }
}

TEST_F(EditorAITest, MarketingCopyWritesTextsAndTheDevicesSwitches)
{
    makeMarketing(1);
    // The answer below holds a single pair, so this second value shows whether pairs that the
    // answer lacks are left alone.
    ProjectScreens::setMarketingText(*project, folder(), QStringLiteral("9"), MarketingField::stat2Value, 1, english());
    services.writeMarketingCopy = [](QString, QString, QString request, QList<MarketingCopyGenerator::Stat>, QString,
                                      int) -> QCoro::Task<MarketingCopyGenerator::Output> {
        EXPECT_EQ(request, QStringLiteral("fastest bill split"));
        MarketingCopyGenerator::Output out;
        out.headline = QStringLiteral("Bills, split");
        out.accentWord = QStringLiteral("split");
        out.rating = 7;
        out.showsAward = true;
        out.showsStats = true;
        out.stats = {{QStringLiteral("1M"), QStringLiteral("users")}};
        co_return out;
    };
    ScreenPreview &e = open(1);
    // The answer leaves its subtitle empty. Unlike the headline fill, which writes an empty
    // subtitle, this job must keep the stored one.
    ProjectScreens::setSubtitle(*project, folder(), QStringLiteral("kept"), 1, english());
    e.setMarketingPrompt(QStringLiteral("fastest bill split"));
    coretest::runTask(e.runJob(ScreenPreview::AIJob::marketingCopy));
    EXPECT_EQ(e.headline(), QStringLiteral("Bills, split"));
    EXPECT_EQ(e.subtitle(), QStringLiteral("kept")) << "an empty subtitle keeps the stored one";
    EXPECT_EQ(stored(TargetPlatform::ios, 1).starRatingRaw, 5) << "7 is stored as 5";
    EXPECT_EQ(stored(TargetPlatform::ios, 1).accentWord, QStringLiteral("split"));
    // makeMarketing prepared both platforms alike, so a switch written to all of them would show
    // up here.
    EXPECT_EQ(stored(TargetPlatform::android, 1).showsStatsRaw, std::nullopt) << "only the selected device";
    EXPECT_EQ(e.marketingText(MarketingField::stat1Value), QStringLiteral("1M"));
    EXPECT_EQ(e.marketingText(MarketingField::stat2Value), QStringLiteral("9")) << "pairs beyond the answer stay";

    editor.reset();
    services.writeMarketingCopy = [](QString, QString, QString, QList<MarketingCopyGenerator::Stat>, QString,
                                      int) -> QCoro::Task<MarketingCopyGenerator::Output> {
        // Cancelled is told apart from a real failure: it ends the job and clears the generating
        // mark, but leaves no error to show.
        throw Cancelled();
        co_return {};
    };
    ScreenPreview &f = open(1);
    coretest::runTask(f.writeMarketingCopy());
    EXPECT_FALSE(f.marketingError().has_value()) << "a cancellation shows nothing";
    EXPECT_FALSE(f.marketingGenerating());
}

TEST_F(EditorAITest, MarketingLookCoversEveryPlatformWithTheScreensTemplate)
{
    // More platforms than the one being edited, so the loop can tell whether the look was written
    // to all four.
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::android, TargetPlatform::macos});
    ScreenPreview &e = open(5);
    e.applyMarketingLook();
    for (TargetPlatform p : project->platforms()) {
        EXPECT_EQ(stored(p, 5).isMarketingRaw, true);
        EXPECT_EQ(stored(p, 5).showsLogoLockupRaw, MarketingTemplate::launch().showsLogoLockup);
    }
    // Applying the look without choosing a template gives screen 5 the launch template, whose logo
    // setting was checked above.
    EXPECT_EQ(ProjectScreens::templateIDForScreen(*project, 5), MarketingTemplate::launch().id);
}

TEST_F(EditorAITest, DesignContextNamesThePositionAndCleansTheFigures)
{
    Listing listing = Listing::empty();
    // The name exists only in French while the texts here are English. The expected result is the
    // project's name, so a name in an unrelated language is not borrowed.
    listing.name.insert(LocaleCode(QStringLiteral("fr-FR")), QStringLiteral("Partage"));
    project->setListing(listing);
    ScreenPreview &e = open(1);
    EXPECT_EQ(e.designContext().position, QStringLiteral("the opening screen of the set"));
    EXPECT_EQ(e.designContext().appName, QStringLiteral("Split")) << "empty in both languages: the project name";
    goTo(3);
    EXPECT_EQ(e.designContext().position, QStringLiteral("screen 3 of the set"));
    // One value without a label is enough to count as a figure, while the pairs left empty are
    // dropped, which gives a size of 1.
    ProjectScreens::setMarketingText(*project, folder(), QStringLiteral("9"), MarketingField::stat1Value, 3, english());
    EXPECT_EQ(e.designContext().stats.size(), 1);
}

TEST_F(EditorAITest, DesignTurnsVersionsIntoCandidatesAndSteersAwayFromShownLooks)
{
    makeMarketing(1);
    QList<QSet<QString>> avoided;
    QString paletteID;
    services.designScreen = [&](MarketingDirector::Context, QList<MarketingDirector::Choice> palettes, QStringList,
                                QSet<QString> shown) -> QCoro::Task<QList<MarketingDirector::Version>> {
        // Records the looks passed in by each call, so the two rounds can be compared afterwards.
        avoided << shown;
        paletteID = palettes.first().id;
        // Four versions with a valid palette, so only shape and look decide. "nonsense" is no
        // known shape and "unknown" no known look, which leaves acclaim with bold and launch with
        // luxe.
        co_return QList<MarketingDirector::Version> {version(QStringLiteral("acclaim"), QStringLiteral("bold"), paletteID),
            version(QStringLiteral("nonsense"), QStringLiteral("bold"), paletteID),
            version(QStringLiteral("proof"), QStringLiteral("unknown"), paletteID),
            version(QStringLiteral("launch"), QStringLiteral("luxe"), paletteID)};
    };
    ScreenPreview &e = open(1);
    coretest::runTask(e.designScreen(false));
    ASSERT_EQ(e.designVersions().size(), 2) << "unknown shapes and looks are left out";
    EXPECT_EQ(e.versionCaption(e.designVersions()[0]), QStringLiteral("Acclaim · Bold"));
    coretest::runTask(e.designScreen(true));
    ASSERT_EQ(avoided.size(), 2);
    EXPECT_TRUE(avoided[0].isEmpty());
    // The second round is told the looks of the two versions that were kept. The look of a version
    // that was left out is not among them, as it was never shown.
    EXPECT_EQ(avoided[1], (QSet<QString> {QStringLiteral("bold"), QStringLiteral("luxe")}));

    // Applying a version with two numbers writes them and empties the third pair.
    MarketingCandidate c = e.designVersions()[0];
    // Two pairs, while the next line fills a third on the screen. Unlike the marketing copy job,
    // applying a candidate replaces the whole set, so the third must end up empty.
    c.stats = {{QStringLiteral("1"), QStringLiteral("a")}, {QStringLiteral("2"), QStringLiteral("b")}};
    ProjectScreens::setMarketingText(*project, folder(), QStringLiteral("3"), MarketingField::stat3Value, 1, english());
    ProjectScreens::setMarketingText(*project, folder(), QStringLiteral("old award"), MarketingField::award, 1, english());
    const int steps = undoCount();
    e.applyCandidate(c);
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(e.marketingText(MarketingField::stat2Label), QStringLiteral("b"));
    EXPECT_EQ(e.marketingText(MarketingField::stat3Value), QString());
    EXPECT_EQ(e.marketingText(MarketingField::award), QStringLiteral("old award")) << "an empty award keeps the text";
    // Checked on Android because applying a candidate reaches the other platforms too, unlike the
    // marketing copy job, which writes its switches to the selected device only.
    EXPECT_EQ(stored(TargetPlatform::android, 1).showsAwardRaw, false);
    EXPECT_EQ(e.headline(), QStringLiteral("Split it fast"));
    EXPECT_EQ(ProjectScreens::templateIDForScreen(*project, 1), MarketingTemplate::acclaim().id);

    // A new screen drops the versions.
    goTo(2);
    // The versions were designed for screen 1, so moving to screen 2 must not leave them on offer
    // there.
    EXPECT_TRUE(e.designVersions().isEmpty());
}

TEST_F(EditorAITest, TemplateCardsUseTheScreensWordsOrExamples)
{
    makeMarketing(1);
    ScreenPreview &e = open(1);
    // No accent word is set, so the cards take one from this line: its first word, "Fast".
    ProjectScreens::setHeadline(*project, folder(), QStringLiteral("Fast and easy"), 1, english());
    e.buildTemplateCandidates();
    ASSERT_EQ(e.templateCandidates().size(), 12);
    const MarketingCandidate &classic = e.templateCandidates().first();
    EXPECT_EQ(classic.name, QStringLiteral("Classic"));
    EXPECT_FALSE(classic.headline.has_value()) << "the screen has its own headline";
    EXPECT_EQ(classic.overrides.accentWord, QStringLiteral("Fast"));
    for (const MarketingCandidate &c : e.templateCandidates()) {
        // The lookup gives an optional, so it is asserted before use. A card with an unknown
        // template ID would stop the test here.
        const auto shape = MarketingTemplate::builtIn(c.templateID);
        ASSERT_TRUE(shape.has_value());
        if (shape->showsAward) {
            EXPECT_EQ(c.award, QStringLiteral("App Store Editors' Choice"));
            EXPECT_EQ(c.overrides.starRatingRaw, 4.8);
            // The screen has neither award nor rating of its own, so the card shows example
            // figures and has to mark them as suggestions.
            EXPECT_TRUE(c.figuresSuggested);
        }
    }
    // With the current accent word in capitals, the line's own spelling is used.
    e.editStyle([](TemplateOverrides &s) { s.accentWord = QStringLiteral("EASY"); });
    // The edit does not refresh the list on its own account here; the cards are built again so
    // that they pick up the new accent word.
    e.buildTemplateCandidates();
    // "EASY" is matched to the headline "Fast and easy" regardless of case, and the card takes the
    // spelling found there, "easy".
    EXPECT_EQ(e.templateCandidates().first().overrides.accentWord, QStringLiteral("easy"));
    // An award of blanks counts as missing; the key changes with the award.
    const QString key = e.templateGalleryKey();
    // The key is read before and after this change. It has to differ, so that cards made with the
    // old award can be recognised as out of date.
    e.setMarketingText(MarketingField::award, QStringLiteral("Best of 2026"));
    EXPECT_NE(e.templateGalleryKey(), key);
    e.buildTemplateCandidates();
    // Now that the screen has an award of its own, it replaces the example on each card whose
    // template shows one.
    for (const MarketingCandidate &c : e.templateCandidates())
        if (MarketingTemplate::builtIn(c.templateID)->showsAward)
            EXPECT_EQ(c.award, QStringLiteral("Best of 2026"));
}
