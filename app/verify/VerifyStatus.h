#pragma once

#include <QString>

// The credential wizard's verification status. Verification answers one of the first three.
class VerifyStatus
{
public:
    enum class Kind { verified, limited, failed, unverified, verifying };

    static VerifyStatus verified(QString text) { return VerifyStatus(Kind::verified, std::move(text)); }
    // Works, but an App Store Connect key may not make signing certificates.
    static VerifyStatus limited(QString text) { return VerifyStatus(Kind::limited, std::move(text)); }
    static VerifyStatus failed(QString text) { return VerifyStatus(Kind::failed, std::move(text)); }
    static VerifyStatus unverified() { return VerifyStatus(Kind::unverified, {}); }
    static VerifyStatus verifying() { return VerifyStatus(Kind::verifying, {}); }

    Kind kind() const noexcept { return m_kind; }
    // The sentence for the user; empty for `unverified` and `verifying`.
    const QString &text() const noexcept { return m_text; }
    // `verified` and `limited` count as success.
    bool isSuccess() const noexcept { return m_kind == Kind::verified || m_kind == Kind::limited; }

    friend bool operator==(const VerifyStatus &, const VerifyStatus &) = default;

private:
    VerifyStatus(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text))
    { }

    Kind m_kind;
    QString m_text;
};
