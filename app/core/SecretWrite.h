#pragma once

#include "app/core/SecretStore.h"

#include <QString>
#include <utility>

// What one write or delete of the keyring did. It has three answers, never two: done, refused (the
// keyring answered and did not make the change: locked, no keyring, unavailable, failed), or not
// confirmed (the keyring did not answer within the bound; the call was sent and may still land).
// Nothing converts it to a bool, so a caller cannot take "not confirmed" for "refused": the change
// may well have been made, and only a read once the keyring answers again can tell.
enum class WriteAnswer { done, refused, notConfirmed };

class SecretWrite
{
public:
    using Answer = WriteAnswer;

    static SecretWrite done() { return SecretWrite(Answer::done, SecretStore::Status::success); }
    // `why` is the keyring's refusal; `success`, `itemNotFound` and `notAnswering` are other
    // answers, so they are taken as `failed`.
    static SecretWrite refused(SecretStore::Status why)
    {
        if (why == SecretStore::Status::success || why == SecretStore::Status::itemNotFound
            || why == SecretStore::Status::notAnswering)
            why = SecretStore::Status::failed;
        return SecretWrite(Answer::refused, why);
    }
    static SecretWrite notConfirmed() { return SecretWrite(Answer::notConfirmed, SecretStore::Status::notAnswering); }

    // The answer of a write: `success` done, `notAnswering` not confirmed, anything else refused.
    static SecretWrite ofWrite(SecretStore::Status status)
    {
        if (status == SecretStore::Status::success)
            return done();
        if (status == SecretStore::Status::notAnswering)
            return notConfirmed();
        return refused(status);
    }
    // The answer of a delete: an item that was not there is gone as well, so `itemNotFound` is done.
    static SecretWrite ofDelete(SecretStore::Status status)
    {
        return ofWrite(status == SecretStore::Status::itemNotFound ? SecretStore::Status::success : status);
    }

    Answer answer() const { return m_answer; }
    bool isDone() const { return m_answer == Answer::done; }
    bool isRefused() const { return m_answer == Answer::refused; }
    bool notConfirmedYet() const { return m_answer == Answer::notConfirmed; }

    // `success` when done, `notAnswering` when not confirmed, else the keyring's refusal.
    SecretStore::Status status() const { return m_status; }

    // For callers that report anything but done as an error: throws SecretWriteUnconfirmed when
    // not confirmed, SecretStoreError when refused.
    void throwUnlessDone() const;

    // The three answers as three callables; each must return the same type.
    template <typename OnDone, typename OnRefused, typename OnNotConfirmed>
    decltype(auto) match(OnDone &&onDone, OnRefused &&onRefused, OnNotConfirmed &&onNotConfirmed) const
    {
        switch (m_answer) {
        case Answer::done:
            return std::forward<OnDone>(onDone)();
        case Answer::refused:
            break;
        case Answer::notConfirmed:
            return std::forward<OnNotConfirmed>(onNotConfirmed)();
        }
        return std::forward<OnRefused>(onRefused)(m_status);
    }

    friend bool operator==(const SecretWrite &, const SecretWrite &) = default;

private:
    SecretWrite(Answer answer, SecretStore::Status status)
        : m_answer(answer)
        , m_status(status)
    { }

    Answer m_answer;
    SecretStore::Status m_status;
};

// A write or delete the keyring did not confirm: it may have been made. Its user text says that
// Brevano couldn't confirm it (never that it failed) and looks again once the keyring answers.
// A SecretStoreError with `notAnswering`, so callers that report keyring errors report it too.
class SecretWriteUnconfirmed : public SecretStoreError
{
public:
    SecretWriteUnconfirmed();
    // The sentence for the user, without a subject ("Brevano couldn't confirm the change ...").
    static QString sentence();
};
