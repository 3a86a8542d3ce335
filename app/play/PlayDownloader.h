#pragma once

#include "app/core/BrevanoError.h"
#include "app/model/LocaleCode.h"
#include "app/model/TargetPlatform.h"
#include "app/play/PlayContext.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Reads what a package shows on Google Play, for the store import: listing texts per language,
// phone and ten-inch screenshot addresses, feature graphics, the icon and the production release
// notes, through a read-only edit that is deleted again. Nothing is downloaded or committed.
namespace PlayDownloader {

struct AssetRef
{
    TargetPlatform platform = TargetPlatform::android;
    LocaleCode locale;
    // The name the importer stores the downloaded image under.
    QString fileName;
    // The full-size image.
    QUrl remoteURL;

    friend bool operator==(const AssetRef &, const AssetRef &) = default;
};

struct FeatureGraphicRef
{
    LocaleCode locale;
    QUrl remoteURL;

    friend bool operator==(const FeatureGraphicRef &, const FeatureGraphicRef &) = default;
};

struct FetchedListing
{
    QSet<LocaleCode> locales;
    // A key is present only where that language's listing has a non-empty text.
    LocaleTexts title;
    LocaleTexts shortDescription;
    LocaleTexts fullDescription;
    LocaleTexts video;
    // The production track's release notes by language.
    LocaleTexts whatsNew;
    QList<AssetRef> screenshots;
    QList<FeatureGraphicRef> featureGraphics;
    std::optional<QUrl> iconURL;
};

class FetchError : public BrevanoError
{
public:
    enum class Kind { invalidServiceAccount, oauthFailed, httpError, bodyShape };

    static FetchError invalidServiceAccount(const QString &detail);
    static FetchError oauthFailed(const QString &detail);
    static FetchError httpError(int status, const QString &body);
    static FetchError bodyShape(const QString &detail);

    Kind kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }
    // The detail text, or for httpError the whole body.
    const QString &text() const noexcept { return m_text; }
    QString errorDescription() const { return userMessage(); }

private:
    FetchError(Kind kind, QString description, QString text, int status = 0);
    Kind m_kind;
    QString m_text;
    int m_status;
};

using ProgressCallback = std::function<QCoro::Task<void>(const QString &)>;

// Google Play language code → project locale code (the App Store codes' Play equivalents, and
// "iw" for Hebrew).
const QHash<QString, QString> &playLanguageMap();
LocaleCode localeForPlayLanguage(const QString &language);

// Throws FetchError, StoreAccessGap (purpose importing) for a refused app, PlayRequestError for
// a package name that is not one; transport and JSON errors pass through.
QCoro::Task<FetchedListing> fetch(
    QByteArray serviceAccountJSON, QString packageName, ProgressCallback progress, PlayContext context);

} // namespace PlayDownloader
