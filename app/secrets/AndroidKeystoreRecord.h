#pragma once

#include "app/secrets/RecordRead.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// An Android release target's upload keystore with its passwords and alias, kept as one JSON
// record in the credential secret store under the release target's id.
struct ReleaseKeystore
{
    QString jksBase64;
    QString storePassword;
    QString keyPassword;
    QString keyAlias;

    // The file and both passwords are set and the alias is not just spaces and tabs.
    bool isComplete() const;

    // The record of the release target, moving a legacy copy across. A record that does not
    // decode (cut short, or without "keyAlias" as older ones are) answers "damaged", never none.
    static RecordRead<ReleaseKeystore> read(const QUuid &targetID);
    // Stores the record under the release target's id; throws SecretStoreError when the keyring
    // refuses.
    void save(const QUuid &targetID) const;
    // `length` characters of A–Z, a–z, 0–9 from the system's random source; throws when it fails.
    static QString randomPassword(qsizetype length);

    friend bool operator==(const ReleaseKeystore &, const ReleaseKeystore &) = default;
};

// {"jksBase64", "storePassword", "keyPassword", "keyAlias"}: all four required.
QJsonValue toJson(const ReleaseKeystore &keystore);
void fromJson(const QJsonValue &json, ReleaseKeystore &out);
