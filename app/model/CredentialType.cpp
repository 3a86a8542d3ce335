/*
 * Converts the credential type to and from its raw text and JSON, both directions reading the same
 * table.
 */
#include "app/model/CredentialType.h"

#include "app/model/RawTextTable.h"

namespace {

// The order follows the enum's declaration, so a new case needs its text at the same position and
// the count raised here and in allCases.
constexpr RawTextTable::Texts<3> texts {u"appStoreConnect", u"googlePlay", u"github"};

} // namespace

QString rawValue(CredentialType value)
{
    return RawTextTable::rawValue(texts, value);
}

template <> std::optional<CredentialType> fromRaw<CredentialType>(QStringView text)
{
    return RawTextTable::fromRaw<CredentialType>(texts, text);
}

template <> const QList<CredentialType> &allCases<CredentialType>()
{
    static const QList<CredentialType> cases = RawTextTable::allCases<CredentialType, 3>();
    return cases;
}

QJsonValue toJson(CredentialType value)
{
    return rawValue(value);
}

void fromJson(const QJsonValue &json, CredentialType &out)
{
    RawTextTable::fromJson(texts, json, out, "credentialType");
}
