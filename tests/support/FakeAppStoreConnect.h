#pragma once

#include "tests/support/FakeServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <mutex>
#include <optional>

namespace testsupport {

// A loopback App Store Connect that speaks the JSON:API documents of the publish client: apps
// with paging, versions, version and app-info localizations, screenshot and preview sets,
// reservations with upload operations (parts sent to the fake's own /upload/ path), commits with
// the MD5 checksum, delivery and image states, the asset library and its placements; and the
// signing resources: certificates (issued for a real PKCS#10 request, signed by the fake's own
// test CA key), bundle IDs and provisioning profiles. Every API request must carry a bearer
// token signed ES256 by the fake's own key (`privateKeyPEM`) with the fake's key and issuer IDs,
// living 1200 or 600 seconds (only 600 on the signing resources); parts are accepted without one.
// Tests seed resources, script answers (`server().enqueue`, or a later `server().on` that may
// fall back to `respond`) and read back what the fake received.
class FakeAppStoreConnect
{
public:
    FakeAppStoreConnect();
    ~FakeAppStoreConnect();
    FakeAppStoreConnect(const FakeAppStoreConnect &) = delete;
    FakeAppStoreConnect &operator=(const FakeAppStoreConnect &) = delete;

    FakeServer &server() { return m_server; }
    QUrl baseUrl() const { return m_server.baseUrl(); }

    // The key the fake accepts tokens of.
    static QString keyID() { return QStringLiteral("FAKEKEY123"); }
    static QString issuerID() { return QStringLiteral("69a6de7e-0000-4000-8000-000000000001"); }
    QString privateKeyPEM() const { return m_privatePem; }
    QByteArray publicKeyPEM() const { return m_publicPem; }

    // The default answer of the fake for a request (used by the routes; tests that override a
    // route may fall back to it).
    FakeResponse respond(const RecordedRequest &request);

    // --- Seeding (each returns the new resource's identifier) ---
    QString addApp(const QString &bundleID, const std::optional<QString> &name = QStringLiteral("Fake App"));
    QString addVersion(const QString &appID, const QString &platform, const QString &state,
        const QString &createdDate = QStringLiteral("2025-01-01T00:00:00Z"));
    QString addVersionLocalization(const QString &versionID, const QString &locale);
    QString addAppInfo(const QString &appID, const QString &state);
    QString addAppInfoLocalization(const QString &appInfoID, const QString &locale);
    // Only these locales may get a new app-info localization (others are refused the way Apple
    // refuses a language that is not enabled); unset means any.
    void setEnabledLocales(const QString &appInfoID, const QStringList &locales);
    QString addScreenshotSet(const QString &localizationID, const QString &displayType);
    QString addScreenshot(const QString &setID, const std::optional<QString> &checksum = std::nullopt, int width = 1290,
        int height = 2796);
    QString addPreviewSet(const QString &localizationID, const QString &previewType);
    QString addPreview(const QString &setID);
    QString addAssetLibrary(const QString &appID);
    QString addPlacement(const QString &localizationID, const QString &placementType, const QString &imageID);
    // Sets (or replaces) attributes of a seeded resource, for answers the seeding calls don't fill.
    void setAttributes(const QString &id, const QJsonObject &attributes);
    // Display types Apple refuses on the app's versions ("display type not allowed").
    void refuseDisplayType(const QString &displayType);
    // Signing resources. `attributes` of a certificate are answered as given (add "serialNumber",
    // "name", "expirationDate" as the test needs); "certificateType" is set from the argument.
    QString addCertificate(const QString &certificateType, const QJsonObject &attributes);
    QString addBundleID(const QString &identifier, const QString &name = QStringLiteral("Fake App"));
    QString addProfile(const QString &profileType, const QString &bundleResourceID, const QStringList &certificateIDs,
        const QString &name, const QString &state = QStringLiteral("ACTIVE"));

    // --- Behaviour ---
    // Bytes per upload operation (the last part takes the rest).
    void setPartSize(qint64 bytes);
    // Delivery states a new preview answers, one per read, the last repeating.
    void setPreviewStates(const QList<QJsonObject> &states);
    // States a new library image answers, one per read, the last repeating ("" = no state).
    void setImageStates(const QStringList &states);
    // Keep each part's bytes (for small tests); off, only sizes and MD5 are kept.
    void setKeepPartBodies(bool keep);
    // Record requests (off for long benchmarks so memory stays flat).
    void setRecordRequests(bool record);
    // Replaces the next link of app pages (to test foreign links).
    void setAppsNextLinkOverride(const QString &url);

    // --- Reading back ---
    struct Upload
    {
        QString type;
        QString id;
        QString parentID;
        QString fileName;
        qint64 fileSize = 0;
        qint64 received = 0;
        int parts = 0;
        bool authorizationOnParts = false;
        QString receivedMD5;
        QByteArray bytes; // when part bodies are kept
        bool committed = false;
        std::optional<QString> committedChecksum;
        QJsonObject reservedAttributes;
    };
    QList<Upload> uploads() const;
    std::optional<Upload> upload(const QString &id) const;
    // The screenshots of a set in the set's order.
    QStringList screenshotIDs(const QString &setID) const;
    QStringList previewIDs(const QString &setID) const;
    QStringList screenshotSetIDs(const QString &localizationID) const;
    QJsonObject attributes(const QString &id) const;
    QStringList children(const QString &type, const QString &parentID) const;
    // Placement identifiers of a localization with their type and image.
    struct Placement
    {
        QString id;
        QString type;
        QString imageID;
    };
    QList<Placement> placements(const QString &localizationID) const;
    // Certificates the fake issued for a certificate request, in order.
    struct IssuedCertificate
    {
        QString id;
        QString certificateType;
        QString serialNumber;
        QByteArray der;
        QString requestPEM;
    };
    QList<IssuedCertificate> issuedCertificates() const;
    // Identifiers of certificates deleted (revoked), in order.
    QStringList revokedCertificates() const;
    // Identifiers of the resources of a type that has no parent (certificates, bundleIds,
    // profiles), in insertion order.
    QStringList resourceIDs(const QString &type) const;
    // Distinct bearer tokens seen on API requests, in order of first use.
    QStringList tokens() const;
    int apiRequestCount() const;
    int partRequestCount() const;

private:
    struct Resource
    {
        QString type;
        QString id;
        QString parentID;
        QJsonObject attributes;
        QHash<QString, QString> related; // relationship name -> id
    };
    struct Impl;

    FakeResponse dispatch(const RecordedRequest &request);
    FakeResponse dispatchSigning(const RecordedRequest &request, const QJsonObject &body);
    QString newID(const QString &type);
    QString insert(Resource resource);

    QString m_privatePem;
    QByteArray m_publicPem;
    std::unique_ptr<Impl> d;
    // Last, so it stops answering before the keys and records its handler reads are gone.
    FakeServer m_server;
};

} // namespace testsupport
