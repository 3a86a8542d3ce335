#pragma once

#include "app/secrets/AppleProfileKind.h"

#include <QUuid>

// Keyring slots of the Apple signing records. They need no persistent object of their own: the
// workspace's two certificates sit in fixed slots, and a release target's provisioning profiles in
// slots derived from the target's id and the profile kind.
namespace SigningSlots {

// 5E11E7A0-0000-4000-A000-D157C0DE0001: the Apple Distribution certificate.
QUuid distributionCertificate();
// 5E11E7A0-0000-4000-A000-D157C0DE0002: the Mac Installer Distribution certificate.
QUuid macInstallerCertificate();

// The id itself for iOS; for mac and tv, byte 14 XOR 0xA5 and byte 15 XOR 0x4D (mac) or 0x54 (tv),
// bytes counted in the id's canonical order.
QUuid provisioningProfile(const QUuid &target, AppleProfileKind kind);

} // namespace SigningSlots
