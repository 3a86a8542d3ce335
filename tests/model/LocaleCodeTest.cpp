/*
 * Checks the locale tables, the Google Play mapping, flags, display names, path components and
 * JSON form built around LocaleCode. Display names depend on ICU's default locale, which the whole
 * process shares, so the fixture sets it before and after a test, and one test switches it to
 * German in between. Small helpers turn plain text into codes and flags, which lets several tests
 * be tables of literals walked by a loop that prints the failing input.
 */
#include "app/model/LocaleCode.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

// Names come from ICU in the user's language; these tests read them in American English.
class LocaleCodeTest : public ::testing::Test
{
protected:
    // The default locale is state of the whole process, so a test starts from a known value
    // whatever the machine's settings or an earlier test left behind.
    void SetUp() override { setUserLocale("en_US"); }
    // One test below leaves German set; without this step, tests of other fixtures in the same
    // process would go on reading German names.
    void TearDown() override { setUserLocale("en_US"); }

    // Returns void because ASSERT_TRUE leaves the function with a bare return when it fails.
    static void setUserLocale(const char *name)
    {
        // ICU calls do nothing when they are handed a status that already holds a failure, so it
        // must start at U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
        // U_SUCCESS also accepts ICU's warnings, which are negative; values above zero are the
        // failures.
        ASSERT_TRUE(U_SUCCESS(status));
    }
};

// Takes malformed text as well: tests below build codes from "" and "../../etc" and leave it to
// the called function to cope with them.
LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromUtf8(text));
}

// Dereferences the optional unchecked, so the pair must be two ASCII letters; for anything
// flagEmoji() refuses there would be no value to read.
QString regional(const char *pair)
{
    return *LocaleCode::flagEmoji(QString::fromLatin1(pair));
}

// The length counts code points, not UTF-16 units: one globe is stored as a surrogate pair, so the
// resulting QString has size 2.
const QString americasGlobe = QString::fromUcs4(U"\U0001F30E", 1);
const QString meridiansGlobe = QString::fromUcs4(U"\U0001F310", 1);

} // namespace

TEST_F(LocaleCodeTest, TablesHaveTheirSizesAndMembers)
{
    // The list and the set of one store must have the same size: a code entered twice counts twice
    // in a list but once in a set.
    EXPECT_EQ(LocaleCode::appStoreLocales().size(), 39);
    EXPECT_EQ(LocaleCode::playLocales().size(), 79);
    EXPECT_EQ(LocaleCode::popularLocales().size(), 16);
    EXPECT_EQ(LocaleCode::appStoreLocaleSet().size(), 39);
    EXPECT_EQ(LocaleCode::playLocaleSet().size(), 79);
    EXPECT_EQ(LocaleCode::languageFlags().size(), 44);
    EXPECT_EQ(LocaleCode::defaultRegions().size(), 36);
    EXPECT_EQ(LocaleCode::appStoreLocales().first(), code("ar-SA"));
    EXPECT_EQ(LocaleCode::playLocales().last(), code("zu"));
    EXPECT_EQ(LocaleCode::popularLocales().at(6), code("it"));
    EXPECT_TRUE(LocaleCode::appStoreLocaleSet().contains(code("zh-Hant")));
    // Codes compare case-sensitively, so this spelling is a different code and not a member.
    EXPECT_FALSE(LocaleCode::appStoreLocaleSet().contains(code("zh-hant")));
    EXPECT_TRUE(LocaleCode::playLocaleSet().contains(code("es-419")));
    // No region is the default for these four languages. Compare the display names below, where
    // "en-US" and "pt-BR" keep their region while "de-DE" and "ar-SA" lose theirs.
    for (const char *region : {"en", "es", "pt", "zh"})
        EXPECT_FALSE(LocaleCode::defaultRegions().contains(region));
}

