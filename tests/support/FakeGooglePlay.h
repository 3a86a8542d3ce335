#pragma once

#include "tests/support/FakeServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <mutex>

namespace testsupport {

// A loopback stand-in for Google's Play peers on one FakeServer: the OAuth token endpoint
// ("/token"), the Play Developer Reporting app search and the Android Publisher edits workflow
// (edits, listings, images with upload, list and delete, tracks, bundles and APKs, commit).
// Each edit works on a copy of the app's live state; a commit makes it live. Requests without
// the issued bearer token get 401. Tests script failures with `server().enqueue(...)`, which is
// answered before the stateful routes.
class FakeGooglePlay
{
public:
    struct Image
    {
        QString id;
        QString sha256;
        QString url;
        QByteArray bytes;
    };

    FakeGooglePlay();
    ~FakeGooglePlay();
    FakeGooglePlay(const FakeGooglePlay &) = delete;
    FakeGooglePlay &operator=(const FakeGooglePlay &) = delete;

    FakeServer &server() { return m_server; }
    QUrl baseUrl() const { return m_server.baseUrl(); }
    QUrl tokenUrl() const;

    // The access token the token endpoint issues; an empty text makes it answer without one.
    void setAccessToken(const QString &token);
    QString accessToken() const;
    // Decoded header and claims of every assertion posted to the token endpoint, in order.
    QList<QJsonObject> assertionHeaders() const;
    QList<QJsonObject> assertionClaims() const;
    QList<QString> assertions() const;

    // Apps that the service account can see and edit.
    void addApp(const QString &package, const QString &displayName = {});
    void setListing(const QString &package, const QString &language, const QJsonObject &listing);
    // Replaces the live images of a type; returns their ids.
    QStringList setImages(
        const QString &package, const QString &language, const QString &imageType, const QList<QByteArray> &images);
    void setTrack(const QString &package, const QString &track, const QJsonObject &trackObject);
    void setBundles(const QString &package, const QList<qint64> &versionCodes);
    void setApks(const QString &package, const QList<qint64> &versionCodes);

    // The next image upload is stored, but its answer is replaced by this one (a lost answer).
    void loseNextUploadAnswer(const FakeResponse &answer);

    // Live (committed) state.
    QJsonObject listing(const QString &package, const QString &language) const;
    QList<Image> images(const QString &package, const QString &language, const QString &imageType) const;
    QJsonObject track(const QString &package, const QString &track) const;
    int commitCount(const QString &package) const;
    // Edits opened and neither committed nor deleted.
    QStringList openEdits(const QString &package) const;

    static QString sha256Hex(const QByteArray &bytes);

private:
    struct AppState;
    struct State;

    FakeServer m_server;
    std::shared_ptr<State> m_state;
};

} // namespace testsupport
