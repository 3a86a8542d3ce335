#pragma once

#include "app/secrets/RecordRead.h"
#include "app/secrets/AppleProfileKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// The workspace's Apple signing certificate (PKCS#12 with its password), kept as a JSON record in
// one of the two fixed slots of SigningSlots.
struct SigningCertificate
{
    QString p12Base64;
    QString p12Password;
    std::optional<QString> fileName;
    QDateTime importedAt;
    std::optional<QString> ascSerialNumber;

    bool isComplete() const { return !p12Base64.isEmpty() && !p12Password.isEmpty(); }

    // The record of the fixed slot, moving a legacy copy across; a record that does not decode
    // answers "damaged", never none (see SecretRecordCoding::read).
    static RecordRead<SigningCertificate> readDistribution();
    static RecordRead<SigningCertificate> readMacInstaller();
    // Stores the record in a slot; throws SecretStoreError.
    void save(const QUuid &slot) const;

    friend bool operator==(const SigningCertificate &, const SigningCertificate &) = default;
};

// A release target's provisioning profile, kept as a JSON record in the slot
// SigningSlots::provisioningProfile(target, kind).
struct IOSProvisioningProfile
{
    QString profileBase64;
    QString profileName;
    std::optional<QString> fileName;

    bool isComplete() const { return !profileBase64.isEmpty() && !profileName.isEmpty(); }

    // Reads exactly the slot given (no kind is applied); as the certificate's read.
    static RecordRead<IOSProvisioningProfile> read(const QUuid &slot);
    // Stores the record in the slot of the target and kind; throws SecretStoreError.
    void save(const QUuid &target, AppleProfileKind kind) const;

    // The "Name" of a signed profile file's embedded property list.
    static std::optional<QString> readProfileName(const QByteArray &file);
    // The application identifier of its entitlements without the account prefix.
    static std::optional<QString> readBundleID(const QByteArray &file);

    friend bool operator==(const IOSProvisioningProfile &, const IOSProvisioningProfile &) = default;
};

// Dates as seconds since 2001-01-01 00:00:00 UTC; optional keys left out when absent.
QJsonValue toJson(const SigningCertificate &certificate);
void fromJson(const QJsonValue &json, SigningCertificate &out);
QJsonValue toJson(const IOSProvisioningProfile &profile);
void fromJson(const QJsonValue &json, IOSProvisioningProfile &out);
