/*
 * Converts a release status to and from its stored text and JSON through one table, and separately
 * gives the translated wording for display. The stored texts and the labels are independent, so a
 * label can be reworded without touching saved data.
 */
#include "app/model/ReleaseStatus.h"

#include "app/model/RawTextTable.h"

#include <QCoreApplication>

namespace {

// Listed in the enum's order, since position is the only link: entry 2 is `uploadedToASC`.
constexpr RawTextTable::Texts<6> texts {
    u"draft", u"rendered", u"uploadedToASC", u"uploadedToPlay", u"live", u"released"};

} // namespace

QString rawValue(ReleaseStatus value)
{
    return RawTextTable::rawValue(texts, value);
}

template <> std::optional<ReleaseStatus> fromRaw<ReleaseStatus>(QStringView text)
{
    return RawTextTable::fromRaw<ReleaseStatus>(texts, text);
}

template <> const QList<ReleaseStatus> &allCases<ReleaseStatus>()
{
    static const QList<ReleaseStatus> cases = RawTextTable::allCases<ReleaseStatus, 6>();
    return cases;
}

QJsonValue toJson(ReleaseStatus value)
{
    return rawValue(value);
}

void fromJson(const QJsonValue &json, ReleaseStatus &out)
{
    RawTextTable::fromJson(texts, json, out, "releaseStatus");
}

QString label(ReleaseStatus status)
{
    // Without a default branch, compilers can warn when a new status has no label.
    switch (status) {
    case ReleaseStatus::draft:
        return QCoreApplication::translate("ReleaseStatus", "Draft");
    case ReleaseStatus::rendered:
        return QCoreApplication::translate("ReleaseStatus", "Rendered");
    case ReleaseStatus::uploadedToASC:
        return QCoreApplication::translate("ReleaseStatus", "Uploaded to ASC");
    case ReleaseStatus::uploadedToPlay:
        return QCoreApplication::translate("ReleaseStatus", "Uploaded to Play");
    case ReleaseStatus::live:
        return QCoreApplication::translate("ReleaseStatus", "Live");
    case ReleaseStatus::released:
        return QCoreApplication::translate("ReleaseStatus", "Released");
    }
    // Reached only by a value outside the enum, such as a bad cast.
    return {};
}
