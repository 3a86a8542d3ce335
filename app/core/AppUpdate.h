#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// Finds out once per run whether this version is still supported (the maker's minimum-version
// document) and whether the App Store has a newer one. The update gate shows the outcome.
// Main thread. These two small requests use their own short-lived, cache-free access manager and
// leave no network rows.
class AppUpdate : public QObject
{
    Q_OBJECT
public:
    class State
    {
    public:
        enum class Kind { available, upToDate, required };

        static State available(QString version) { return State(Kind::available, std::move(version)); }
        static State upToDate() { return State(Kind::upToDate, {}); }
        static State required() { return State(Kind::required, {}); }

        Kind kind() const { return m_kind; }
        // The latest App Store version when available.
        const QString &version() const { return m_version; }
        bool operator==(const State &other) const = default;

    private:
        State(Kind kind, QString version)
            : m_kind(kind)
            , m_version(std::move(version))
        { }
        Kind m_kind;
        QString m_version;
    };

    // Settings keys of the two document addresses (the real ones are the defaults).
    static QString minimumVersionUrlKey() { return QStringLiteral("updates.minimumVersionURL"); }
    static QString lookupUrlKey() { return QStringLiteral("updates.lookupURL"); }
    // Settings key of the page a new version is downloaded from, where the App Store cannot
    // install this program (the maker's page of the program is the default).
    static QString downloadPageUrlKey() { return QStringLiteral("updates.downloadPageURL"); }
    static QString dismissedVersionKey() { return QStringLiteral("updateReminderDismissedVersion"); }

    static AppUpdate &shared();

    // `currentVersion` is the running version (tests pass their own).
    explicit AppUpdate(QString currentVersion, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    bool checked() const { return m_checked; }

    // Runs once per object; a second call returns at once. Never fails.
    QCoro::Task<void> check();
    void dismissReminder();

    static bool isOlder(const QString &a, const QString &b);
    // Whether a version string has at least one piece and every piece is a decimal number.
    static bool isReadableVersion(const QString &version);
    static QCoro::Task<std::optional<QString>> fetchMinimumVersion();
    static QCoro::Task<std::optional<QString>> fetchLatestVersion();

    static QUrl minimumVersionUrl();
    static QUrl lookupUrl();

    // Each document request gives up after this long (10 seconds).
    static std::chrono::milliseconds documentTimeout();
    static void setDocumentTimeout(std::chrono::milliseconds timeout);

Q_SIGNALS:
    void stateChanged();
    void checkedChanged();

private:
    void setState(State state);

    QString m_currentVersion;
    State m_state = State::upToDate();
    bool m_checked = false;
};

// The program's version ("—" when the build carries none) and build number.
QString appVersionString();
QString appBuildString();
// The App Store product page and its write-review address; none when they do not parse.
std::optional<QUrl> appStoreProductPageURL();
std::optional<QUrl> appStoreReviewURL();

// How a new version of this build reaches the user: the Mac App Store for the Apple build; else
// the system's package manager, with the download page for the package itself.
enum class UpdateRoad { appStore, packageManager };
UpdateRoad updateRoad();
// The download page: the setting when it is an https address with a host, else the real page.
std::optional<QUrl> downloadPageURL();
// Where the update screens send the user: the product page or the download page.
std::optional<QUrl> updatePageURL(UpdateRoad road = updateRoad());
// Where "Rate Brevano" leads: the App Store's write-review address, or the download page.
std::optional<QUrl> ratingPageURL(UpdateRoad road = updateRoad());
