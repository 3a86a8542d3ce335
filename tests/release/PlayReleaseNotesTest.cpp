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
        {"first word cut before a character it would split", QStringLiteral("ab\U0001F600cd"), 3, QStringLiteral("ab")},
        {"a lone emoji wider than the limit", QStringLiteral("\U0001F600"), 1, QString()},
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

TEST(PlayReleaseNotes, FewBlanksNeverLeaveAStub)
{
    // Whole words are kept while they fill at least half the limit; below that the note is cut
    // after the last whole character that fits.
    const QString kana(1, QChar(0x3042));
    const QString han(1, QChar(0x4E2D));
    const auto times = [](const QString &piece, qsizetype count) { return piece.repeated(count); };
    const QString party = QStringLiteral("\U0001F389");
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // with a skin tone: four code units
    const QString flag = QStringLiteral("\U0001F1EF\U0001F1F5"); // two regional indicators
    const QString accented = QStringLiteral("e\u0301"); // a letter and its combining accent
    struct Case
    {
        const char *name;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"a version line before 600 letters without a blank", QStringLiteral("Ver 2.0\n") + times(u"x"_qs, 600),
            QStringLiteral("Ver 2.0\n") + times(u"x"_qs, 492)},
        {"a version line before Japanese", QStringLiteral("Ver 2.0\n") + times(kana, 600),
            QStringLiteral("Ver 2.0\n") + times(kana, 492)},
        {"Latin words then Chinese", QStringLiteral("New in this version: ") + times(han, 600),
            QStringLiteral("New in this version: ") + times(han, 479)},
        {"Chinese then Latin words", times(han, 200) + QStringLiteral(" and more ") + times(u"y"_qs, 400),
            times(han, 200) + QStringLiteral(" and more ") + times(u"y"_qs, 290)},
        {"whole words filling half the limit are kept", times(han, 250) + u' ' + times(kana, 300), times(han, 250)},
        {"one short of half is cut between characters", times(han, 249) + u' ' + times(kana, 300),
            times(han, 249) + u' ' + times(kana, 250)},
        {"Latin words keep the word rule", times(u"word "_qs, 120).trimmed(), times(u"word "_qs, 100).trimmed()},
        {"an emoji across the cut", QStringLiteral("Ver 3\n") + times(kana, 493) + party + kana,
            QStringLiteral("Ver 3\n") + times(kana, 493)},
        {"an emoji ending at the cut", QStringLiteral("Ver 3\n") + times(kana, 492) + party + kana,
            QStringLiteral("Ver 3\n") + times(kana, 492) + party},
        {"an emoji and its skin tone across the cut", times(kana, 498) + thumb + kana, times(kana, 498)},
        {"a flag across the cut", times(kana, 498) + flag + kana, times(kana, 498)},
        {"a letter and its accent across the cut", times(u"x"_qs, 499) + accented + u'x', times(u"x"_qs, 499)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.text.size(), PlayReleaseNotes::limit);
        const QString cut = PlayReleaseNotes::truncateAtWords(c.text, PlayReleaseNotes::limit);
        EXPECT_EQ(cut, c.expected) << cut.size() << " code units";
        EXPECT_LE(cut.size(), PlayReleaseNotes::limit);
        EXPECT_TRUE(cut.isValidUtf16());
    }
}

TEST(PlayReleaseNotes, NotesWithoutBlanksAreCutToWholeCharactersAndKept)
{
    // Japanese and Chinese notes have no blanks between words: 600 code units, an emoji across
    // the limit.
    const QString emoji = QStringLiteral("\U0001F389");
    const QString japanese = QString(499, QChar(0x3042)) + emoji + QString(99, QChar(0x3044));
    const QString chinese = QString(500, QChar(0x4E2D)) + QString(100, QChar(0x6587));
    ASSERT_EQ(japanese.size(), 600);
    auto project = Project::make(
        QStringLiteral("Alpha"), {TargetPlatform::android}, {code("ja"), code("zh-Hans")}, code("ja"), QString());
    auto release = Release::make(QStringLiteral("1.0"));
    release->setWhatsNew({{code("ja"), japanese}, {code("zh-Hans"), chinese}});
    const QMap<QString, QString> notes = PlayReleaseNotes::notes(*project, *release);
    EXPECT_EQ(notes.value(QStringLiteral("ja-JP")), QString(499, QChar(0x3042))) << "the emoji would not fit whole";
    EXPECT_EQ(notes.value(QStringLiteral("zh-CN")), QString(500, QChar(0x4E2D)));
    EXPECT_TRUE(notes.value(QStringLiteral("ja-JP")).isValidUtf16());
}
