#pragma once

#include "app/model/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

// The user-facing record of one profile workspace. Equal when all four fields are equal.
struct Profile
{
    QUuid id; // equal to the id of its ProfileSpace
    QString name;
    std::optional<QByteArray> imageData; // JPEG, at most 256 px on the longer side
    QDateTime createdAt;

    // Avatar text: the upper-cased first characters of the first two words, "?" when none.
    QString initials() const;

    // The default profile: the default id, "Personal", no picture, the distant past.
    static const Profile &personal();

    friend bool operator==(const Profile &, const Profile &) = default;
};

// {"id": upper-case canonical text, "name", "imageData": Base64 (only when present),
//  "createdAt": seconds since 2001-01-01 00:00:00 UTC}. "id", "name" and "createdAt" are required.
QJsonValue toJson(const Profile &profile);
void fromJson(const QJsonValue &json, Profile &out);
