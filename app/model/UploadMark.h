#pragma once

#include <QString>

// The outcome of one item of an upload as reported to the screens: sent, or failed with the
// reason. A missing mark (std::optional) is the caller's "still under way".
class UploadMark
{
public:
    enum class Kind { done, failed };

    static UploadMark done() { return UploadMark(Kind::done, {}); }
    static UploadMark failed(QString message) { return UploadMark(Kind::failed, std::move(message)); }

    Kind kind() const { return m_kind; }
    bool isDone() const { return m_kind == Kind::done; }
    bool isFailed() const { return m_kind == Kind::failed; }
    // The reason of a failure; empty for `done`.
    const QString &message() const { return m_message; }

    friend bool operator==(const UploadMark &, const UploadMark &) = default;

private:
    UploadMark(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    { }

    Kind m_kind;
    QString m_message;
};
