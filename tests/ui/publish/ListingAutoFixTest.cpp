#include "app/model/Project.h"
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
