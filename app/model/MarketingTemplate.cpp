/*
 * Defines the four built-in poster templates as function-local statics, each built on the first
 * call of its accessor and returned by reference after that. builtIns gathers copies of them into
 * one list, and builtIn searches that list by id, which is how a stored id becomes a template
 * again.
 */
#include "app/model/MarketingTemplate.h"

#include <QHashFunctions>

const MarketingTemplate &MarketingTemplate::acclaim()
{
    // The values are matched to the struct's fields by position. The three flags are logo lockup,
    // award and stats; swapping two of those fields in the struct would still compile and quietly
    // change each template.
    static const MarketingTemplate value {
        QUuid(QStringLiteral("5E11E7A0-1000-4000-A000-000000000001")),
        QStringLiteral("Acclaim"),
        QStringLiteral("Awards, a rating and the numbers that back it up."),
        QStringLiteral("laurel.leading"),
        true,
        true,
        true,
        1.0,
        QStringLiteral("Lead with the category claim, the way a review would put it. The headline is short and "
                       "declarative. The award line names the year and the category. The stats are the three "
                       "numbers that make the claim credible."),
    };
    return value;
}

const MarketingTemplate &MarketingTemplate::statement()
{
    // Has the same flags as launch(), with neither award nor stats; the headline scale, 1.35 here
    // against 1.15 there, sets the two layouts apart.
    static const MarketingTemplate value {
        QUuid(QStringLiteral("5E11E7A0-1000-4000-A000-000000000002")),
        QStringLiteral("Statement"),
        QStringLiteral("One big promise and nothing to distract from it."),
        QStringLiteral("textformat.size.larger"),
        true,
        false,
        false,
        1.35,
        QStringLiteral("One sentence, six words at most, saying what the person gets rather than what the app "
                       "does. No feature names. It should still make sense read aloud with nothing around it."),
    };
    return value;
}

const MarketingTemplate &MarketingTemplate::proof()
{
    // Shows stats without an award, and is the one template whose headline is scaled below 1.0.
    static const MarketingTemplate value {
        QUuid(QStringLiteral("5E11E7A0-1000-4000-A000-000000000003")),
        QStringLiteral("Proof"),
        QStringLiteral("The numbers first, for when scale is the selling point."),
        QStringLiteral("chart.bar.fill"),
        true,
        false,
        true,
        0.85,
        QStringLiteral("The numbers carry this one, so the headline is a short frame around them rather than a "
                       "claim of its own. Pick stats that mean something to a person deciding, not vanity counts."),
    };
    return value;
}

const MarketingTemplate &MarketingTemplate::launch()
{
    static const MarketingTemplate value {
        QUuid(QStringLiteral("5E11E7A0-1000-4000-A000-000000000004")),
        QStringLiteral("Launch"),
        QStringLiteral("Name and promise, large. The closing screen."),
        QStringLiteral("arrow.down.app.fill"),
        true,
        false,
        false,
        1.15,
        QStringLiteral("This is the last screen someone sees before deciding, so the headline removes the last "
                       "objection rather than repeating the pitch."),
    };
    return value;
}

const QList<MarketingTemplate> &MarketingTemplate::builtIns()
{
    // The list holds copies, so an element equals what its accessor returns but has another
    // address; compare templates by value or id, not by pointer.
    static const QList<MarketingTemplate> list {acclaim(), statement(), proof(), launch()};
    return list;
}

std::optional<MarketingTemplate> MarketingTemplate::builtIn(const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    for (const MarketingTemplate &candidate : builtIns()) {
        // The four ids differ, so the first match is the sole one.
        if (candidate.id == *id)
            return candidate;
    }
    return std::nullopt;
}

size_t qHash(const MarketingTemplate &value, size_t seed) noexcept
{
    // Takes in the same nine fields the defaulted operator== compares, so equal templates hash
    // alike. A field left out of the comparison must stay out of here too.
    return qHashMulti(seed, value.id, value.name, value.blurb, value.sfSymbol, value.showsLogoLockup, value.showsAward,
        value.showsStats, value.headlineScale, value.copyDirective);
}
