#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <exception>
#include <optional>
#include <source_location>

// Where a caught error becomes the sentence the user reads. The user sees plain language, never
// a type name, a domain, a status code, a hexadecimal number or key material; the technical
// detail goes to the log ("brevano.errors"), to the diagnostic store and to telemetry.
class UserFacing
{
public:
    UserFacing() = delete;

    // What the user was doing when the error happened.
    enum class Activity { ai, network, publishing, importing, file, saving, iCloud, microphone, credentials, general };

    static QString fallbackMessage(Activity activity);
    // The case name as written in code ("iCloud", "publishing", …).
    static QString caseName(Activity activity);

    // Logs "<file>:<line> <detail>", keeps the shown text with its detail in the diagnostic store,
    // reports the error through Telemetry (cancellations excepted) and returns the text to show.
    // Main thread. `sourceFile` is the module name, "/" and the file name.
    static QString report(const std::exception &error, Activity activity, const QString &sourceFile, long line);
    static QString report(const std::exception &error, Activity activity,
        const std::source_location &where = std::source_location::current());

    // The text to show, without side effects.
    static QString message(const std::exception &error, Activity activity);
    // "type | description | failure reason | domain=… code=…", key material removed.
    static QString detail(const std::exception &error);

    // True for text with braces, "NSError", "Error Domain", status codes, error numbers,
    // qualified error type names or long hexadecimal numbers.
    static bool containsTechnicalText(const QString &text);
    // The program's own error's description when it is plain language; else none.
    static std::optional<QString> readableMessage(const std::exception &error);
    // Replaces private-key blocks and bearer tokens in a text.
    static QString withoutKeyMaterial(QString text);

    // The last shown messages with their technical detail, for the troubleshooting hint.
    class DiagnosticStore
    {
    public:
        struct Entry
        {
            QString shown;
            QString detail;
        };
        static constexpr int limit = 20;

        static DiagnosticStore &shared();

        void record(const QString &shown, const QString &detail);
        std::optional<QString> detail(const QString &shown) const;
        QList<Entry> entries() const;
        void clear();

    private:
        mutable QMutex m_lock;
        QList<Entry> m_entries;
    };
};
