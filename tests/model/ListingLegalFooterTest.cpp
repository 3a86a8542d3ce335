/*
 * Checks the block of legal links that is appended to a store description: its labels by language,
 * its text, the recognition of its lines, its removal and its replacement. The functions build on
 * each other, since applying a footer takes off an old one and adds the text for the current
 * links. Recognition therefore has to accept what is generated in other languages too, or footers
 * would pile up.
 */
#include "app/model/ListingLegalFooter.h"

#include "app/model/Listing.h"

#include <gtest/gtest.h>

namespace {

const LocaleCode en("en-US");

ListingLegalFooter::Labels labelsOf(const char *code)
{
    return ListingLegalFooter::labels(LocaleCode(QString::fromUtf8(code)));
}

} // namespace

// Each code is paired with another whose labels it must share. Letter case is ignored in the
// language part, as DE-de shows, but not in the Chinese region: zh-tw falls back to Simplified.
// Unknown and malformed codes get English.
TEST(ListingLegalFooter, LabelsByLanguage)
{
    const QList<std::pair<const char *, const char *>> cases {
        {"zh-TW", "zh-Hant"},
        {"zh-HK", "zh-Hant"},
        {"zh-Hant", "zh-Hant"},
        {"zh-MO", "zh-Hant"},
        {"zh-CN", "zh-Hans"},
        {"zh", "zh-Hans"},
        {"zh-tw", "zh-Hans"},
        {"nb-NO", "no"},
        {"nn", "no"},
        {"pt-BR", "pt"},
        {"DE-de", "de"},
        {"fil", "en"},
        {"", "en"},
        {"-", "en"},
        {"xx-YY", "en"},
    };
    for (const auto &[code, expectedAs] : cases)
        EXPECT_EQ(labelsOf(code), labelsOf(expectedAs)) << code;
    // The pairs above would also pass if all languages had the same labels, so a few literal texts
    // are pinned.
    EXPECT_EQ(labelsOf("zh-Hant").privacy, QString("隱私權政策"));
    EXPECT_EQ(labelsOf("zh-CN").privacy, QString("隐私政策"));
    EXPECT_EQ(labelsOf("nb-NO").support, QString("Brukerstøtte"));
    EXPECT_EQ(labelsOf("pt-BR").website, QString("Site"));
    EXPECT_EQ(labelsOf("fil").terms, QString("Terms of Use"));
}

TEST(ListingLegalFooter, FooterTextFromTrimmedLinksInOrder)
{
    Listing listing;
    EXPECT_EQ(ListingLegalFooter::text(listing, en), QString());

    listing.privacyURL = "https://ex.com/p1234";
    EXPECT_EQ(ListingLegalFooter::text(listing, en), QString("Privacy Policy: https://ex.com/p1234"));
    // 16 characters of label, colon and space plus 20 of link; the description limit is reduced by
    // this length.
    EXPECT_EQ(ListingLegalFooter::text(listing, en).size(), 36);

    // Set in a different order than they appear: the output runs privacy, terms, support, website.
    // Surrounding blanks and line breaks are cut from each link, and no line break follows the
    // last line.
    listing.marketingURL = "  https://ex.com \n";
    listing.supportURL = "https://ex.com/help";
    listing.termsURL = "https://ex.com/terms";
    EXPECT_EQ(ListingLegalFooter::text(listing, LocaleCode("de-DE")),
        QString("Datenschutzerklärung: https://ex.com/p1234\nNutzungsbedingungen: https://ex.com/terms\n"
                "Support: https://ex.com/help\nWebsite: https://ex.com"));
}

TEST(ListingLegalFooter, RecognisesFooterLines)
{
    // A line needs a known label, an ASCII or full-width colon and a link with an http or https
    // scheme. Blanks and letter case do not matter, and synonyms that the generated text does not
    // use, such as EULA, count as well.
    const QList<std::pair<const char *, bool>> cases {
        {"Support: https://ex.com", true},
        {"  CONTACT :  HTTP://ex.com", true},
        {"EULA: http://x", true},
        {"Terms of Service: https://x", true},
        {"サポート：https://ex.com", true},
        {"Datenschutzerklärung: https://x", true},
        {"Support: www.ex.com", false},
        {"Support https://ex.com", false},
        {"Help: https://ex.com", false},
        {"", false},
    };
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(ListingLegalFooter::isFooterLine(QString::fromUtf8(line)), expected) << line;
    // Known labels are held in lower case, although the footer writes this one with a capital.
    EXPECT_TRUE(ListingLegalFooter::knownLabels().contains("politique de confidentialité"));
}

TEST(ListingLegalFooter, StripRemovesOnlyTheTrailingFooter)
{
    // Lines are taken from the end until one is not part of the footer. Blank lines around a
    // removed footer go with it, and a description that is nothing but a footer becomes empty.
    const QList<std::pair<const char *, const char *>> cases {
        {"Great app.\n\nSupport: https://ex.com\n\n\n", "Great app."},
        {"Great app.\nSupport: www.ex.com", "Great app.\nSupport: www.ex.com"},
        {"Great app.\ncontact: https://ex.com", "Great app."},
        {"Great app.\nCoNtAcT: https://ex.com", "Great app."},
        // Footer-looking lines above real text stay.
        {"Privacy: https://a\nMore text\nTerms: https://b", "Privacy: https://a\nMore text"},
        // No footer: trailing blank lines are kept as they were.
        {"Great app.\n\n  \n", "Great app.\n\n  \n"},
        {"Support: https://only", ""},
    };
    for (const auto &[description, expected] : cases)
        EXPECT_EQ(ListingLegalFooter::strip(QString::fromUtf8(description)), QString::fromUtf8(expected))
            << description;
}

TEST(ListingLegalFooter, ApplyReplacesTheFooterAndIsIdempotent)
{
    Listing listing;
    listing.privacyURL = "https://ex.com/privacy";
    listing.supportURL = "https://ex.com/support";
    const QString once = ListingLegalFooter::apply("My app.\n\nSupport: https://old.example", listing, en);
    EXPECT_EQ(once, QString("My app.\n\nPrivacy Policy: https://ex.com/privacy\nSupport: https://ex.com/support"));
    // Applying has to be repeatable, since its own output may be passed in again.
    EXPECT_EQ(ListingLegalFooter::apply(once, listing, en), once);

    // Another language swaps the labels rather than stacking a second footer.
    const QString french = ListingLegalFooter::apply(once, listing, LocaleCode("fr-FR"));
    EXPECT_EQ(french,
        QString("My app.\n\nPolitique de confidentialité: https://ex.com/privacy\nAssistance: https://ex.com/support"));

    // With no links there is no separator either, and an empty description stays empty instead of
    // consisting of a footer alone.
    EXPECT_EQ(ListingLegalFooter::apply("My app.", Listing::empty(), en), QString("My app."));
    EXPECT_EQ(ListingLegalFooter::apply("", listing, en), QString());
}
