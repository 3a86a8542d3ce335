#pragma once

#include <QString>

// The record of the screenshots last sent to each store slot.
namespace PublishedScreens {

// One screenshot as sent: the store's identifier and its checksum (empty when a kept live
// screenshot had none).
struct Shot
{
    QString remoteID;
    QString checksum;

    friend bool operator==(const Shot &, const Shot &) = default;
};

} // namespace PublishedScreens
