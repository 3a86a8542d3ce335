// Locale lookups the language picker and listing screens make per row, and the limit check the
// publish sheet runs over a whole listing.
#include "app/model/Listing.h"
#include "app/model/ListingViolation.h"
#include "app/model/LocaleCode.h"

#include <benchmark/benchmark.h>
#include <unicode/locid.h>

namespace {

// Handing the list on by reference spares the loops below a copy on each pass.
const QList<LocaleCode> &codes()
{
    return LocaleCode::allLocales();
}

// One iteration looks up the whole list, so the time per iteration is that of all the codes
// together. DoNotOptimize keeps each result alive; without it, calls whose results go unused could
// be dropped from the loop.
void playEquivalent(benchmark::State &state)
{
    for (auto _ : state) {
        for (const LocaleCode &code : codes())
            benchmark::DoNotOptimize(LocaleCode::playEquivalent(code));
    }
    // Turns the list time into a rate per lookup: 1,000 iterations over a list of 50 codes would
    // count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * codes().size());
}
BENCHMARK(playEquivalent);

void flag(benchmark::State &state)
{
    for (auto _ : state) {
        for (const LocaleCode &code : codes())
            benchmark::DoNotOptimize(LocaleCode::flag(code));
    }
    state.SetItemsProcessed(state.iterations() * codes().size());
}
BENCHMARK(flag);

void displayName(benchmark::State &state)
{
    for (auto _ : state) {
        for (const LocaleCode &code : codes())
            benchmark::DoNotOptimize(LocaleCode::displayName(code));
    }
    state.SetItemsProcessed(state.iterations() * codes().size());
}
BENCHMARK(displayName);

void allLocalesAfterFirstBuild(benchmark::State &state)
{
    // This call comes before the timed loop, so work done only on first use stays out of the
    // figure.
    benchmark::DoNotOptimize(LocaleCode::allLocales());
    for (auto _ : state)
        benchmark::DoNotOptimize(LocaleCode::allLocales().size());
}
BENCHMARK(allLocalesAfterFirstBuild);

// Every field of 40 languages filled just over its limit, with all four links set.
Listing fullListing()
{
    Listing listing;
    listing.supportURL = QStringLiteral("https://example.com/support");
    listing.marketingURL = QStringLiteral("https://example.com");
    listing.privacyURL = QStringLiteral("https://example.com/privacy");
    listing.termsURL = QStringLiteral("https://example.com/terms");
    LocaleTexts promo;
    // first(40) needs a list of at least 40 codes.
    for (const LocaleCode &code : codes().first(40)) {
        listing.name.insert(code, QString(31, u'n'));
        listing.subtitle.insert(code, QString(31, u's'));
        listing.shortDescription.insert(code, QString(81, u'd'));
        listing.fullDescription.insert(code, QString(4000, u'f'));
        listing.keywords.insert(code, QString(101, u'k'));
        promo.insert(code, QString(171, u'p'));
    }
    listing.promotionalText = promo;
    return listing;
}

void listingViolations(benchmark::State &state)
{
    // Built once outside the loop, so only the check itself is timed.
    const Listing listing = fullListing();
    // The same first 40 codes that fullListing() fills; change both together, or the check meets
    // languages without texts.
    const QSet<LocaleCode> languages(codes().cbegin(), codes().cbegin() + 40);
    const QList<PlatformFamily> families {PlatformFamily::apple, PlatformFamily::google};
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<ListingViolation> violations = listing.violations(families, languages);
        found = violations.size();
        benchmark::DoNotOptimize(found);
    }
    // Holds the count of the last iteration. If it differs between two runs, their times don't
    // compare the same work.
    state.counters["violations"] = double(found);
}
BENCHMARK(listingViolations);

} // namespace

int main(int argc, char **argv)
{
    UErrorCode status = U_ZERO_ERROR;
    // Fixes ICU's default locale before a benchmark runs, so results that depend on it don't vary
    // with the machine's settings. The status starts at zero because ICU calls do nothing when
    // handed a failed one.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
