#include "Entitlements.h"

#include <QStringList>

namespace vandrel {

QVariant entitlementValue(const char *)
{
    return {};
}

bool entitlementIsTrue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return false;
    }
}

static std::optional<QStringList> stringList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        out << item.toString();
    }
    return out;
}

bool isCloudKitContainerEntitled(
    const QString &container, const QVariant &containerIdentifiers, const QVariant &services)
{
    const auto containers = stringList(containerIdentifiers);
    if (!containers || !containers->contains(container, Qt::CaseSensitive))
        return false;
    std::optional<QStringList> serviceList;
    if (services.typeId() == QMetaType::QString)
        serviceList = QStringList {services.toString()};
    else
        serviceList = stringList(services);
    if (!serviceList)
        return false;
    for (const QString &service : *serviceList) {
        if (service == QLatin1String("CloudKit") || service == QLatin1String("CloudKit-Anonymous")
            || service == QLatin1String("*"))
            return true;
    }
    return false;
}

} // namespace vandrel
