/*
 * Turns a store's free-text rejection into one Google Play violation by searching it in three
 * steps: the phrase "too long", then a field name, then a language code matched to a project
 * locale. Each step that finds nothing ends the search with no result.
 */
#include "app/publish/LengthRejection.h"

#include <QRegularExpression>

namespace LengthRejection {

std::optional<QList<ListingViolation>> tooLongViolations(
    const QString &errorText, const Listing &listing, const QList<LocaleCode> &locales)
{
    const QString lower = errorText.toLower();
    if (!lower.contains(QStringLiteral("too long")))
        return std::nullopt;
    // Order matters, since the first phrase found wins: "short description" also contains
    // "description", so the longer phrases must stand before the bare word.
    static const QList<QPair<QString, Listing::Field>> words {
        {QStringLiteral("short description"), Listing::Field::shortDescription},
        {QStringLiteral("promotional text"), Listing::Field::shortDescription},
        {QStringLiteral("full description"), Listing::Field::fullDescription},
        {QStringLiteral("description"), Listing::Field::fullDescription},
        {QStringLiteral("title"), Listing::Field::name},
        {QStringLiteral("name"), Listing::Field::name},
    };
    std::optional<Listing::Field> field;
    for (const auto &[word, candidate] : words) {
        if (lower.contains(word)) {
            field = candidate;
            break;
        }
    }
    if (!field)
        return std::nullopt;
    static const QRegularExpression language(
        QStringLiteral("language\\s+([A-Za-z0-9_-]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = language.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    const QString code = match.captured(1).toLower();
    std::optional<LocaleCode> locale;
    // Tried from strict to loose over all locales. With en-US and en in the project, "en" picks en
    // by the exact pass even if en-US is listed first; "de" finds de-DE in the second pass.
    const QList<std::function<bool(const QString &)>> passes {
        [&code](const QString &c) { return c == code; },
        [&code](const QString &c) { return c.startsWith(code + QLatin1Char('-')); },
        [&code](const QString &c) { return c.startsWith(code); },
    };
    for (const auto &pass : passes) {
        for (const LocaleCode &candidate : locales) {
            if (pass(candidate.rawValue.toLower())) {
                locale = candidate;
                break;
            }
        }
        if (locale)
            break;
    }
    if (!locale)
        return std::nullopt;
    const LocaleTexts texts = listing.texts(*field, PlatformFamily::google);
    // Measured on the listing's present text, not read from the message.
    const int length = int(texts.value(*locale).size());
    const int limit = effectiveLimit(*field, PlatformFamily::google, *locale, listing).value_or(limits(*field));
    ListingViolation violation;
    violation.family = PlatformFamily::google;
    violation.locale = *locale;
    violation.field = *field;
    violation.charCount = length;
    violation.limit = limit;
    return QList<ListingViolation> {violation};
}

} // namespace LengthRejection