TEST_F(LocaleCodeTest, PlayEquivalents)
{
    // The mapping is many-to-one ("ar-SA" and "ar-AE" both give "ar"), so it can't be run
    // backwards. It is also case-sensitive: "he" becomes "iw-IL", but "HE" is unknown and comes
    // back unchanged, as does the empty code.
    const QList<std::pair<const char *, const char *>> cases {
        {"he", "iw-IL"},
        {"es-MX", "es-MX"},
        {"de-DE", "de-DE"},
        {"ar-SA", "ar"},
        {"ar-AE", "ar"},
        {"no", "nb-NO"},
        {"zh-Hans", "zh-CN"},
        {"zh-Hant", "zh-TW"},
        {"en", "en-US"},
        {"pt", "pt-PT"},
        {"da", "da-DK"},
        {"HE", "HE"},
        {"", ""},
    };
    for (const auto &[from, to] : cases)
        EXPECT_EQ(LocaleCode::playEquivalent(code(from)), QString(to)) << from;
    // Equivalents are not always Google Play codes themselves.
    EXPECT_FALSE(LocaleCode::playLocaleSet().contains(code("iw-IL")));
    EXPECT_FALSE(LocaleCode::playLocaleSet().contains(code("es-MX")));
}

TEST_F(LocaleCodeTest, FlagEmojiUpperCasesAndRefusesNonLetters)
{
    // A letter becomes U+1F1E6 plus its distance from 'A': 'G' is 6 further, U+1F1EC, and 'B' is 1
    // further, U+1F1E7.
    const QString gb = QString::fromUcs4(U"\U0001F1EC\U0001F1E7", 2);
    EXPECT_EQ(LocaleCode::flagEmoji(u"GB"), gb);
    EXPECT_EQ(LocaleCode::flagEmoji(u"gb"), gb);
    EXPECT_EQ(LocaleCode::flagEmoji(u"Gb"), gb);
    // Covers a wrong length, a digit or sign in the second place, and a letter outside A to Z; "É"
    // is refused on two counts, being one unit long and not ASCII.
    for (const char16_t *bad : {u"", u"G1", u"12", u"G-", u"É"})
        EXPECT_FALSE(LocaleCode::flagEmoji(QStringView(bad))) << QString::fromUtf16(bad).toStdString();
}

TEST_F(LocaleCodeTest, FlagsFromRegionThenTableThenGlobe)
{
    // A two-letter region decides first, then the language or script table, so "zh-HK" shows HK
    // while "zh-Hant" shows TW. Region 419 has no flag and gives the Americas globe whatever the
    // language. Codes that match nothing, the empty and malformed ones included, end at the globe
    // with meridians.
    const QList<std::pair<const char *, QString>> cases {
        {"en-GB", regional("GB")},
        {"de-DE", regional("DE")},
        {"zh-HK", regional("HK")},
        {"pt-BR", regional("BR")},
        {"fil", regional("PH")},
        {"zh-Hans", regional("CN")},
        {"zh-Hant", regional("TW")},
        {"sw", regional("KE")},
        {"es-419", americasGlobe},
        {"en-419", americasGlobe},
        {"eo", meridiansGlobe},
        {"qq", meridiansGlobe},
        {"", meridiansGlobe},
        {"../../etc", meridiansGlobe},
    };
    for (const auto &[text, flag] : cases)
        EXPECT_EQ(LocaleCode::flag(code(text)), flag) << text;
}

