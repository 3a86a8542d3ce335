/*
 * Pins the four built-in marketing templates field by field, then their lookup by id and their
 * equality and hash. The ids are constants, so a stored id can be turned back into its template by
 * builtIn(), and changing one would break that link. The last test covers the raw texts of
 * Orientation and their JSON form.
 */
#include "app/model/MarketingTemplate.h"

#include "app/model/Orientation.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(MarketingTemplate, BuiltInsAreTheFourInOrderWithTheirConstantIds)
{
    struct Row
    {
        const MarketingTemplate &tmpl;
        QString id, name, symbol;
        bool lockup, award, stats;
        double scale;
    };
    // In list order, so the row index is also the index into builtIns(). Acclaim alone shows an
    // award; the headline scale runs from 0.85 for Proof to 1.35 for Statement.
    const Row rows[] = {
        {MarketingTemplate::acclaim(), "5E11E7A0-1000-4000-A000-000000000001", "Acclaim", "laurel.leading", true, true,
            true, 1.0},
        {MarketingTemplate::statement(), "5E11E7A0-1000-4000-A000-000000000002", "Statement", "textformat.size.larger",
            true, false, false, 1.35},
        {MarketingTemplate::proof(), "5E11E7A0-1000-4000-A000-000000000003", "Proof", "chart.bar.fill", true, false,
            true, 0.85},
        {MarketingTemplate::launch(), "5E11E7A0-1000-4000-A000-000000000004", "Launch", "arrow.down.app.fill", true,
            false, false, 1.15},
    };
    const QList<MarketingTemplate> &all = MarketingTemplate::builtIns();
    // Has to stop the test on a mismatch, because the loop indexes entries 0 to 3 and would read
    // past the end of a shorter list.
    ASSERT_EQ(all.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Row &r = rows[i];
        // Adds the template's name to a failure message, which would otherwise show the same
        // source line for all four rows.
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(all[i], r.tmpl);
        EXPECT_EQ(r.tmpl.id, QUuid(r.id));
        EXPECT_EQ(r.tmpl.name, r.name);
        EXPECT_EQ(r.tmpl.sfSymbol, r.symbol);
        EXPECT_EQ(r.tmpl.showsLogoLockup, r.lockup);
        EXPECT_EQ(r.tmpl.showsAward, r.award);
        EXPECT_EQ(r.tmpl.showsStats, r.stats);
        EXPECT_DOUBLE_EQ(r.tmpl.headlineScale, r.scale);
        // The long texts are checked just for being there; below, one blurb is pinned in full and
        // one directive by its beginning.
        EXPECT_FALSE(r.tmpl.blurb.isEmpty());
        EXPECT_FALSE(r.tmpl.copyDirective.isEmpty());
    }
    EXPECT_EQ(MarketingTemplate::launch().blurb, QString("Name and promise, large. The closing screen."));
    EXPECT_TRUE(MarketingTemplate::statement().copyDirective.startsWith("One sentence, six words at most,"));
}

TEST(MarketingTemplate, BuiltInLookupMatchesOnlyTheFourIds)
{
    EXPECT_EQ(MarketingTemplate::builtIn(QUuid("5E11E7A0-1000-4000-A000-000000000003")), MarketingTemplate::proof());
    // Lower-case text is the same 128-bit value.
    EXPECT_EQ(MarketingTemplate::builtIn(QUuid("5e11e7a0-1000-4000-a000-000000000001")), MarketingTemplate::acclaim());
    EXPECT_FALSE(MarketingTemplate::builtIn(std::nullopt));
    EXPECT_FALSE(MarketingTemplate::builtIn(QUuid()));
    EXPECT_FALSE(MarketingTemplate::builtIn(QUuid::createUuid()));
    // One past the last built-in id: sharing all digits but the last is not enough for a match.
    EXPECT_FALSE(MarketingTemplate::builtIn(QUuid("5E11E7A0-1000-4000-A000-000000000005")));
}

TEST(MarketingTemplate, EqualityAndHashCoverEveryField)
{
    MarketingTemplate copy = MarketingTemplate::proof();
    EXPECT_EQ(copy, MarketingTemplate::proof());
    EXPECT_EQ(qHash(copy), qHash(MarketingTemplate::proof()));
    // A single changed field, 0.85 to 0.9, must make the copy unequal.
    copy.headlineScale = 0.9;
    EXPECT_NE(copy, MarketingTemplate::proof());

    QSet<MarketingTemplate> set(MarketingTemplate::builtIns().cbegin(), MarketingTemplate::builtIns().cend());
    // All four survive in the set, so no two built-ins are equal.
    EXPECT_EQ(set.size(), 4);
}

TEST(Orientation, RawTextsAreExactAndCaseSensitive)
{
    EXPECT_EQ(allCases<Orientation>(), (QList<Orientation> {Orientation::portrait, Orientation::landscape}));
    EXPECT_EQ(rawValue(Orientation::portrait), QString("portrait"));
    EXPECT_EQ(fromRaw<Orientation>(u"landscape"), Orientation::landscape);
    // Neither case nor surrounding space is forgiven: " portrait" is as unknown as "PORTRAIT".
    for (const char16_t *bad : {u"Landscape", u"PORTRAIT", u"", u" portrait"})
        EXPECT_FALSE(fromRaw<Orientation>(QStringView(bad))) << QString::fromUtf16(bad).toStdString();

    for (Orientation o : allCases<Orientation>())
        EXPECT_EQ(fromJson<Orientation>(toJson(o)), o);
    EXPECT_EQ(toJson(Orientation::landscape), QJsonValue("landscape"));
    // Unknown text throws when it comes from JSON, whereas fromRaw() answers it with an empty
    // optional. A value that is no string throws the same error.
    EXPECT_THROW(fromJson<Orientation>(QJsonValue("Landscape")), JsonDecodeError);
    EXPECT_THROW(fromJson<Orientation>(QJsonValue(1)), JsonDecodeError);
}
