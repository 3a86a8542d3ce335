#pragma once

#include "app/core/CancelToken.h"
#include "app/model/LiveSet.h"
#include "app/model/LocaleCode.h"
#include "app/model/PublishStore.h"
#include "app/model/ScreenAction.h"
#include "app/model/ScreenChange.h"
#include "app/model/ScreenChangeGroup.h"
#include "app/model/ScreenThumbnail.h"
#include "app/model/TargetPlatform.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// The review of changed screenshots before an only-what-changed publish: per store, platform and
// locale the rendered files against what the store shows now, by checksum, by the thumbnail kept
// in the published-screens record, or by the store's own preview image. The user may leave
// changed screens out, then sends or cancels; the run waits in `decide`. Main thread.
class ScreenReview : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        PublishStore store = PublishStore::asc;
        TargetPlatform platform = TargetPlatform::ios;
        LocaleCode locale;
        QList<QUrl> files; // local screenshots, in screen order
        QList<QPair<QString, LiveSet>> live; // what each store slot holds now
    };

    struct Screen
    {
        int position = 0;
        ScreenChange change = ScreenChange::same;
        bool include = false;
        std::optional<QImage> newImage;
        std::optional<QImage> liveImage;
    };

    struct Shelf
    {
        QString slot;
        QList<ScreenChange> changes;
        QList<LiveScreenshot> live;
    };

    struct Group
    {
        PublishStore store = PublishStore::asc;
        TargetPlatform platform = TargetPlatform::ios;
        LocaleCode locale;
        QList<QUrl> files;
        QList<Screen> screens;
        QList<Shelf> shelves;
        std::optional<QString> problem;

        // "play|android|de-DE"
        QString id() const;
        int changedCount() const;
        QList<ScreenAction> actions() const;
        bool sendsAgain() const;
        bool isChoice(int position) const;
    };

    // How the store's preview images are fetched.
    struct LoadOptions
    {
        // Plain http to a loopback host (the tests' fake stores); only https otherwise.
        bool allowLoopbackHttp = false;
        std::shared_ptr<CancelToken> cancel;
        // Downloads running at once.
        int maxConcurrentDownloads = 6;
        // A preview image larger than this is not read.
        qint64 maxImageBytes = 32 * 1024 * 1024;
    };

    explicit ScreenReview(QList<Group> groups, QObject *parent = nullptr);

    // Compares every request; never fails (unreadable files, records or downloads become
    // missing pictures or group problems).
    static QCoro::Task<std::shared_ptr<ScreenReview>> load(
        QString projectFolder, QList<Request> requests, LoadOptions options);

    const QList<Group> &groups() const { return m_groups; }
    const std::optional<bool> &decision() const { return m_decision; }

    int changedCount() const;
    int screenCount() const;
    int sendCount() const;
    int removeCount() const;

    // The user's switch on one screen.
    void setInclude(int group, int position, bool include);

    // The answer: true sends, false cancels. Waits until the user answers; a cancelled token
    // answers false. The first answer wins.
    QCoro::Task<bool> decide(std::shared_ptr<CancelToken> cancel = nullptr);
    void answer(bool send);

    // The slot plans of one store that have something to do.
    QList<ScreenChangeGroup> changeGroups(PublishStore store) const;

    // The record key of a slot position: "asc|APP_IPHONE_67|en-US|0".
    static QString recordKey(PublishStore store, const QString &slot, const LocaleCode &locale, int position);
    // Whether a preview URL may be fetched: https, or http to loopback when allowed; no user info.
    static bool isFetchable(const QUrl &url, bool allowLoopbackHttp);

    // Per request, the thumbnail and checksum (MD5 for the App Store, SHA-256 for Google Play) of
    // each file. Blocking; plain values only.
    struct Fingerprint
    {
        std::optional<ScreenThumbnail> thumbnail;
        std::optional<QString> checksum;
    };
    static QList<QList<Fingerprint>> localFingerprints(const QList<QPair<PublishStore, QList<QUrl>>> &files);

    // Groups from the fingerprints, the record thumbnails (by record key) and the downloaded
    // thumbnails (by URL). Pure.
    static QList<Group> classify(const QList<Request> &requests, const QList<QList<Fingerprint>> &fingerprints,
        const QHash<QString, ScreenThumbnail> &recordThumbnails, const QHash<QUrl, ScreenThumbnail> &downloads);

Q_SIGNALS:
    void changed();
    void decided(bool send);

private:
    QList<Group> m_groups;
    std::optional<bool> m_decision;
};
