#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/release/PlayReleaseNotes.h"

#include <gtest/gtest.h>

namespace {

LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromLatin1(text));
}

} // namespace

TEST(PlayReleaseNotes, PairingFilterAndFallback)
{
    auto project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::android},
        {code("ar-SA"), code("ar-EG"), code("ar-AE"), code("zh-Hans"), code("zh"), code("es-MX"), code("he"),
            code("en"), code("de-DE")},
        code("en"), QString());
    auto release = Release::make(QStringLiteral("1.0"));
    release->setWhatsNew({{code("ar-AE"), QStringLiteral("عربي")}, {code("ar-SA"), QStringLiteral("sa")},
        {code("zh"), QStringLiteral(" 中文 ")}, {code("zh-Hans"), QStringLiteral("hans")},
        {code("es-MX"), QStringLiteral("hola")}, {code("he"), QStringLiteral("עברית")},
        {code("en"), QStringLiteral("English\n")}});
    const QMap<QString, QString> notes = PlayReleaseNotes::notes(*project, *release);
    EXPECT_EQ(notes.value(QStringLiteral("ar")), QStringLiteral("عربي")) << "ar-AE comes first in code order";
    EXPECT_EQ(notes.value(QStringLiteral("zh-CN")), QStringLiteral("中文")) << "zh wins over zh-Hans";
    EXPECT_FALSE(notes.contains(QStringLiteral("es-MX")));
    EXPECT_EQ(notes.value(QStringLiteral("iw-IL")), QStringLiteral("עברית")) << "Hebrew goes out as the uploads send it";
    EXPECT_EQ(notes.value(QStringLiteral("en-US")), QStringLiteral("English"));
    EXPECT_EQ(notes.value(QStringLiteral("de-DE")), QStringLiteral("English")) << "a missing language takes the default's";

    release->setWhatsNewSeparated(true);
    release->setWhatsNewPlay({});
    EXPECT_TRUE(PlayReleaseNotes::notes(*project, *release).isEmpty()) << "separate Play text is what counts";
}

TEST(PlayReleaseNotes, TruncateAtWords)
{
    struct Case
    {
        const char *name;
        QString text;
        qsizetype limit;
        QString expected;
    };
    const Case cases[] = {
        {"within the limit", QStringLiteral("one two"), 7, QStringLiteral("one two")},
        {"cut after a whole word", QStringLiteral("one two three"), 9, QStringLiteral("one two")},
        {"first word too long", QStringLiteral("abcdefgh ij"), 5, QStringLiteral("abcde")},
        {"double blanks keep their empty word", QStringLiteral("a  b c"), 4, QStringLiteral("a  b")},
        {"first word cut after a whole character", QStringLiteral("ab\U0001F600cd"), 4, QStringLiteral("ab\U0001F600")},
        {"first word cut inside a character", QStringLiteral("ab\U0001F600cd"), 3, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayReleaseNotes::truncateAtWords(c.text, c.limit), c.expected);
    }
    QString words;
    while (words.size() < 600)
        words += QStringLiteral("word ");
    const QString cut = PlayReleaseNotes::truncateAtWords(words.trimmed(), 500);
    EXPECT_LE(cut.size(), 500);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("word")));
}
