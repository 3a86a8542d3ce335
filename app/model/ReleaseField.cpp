#include "app/model/ReleaseField.h"

QString rawValue(ReleaseField field)
{
    switch (field) {
    case ReleaseField::whatsNew:
        return QStringLiteral("whatsNew");
    case ReleaseField::promoText:
        return QStringLiteral("promoText");
    }
    return {};
}

template <> std::optional<ReleaseField> fromRaw<ReleaseField>(QStringView text)
{
    if (text == u"whatsNew")
        return ReleaseField::whatsNew;
    if (text == u"promoText")
        return ReleaseField::promoText;
    return std::nullopt;
}

template <> const QList<ReleaseField> &allCases<ReleaseField>()
{
    static const QList<ReleaseField> cases {ReleaseField::whatsNew, ReleaseField::promoText};
    return cases;
}