TEST_F(LocaleCodeTest, DisplayNamesInEnglish)
{
    // A language's default region is left out ("de-DE" is "German"), others are put in brackets,
    // some shortened as in "USA" and "UAE". "en_AU" shows that an underscore is read like a
    // hyphen, and "qq-QQ" comes back as "qq_QQ" because ICU's canonical identifiers use
    // underscores.
    const QList<std::pair<const char *, const char *>> cases {
        {"es-419", "Spanish"},
        {"zh-HK", "Chinese (Hong Kong)"},
        {"en-US", "English (USA)"},
        {"en-GB", "English (UK)"},
        {"ar-AE", "Arabic (UAE)"},
        {"nb-NO", "Norwegian Bokmål"},
        {"de-DE", "German"},
        {"ar-SA", "Arabic"},
        {"fr-CA", "French (Canada)"},
        {"pt-BR", "Portuguese (Brazil)"},
        {"zh-Hans", "Chinese (Simplified)"},
        {"zh-Hant", "Chinese (Traditional)"},
        {"fil", "Filipino"},
        {"ja", "Japanese"},
        {"en_AU", "English (Australia)"},
        // Nothing to name: the canonical identifier.
        {"qq", "qq"},
        {"qq-QQ", "qq_QQ"},
    };
    for (const auto &[text, name] : cases)
        EXPECT_EQ(LocaleCode::displayName(code(text)), QString::fromUtf8(name)) << text;
    EXPECT_EQ(LocaleCode::flag(code("qq")), meridiansGlobe);
}

TEST_F(LocaleCodeTest, DisplayNamesFollowTheUserLanguage)
{
    setUserLocale("de_DE");
    EXPECT_EQ(LocaleCode::displayName(code("de-DE")), QString("Deutsch"));
    EXPECT_EQ(LocaleCode::displayName(code("en-US")), QString("Englisch (USA)"));
    EXPECT_EQ(LocaleCode::displayName(code("fr-CA")), QString("Französisch (Kanada)"));
    // This name does not follow the user's language: it stays English while the three above turn
    // German.
    EXPECT_EQ(LocaleCode::displayName(code("zh-Hans")), QString("Chinese (Simplified)"));
}

TEST_F(LocaleCodeTest, AllLocalesMergesBothStoresAndSortsByName)
{
    const QList<LocaleCode> &all = LocaleCode::allLocales();
    // The App Store's 39 codes and the 41 listed below add up to 80, far fewer than 39 + 79 = 118,
    // because a locale offered by both stores appears once.
    EXPECT_EQ(all.size(), 80);
    EXPECT_EQ(QSet<LocaleCode>(all.cbegin(), all.cend()).size(), 80);

    // Taking the App Store codes out leaves what Google Play alone adds. remove() returns true
    // just once for a code, so a missing App Store code fails here.
    QSet<LocaleCode> added(all.cbegin(), all.cend());
    for (const LocaleCode &appStore : LocaleCode::appStoreLocales())
        EXPECT_TRUE(added.remove(appStore)) << appStore.rawValue.toStdString();
    QSet<LocaleCode> expected;
    for (const char *text : {"af", "am", "az-AZ", "be", "bg", "bn-BD", "en-IN", "en-SG", "en-ZA", "es-419", "es-US",
             "et", "eu-ES", "fa", "fil", "gl-ES", "hy-AM", "is-IS", "ka-GE", "kk", "km-KH", "kn-IN", "ky-KG", "lo-LA",
             "lt", "lv", "mk-MK", "ml-IN", "mn-MN", "mr-IN", "my-MM", "ne-NP", "si-LK", "sl", "sr", "sw", "ta-IN",
             "te-IN", "ur", "zh-HK", "zu"})
        expected.insert(code(text));
    EXPECT_EQ(added, expected);

    // Sorted by English name, not by code: "English (South Africa)" before "English (United States)".
    EXPECT_EQ(all.first(), code("af"));
    EXPECT_EQ(all.last(), code("zu"));
    EXPECT_LT(all.indexOf(code("en-ZA")), all.indexOf(code("en-US")));
    EXPECT_LT(all.indexOf(code("de-DE")), all.indexOf(code("el")));
    // Tells the two orders apart: "Dutch" comes before "English (Australia)" by name, while "nl"
    // comes after "en" by code.
    EXPECT_LT(all.indexOf(code("nl-NL")), all.indexOf(code("en-AU")));
}

