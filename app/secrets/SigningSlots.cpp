/*
 * Maps each signing record to its keyring slot, by fixed ids or by arithmetic on the target's id.
 */
#include "app/secrets/SigningSlots.h"

namespace SigningSlots {

QUuid distributionCertificate()
{
    static const QUuid id(QStringLiteral("5E11E7A0-0000-4000-A000-D157C0DE0001"));
    return id;
}

QUuid macInstallerCertificate()
{
    static const QUuid id(QStringLiteral("5E11E7A0-0000-4000-A000-D157C0DE0002"));
    return id;
}

QUuid provisioningProfile(const QUuid &target, AppleProfileKind kind)
{
    if (kind == AppleProfileKind::ios)
        return target;
    QByteArray bytes = target.toRfc4122();
    // Changing these constants would orphan stored profiles. A last byte 0x10 becomes 0x5D for
    // mac, 0x44 for tv.
    bytes[14] = char(bytes[14] ^ 0xA5);
    bytes[15] = char(bytes[15] ^ (kind == AppleProfileKind::mac ? 0x4D : 0x54));
    return QUuid::fromRfc4122(bytes);
}

} // namespace SigningSlots
