/*
 * Builds the default profile, derives avatar initials and converts profiles to and from JSON. Both
 * date conversions measure from the same reference date, with milliseconds in memory and
 * fractional seconds in the JSON. Reading checks the fields one after another and throws
 * JsonDecodeError at the first that does not fit.
 */
#include "app/model/Profile.h"

#include "app/model/ProfileSpace.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <cmath>

namespace {

// Dates in a profile's JSON count seconds from the reference date 2001-01-01 00:00:00 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// The distant past of the profile format: 63114076800 seconds before the reference date
// (1 January of the year 1, counted in the Julian calendar), so a stored default profile keeps
// the exact number it was written with.
constexpr qint64 distantPastSeconds = -63114076800;

// Cuts at a grapheme boundary, so a letter with combining marks or an emoji made of several code
// units stays whole.
QString firstCharacter(const QString &word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : 1);
}

} // namespace

// For "ada  king lovelace" the words are "ada", "king" and "lovelace", and the first two give
// "AK". A name that is empty or all white space gives "?".
QString Profile::initials() const
{
    // Words are split at any white space, line breaks included.
    QStringList words;
    QString word;
    for (const QChar c : name) {
        if (c.isSpace()) {
            // A run of white space ends a word once; leading and repeated spaces add no empty
            // words.
            if (!word.isEmpty())
                words << std::exchange(word, QString());
        } else {
            word += c;
        }
    }
    // The last word has no white space after it to end it in the loop.
    if (!word.isEmpty())
        words << word;
    QString result;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        result += firstCharacter(words[i]).toUpper();
    return result.isEmpty() ? QStringLiteral("?") : result;
}

const Profile &Profile::personal()
{
    // Built on the first call and then kept, so the translated name stays in the language active
    // at that moment.
    static const Profile profile {
        ProfileSpace::defaultID(),
        QCoreApplication::translate("Profile", "Personal"),
        std::nullopt,
        referenceDate().addSecs(distantPastSeconds),
    };
    return profile;
}

QJsonValue toJson(const Profile &profile)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), profile.id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("name"), profile.name);
    if (profile.imageData)
        object.insert(QStringLiteral("imageData"), QString::fromLatin1(profile.imageData->toBase64()));
    // A moment 1.5 seconds after the reference date gives 1500 ms and is written as 1.5; earlier
    // moments give negative numbers.
    const qint64 ms = referenceDate().msecsTo(profile.createdAt);
    object.insert(QStringLiteral("createdAt"), static_cast<double>(ms) / 1000.0);
    return object;
}

void fromJson(const QJsonValue &json, Profile &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a profile object"));
    const QJsonObject object = json.toObject();
    Profile profile;
    QString id;
    JsonCoding::readRequired(object, QStringLiteral("id"), id);
    profile.id = QUuid::fromString(id);
    // Malformed text and the null id are both refused here, unlike in PersistentCoding::uuidFrom,
    // which accepts a written-out null id.
    if (profile.id.isNull())
        throw JsonDecodeError(QStringLiteral("id: not an identifier"));
    JsonCoding::readRequired(object, QStringLiteral("name"), profile.name);
    std::optional<QString> image;
    JsonCoding::readOptional(object, QStringLiteral("imageData"), image);
    if (image) {
        auto decoded = QByteArray::fromBase64Encoding(image->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw JsonDecodeError(QStringLiteral("imageData: not Base64"));
        profile.imageData = *decoded;
    }
    const auto created = object.constFind(QStringLiteral("createdAt"));
    if (created == object.constEnd())
        throw JsonDecodeError(QStringLiteral("missing key \"createdAt\""));
    if (!created->isDouble() || !std::isfinite(created->toDouble()))
        throw JsonDecodeError(QStringLiteral("createdAt: expected a number"));
    // Rounds to the nearest millisecond, because a decimal fraction times 1000 can land just below
    // the whole number and truncation would lose a millisecond.
    profile.createdAt = referenceDate().addMSecs(std::llround(created->toDouble() * 1000.0));
    // Assigned last, so a throw above leaves the caller's profile as it was.
    out = std::move(profile);
}