TEST_F(LocaleCodeTest, ListIdsKeepRowsApart)
{
    // The same code can be shown in the popular list and in the full list; the prefix gives the
    // two rows different ids.
    EXPECT_EQ(code("en-US").allListID(), QString("all-en-US"));
    EXPECT_EQ(code("en-US").popularListID(), QString("popular-en-US"));
    EXPECT_EQ(code("en-US").id(), QString("en-US"));
}

TEST_F(LocaleCodeTest, LocalizedTextFallsBackOnlyWhenMissing)
{
    // "fr-FR" is present with an empty text and "de-DE" is absent, the two cases the lookup must
    // tell apart. The arguments are the map, the wanted code and the fallback code.
    const LocaleTexts texts {{code("en-US"), "Hello"}, {code("fr-FR"), ""}};
    EXPECT_EQ(localizedText({}, code("en-US"), code("en-US")), QString());
    EXPECT_EQ(localizedText(texts, code("de-DE"), code("en-US")), QString("Hello"));
    // The empty text wins over the fallback "Hello", since the key exists.
    EXPECT_EQ(localizedText(texts, code("fr-FR"), code("en-US")), QString());
    EXPECT_EQ(localizedText(texts, code("de-DE"), code("it")), QString());
    // Keys match by exact case, so "en-us" doesn't find "en-US", and the fallback "it" has no text
    // either.
    EXPECT_EQ(localizedText(texts, code("en-us"), code("it")), QString());
}

TEST_F(LocaleCodeTest, PathComponentAllowsOnlyCodeShapedText)
{
    EXPECT_EQ(code("en-US").pathComponent(), QString("en-US"));
    EXPECT_EQ(code("es-419").pathComponent(), QString("es-419"));
    // "fr\n" catches a pattern whose end anchor also matches before a final line break. "en_US" is
    // refused here although displayName() reads underscores.
    for (const char *bad : {"", "..", ".hidden", "../en", "en/US", "en US", "en_US", "fr\n"})
        EXPECT_FALSE(code(bad).pathComponent()) << bad;
}

TEST_F(LocaleCodeTest, MapsKeyedByCodeAreAlternatingArrays)
{
    // Codes differing only in case are separate keys.
    const LocaleTexts texts {{code("en-US"), "Hi"}, {code("en-us"), "hi"}, {code("fr"), ""}};
    const QJsonValue json = toJson(texts);
    ASSERT_TRUE(json.isArray());
    // Three entries give six elements, a code followed by its text each time.
    EXPECT_EQ(json.toArray().size(), 6);
    EXPECT_EQ(fromJson<LocaleTexts>(json), texts);
    EXPECT_EQ(toJson(LocaleTexts {}), QJsonValue(QJsonArray {}));
    EXPECT_EQ(toJson(code("zh-Hans")), QJsonValue("zh-Hans"));

    // Generic over the value type.
    const LocaleMap<QList<QString>> lists {{code("de-DE"), {"a", "b"}}};
    EXPECT_EQ(QJsonDocument(toJson(lists).toArray()).toJson(QJsonDocument::Compact), R"(["de-DE",["a","b"]])");
    EXPECT_EQ(fromJson<LocaleMap<QList<QString>>>(toJson(lists)), lists);

    // A repeated code keeps its last value.
    EXPECT_EQ(fromJson<LocaleTexts>(QJsonDocument::fromJson(R"(["en","a","en","b"])").array()),
        (LocaleTexts {{code("en"), "b"}}));

    // In turn: a code without a value, an odd count after a good pair, a key that is no string, a
    // value of the wrong type, an object, and a bare string.
    for (const char *bad :
        {R"(["en"])", R"(["en","a","fr"])", R"([1,"a"])", R"(["en",2])", R"({"en":"a"})", R"("en")"}) {
        // QJsonDocument parses just arrays and objects at the top level, so the bare string needs
        // the surrounding brackets; at(0) takes the value out again.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + bad + "]");
        EXPECT_THROW(fromJson<LocaleTexts>(doc.array().at(0)), JsonDecodeError) << bad;
    }
}
