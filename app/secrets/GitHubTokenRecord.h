#pragma once

#include "app/secrets/RecordRead.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// A GitHub token obtained by device authorisation, kept as a JSON record as the GitHub
// credential's secret. A personal access token is kept as its bare text instead; which form an
// account uses is told by the credential's authorisation mode, not by the bytes.
struct GitHubTokenBlob
{
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> expiresAt;

    // The credential's record, moving a legacy copy across. Secret bytes that are not a record
    // answer "damaged", never none (see SecretRecordCoding::read): an account signed in by
    // device authorisation keeps a record, so anything else there is damaged, not absent.
    static RecordRead<GitHubTokenBlob> read(const QUuid &credentialID);
    // What a damaged record is called on screen.
    static QString noun() { return QStringLiteral("GitHub sign-in"); }
    // Stores the record's JSON as the credential's secret; throws SecretStoreError.
    void save(const QUuid &credentialID) const;
    // Stores the token's UTF-8 bytes unchanged; throws SecretStoreError.
    static void savePlainToken(const QString &token, const QUuid &credentialID);

    friend bool operator==(const GitHubTokenBlob &, const GitHubTokenBlob &) = default;
};

// {"accessToken", "refreshToken"?, "expiresAt"?}: the date as seconds since 2001-01-01 00:00:00 UTC.
QJsonValue toJson(const GitHubTokenBlob &blob);
void fromJson(const QJsonValue &json, GitHubTokenBlob &out);
