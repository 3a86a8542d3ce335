#include "app/model/Project.h"
#include "app/ai/Shortener.h"
#include "app/ui/publish/ListingAutoFix.h"
#include "tests/ai/AITestSupport.h"

#include <QJsonArray>

using aitest::runTask;

namespace {

const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));
using F = Listing::Field;

// The fix with the real AI services, pointed at the loopback fake with a stored key.
class ListingAutoFixTest : public aitest::AITest
{
protected:
    const QString longSubtitle = QStringLiteral("Plan your week, track your habits, reach every goal!");

    void SetUp() override
    {
        AITest::SetUp();
        storeToken("sk-ant-api-test");
        project = Project::make(QStringLiteral("Focus"), {TargetPlatform::ios}, {en, de}, en, QString());
        Listing listing;
        listing.subtitle = {{en, longSubtitle}, {de, QStringLiteral("Plane deine Woche")}};
        project->setListing(listing);
    }

    QList<ListingViolation> stillOver() const { return project->listing().violations({PlatformFamily::apple}, {en, de}); }

    std::shared_ptr<Project> project;
};

} // namespace

// The default language has nothing to be translated from: the AI is asked to shorten the text to
// the store's limit, and the field then fits.
TEST_F(ListingAutoFixTest, TheDefaultLanguageIsShortenedByTheAIToItsLimit)
{
    ASSERT_EQ(longSubtitle.size(), 52);
    const ListingViolation over {PlatformFamily::apple, en, F::subtitle, 52, 30};
    ASSERT_EQ(stillOver(), QList<ListingViolation> {over});
    struct Row
    {
        const char *name;
        QString answer;
        QString stored;
    };
    const QList<Row> rows {
        {"an answer that fits is kept", QStringLiteral("Plan weeks, reach goals"), QStringLiteral("Plan weeks, reach goals")},
        {"an answer over the cap is cut at a word", QStringLiteral("Plan your week and track every single habit"),
            QStringLiteral("Plan your week and track")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Listing listing = project->listing();
        listing.subtitle[en] = longSubtitle;
        project->setListing(listing);
        const qsizetype before = server.requests().size();
        anthropicAnswersInTurn({QStringLiteral("{\"items\":[\"%1\"]}").arg(row.answer)});

        EXPECT_EQ(runTask(ListingAutoFix::run(project, {over})), std::nullopt);
        EXPECT_EQ(project->listing().subtitle.value(en), row.stored);
        EXPECT_TRUE(stillOver().isEmpty());
        EXPECT_FALSE(project->listing().writtenFrom && project->listing().writtenFrom->contains(
                         Listing::separatedKey(F::subtitle, en)));
        EXPECT_EQ(project->listing().subtitle.value(de), QStringLiteral("Plane deine Woche"));

        const auto prompts = sentPrompts();
        ASSERT_EQ(prompts.size(), before + 1);
        const QString prompt = prompts.last().first;
        EXPECT_TRUE(prompt.contains(QStringLiteral("Shorten")));
        const QJsonArray items = QJsonDocument::fromJson(prompt.mid(prompt.indexOf(u'[')).toUtf8()).array();
        EXPECT_EQ(items, (QJsonArray {QJsonObject {{"text", longSubtitle}, {"max", 30}}}));
    }
}

// A pass that leaves every text as it was says so: here the store counted a text longer than
// Brevano does, so there is nothing to shorten by its count.
TEST_F(ListingAutoFixTest, APassThatChangesNothingSaysWhy)
{
    const ListingViolation counted {PlatformFamily::apple, de, F::subtitle, 31, 30};
    const ListingViolation fits {PlatformFamily::apple, en, F::subtitle, 31, 60};
    EXPECT_EQ(runTask(ListingAutoFix::run(project, {fits})), ListingAutoFix::unchangedNote());
    EXPECT_EQ(project->listing().subtitle.value(en), longSubtitle);
    EXPECT_TRUE(server.requests().isEmpty());
    // A translation that gives back the very text: the same note.
    ListingAutoFix::Services same {[] { return SecretPresence::found({}); },
        [](QStringList, LocaleCode, LocaleCode, QList<std::optional<int>>) -> QCoro::Task<QStringList> {
            co_return QStringList {QStringLiteral("Plane deine Woche")};
        }};
    EXPECT_EQ(runTask(ListingAutoFix::run(project, {counted}, same)), ListingAutoFix::unchangedNote());
    EXPECT_EQ(runTask(ListingAutoFix::run(project, {}, same)), std::nullopt);
}

// The note names what the AI could not do: a text of the default language is shortened, not
// translated; a text written from it is translated again. An empty answer is never stored (it
// would remove the user's text): the text is cut locally and the note says why.
TEST_F(ListingAutoFixTest, TheNoteNamesWhatTheAICouldNotDoForEachKindOfField)
{
    const QString longGerman = QStringLiteral("Plane deine Woche und verfolge jede Gewohnheit");
    const ListingViolation ownLanguage {PlatformFamily::apple, en, F::subtitle, 52, 30};
    const ListingViolation translated {PlatformFamily::apple, de, F::subtitle, 46, 30};
    enum class Answer { fails, empty };
    struct Row
    {
        const char *name;
        QList<ListingViolation> violations;
        Answer shortening;
        Answer translation;
        QString note; // its start, up to the first failure's reason
    };
    const QString trim = QStringLiteral(" — local trim was used instead. First: ");
    const Row rows[] = {
        {"the default language's text is not shortened", {ownLanguage}, Answer::fails, Answer::fails,
            QStringLiteral("1 field(s) couldn't be shortened by the AI") + trim + QStringLiteral("en-US Subtitle: ")},
        {"a translated text is not translated again", {translated}, Answer::fails, Answer::fails,
            QStringLiteral("1 field(s) couldn't be re-translated") + trim + QStringLiteral("de-DE Subtitle: ")},
        {"both", {ownLanguage, translated}, Answer::fails, Answer::fails,
            QStringLiteral("2 field(s) couldn't be re-translated or shortened by the AI") + trim + QStringLiteral("en-US Subtitle: ")},
        {"an empty shortening", {ownLanguage}, Answer::empty, Answer::fails,
            QStringLiteral("1 field(s) couldn't be shortened by the AI") + trim + QStringLiteral("en-US Subtitle: ")
                + ListingAutoFix::emptyAnswer()},
        {"an empty translation", {translated}, Answer::fails, Answer::empty,
            QStringLiteral("1 field(s) couldn't be re-translated") + trim + QStringLiteral("de-DE Subtitle: ")
                + ListingAutoFix::emptyAnswer()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Listing listing = project->listing();
        listing.subtitle = {{en, longSubtitle}, {de, longGerman}};
        project->setListing(listing);
        ListingAutoFix::Services services {[] { return SecretPresence::found({}); },
            [&row](QStringList, LocaleCode, LocaleCode, QList<std::optional<int>>) -> QCoro::Task<QStringList> {
                if (row.translation == Answer::fails)
                    throw std::runtime_error("offline");
                co_return QStringList {QString()};
            },
            [&row](QStringList, LocaleCode, QList<int>) -> QCoro::Task<QStringList> {
                if (row.shortening == Answer::fails)
                    throw std::runtime_error("offline");
                co_return QStringList {QStringLiteral("  ")};
            }};

        const std::optional<QString> note = runTask(ListingAutoFix::run(project, row.violations, services));
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->startsWith(row.note)) << note->toStdString();
        // Every text cut locally where the AI failed: kept, and within its limit.
        EXPECT_EQ(project->listing().subtitle.value(en),
            row.violations.contains(ownLanguage) ? ListingAutoFix::localTrim(longSubtitle, 30) : longSubtitle);
        EXPECT_EQ(project->listing().subtitle.value(de),
            row.violations.contains(translated) ? ListingAutoFix::localTrim(longGerman, 30) : longGerman);
        for (const ListingViolation &left : stillOver())
            EXPECT_FALSE(std::any_of(row.violations.cbegin(), row.violations.cend(),
                [&left](const ListingViolation &fixed) { return fixed.locale == left.locale; }))
                << left.locale.rawValue.toStdString();
    }
}

// The real shortener with an AI that answers an empty text three times: the text is cut locally,
// and the note says the AI couldn't shorten it.
TEST_F(ListingAutoFixTest, AnAIThatAnswersEmptyThreeTimesIsToldInTheNote)
{
    const ListingViolation over {PlatformFamily::apple, en, F::subtitle, 52, 30};
    const QString empty = QStringLiteral("{\"items\":[\"\"]}");
    anthropicAnswersInTurn({empty, empty, empty});
    // The pauses between the attempts pass at once.
    struct NoPauses : Clock
    {
        QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
        QCoro::Task<void> sleep(std::chrono::milliseconds) override { co_return; }
    };
    ListingAutoFix::Services services;
    services.shorten = [clock = std::make_shared<NoPauses>()](QStringList texts, LocaleCode locale, QList<int> caps) {
        return Shortener::shorten(texts, locale.rawValue, caps, 3, nullptr, clock);
    };
    const std::optional<QString> note = runTask(ListingAutoFix::run(project, {over}, services));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->startsWith(QStringLiteral("1 field(s) couldn't be shortened by the AI — local trim was used instead. "
                                                "First: en-US Subtitle: ")))
        << note->toStdString();
    EXPECT_EQ(sentPrompts().size(), 3);
    EXPECT_EQ(project->listing().subtitle.value(en), ListingAutoFix::localTrim(longSubtitle, 30));
    EXPECT_TRUE(stillOver().isEmpty());
}
