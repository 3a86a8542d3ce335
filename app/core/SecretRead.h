#pragma once

#include "app/core/SecretStore.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// What one read of the keyring found. It has three answers, never two: the value, nothing kept
// (`none`: the keyring answered and holds no such item), or that the keyring cannot tell (locked,
// not answering, unavailable, failed). The value is reached only after asking which answer it is,
// and nothing converts a read to a value or a bool, so a keyring that cannot tell is never taken
// for "none" by a caller that forgot to ask.
// The three answers, one type for reads of every kind.
enum class SecretAnswer { found, none, cannotTell };

template <typename T> class SecretRead
{
public:
    using Answer = SecretAnswer;

    static SecretRead found(T value) { return SecretRead(Answer::found, SecretStore::Status::success, std::move(value)); }
    static SecretRead none() { return SecretRead(Answer::none, SecretStore::Status::itemNotFound, std::nullopt); }
    // `why` is the keyring's status; `success` and `itemNotFound` are answers, not doubts, so they
    // are taken as `failed`.
    static SecretRead cannotTell(SecretStore::Status why)
    {
        if (why == SecretStore::Status::success || why == SecretStore::Status::itemNotFound)
            why = SecretStore::Status::failed;
        return SecretRead(Answer::cannotTell, why, std::nullopt);
    }
    // The read a keyring status and its data stand for: `success` found, `itemNotFound` none,
    // anything else cannot tell.
    static SecretRead from(SecretStore::Status status, T value)
    {
        if (status == SecretStore::Status::success)
            return found(std::move(value));
        if (status == SecretStore::Status::itemNotFound)
            return none();
        return cannotTell(status);
    }

    Answer answer() const { return m_answer; }
    bool isFound() const { return m_answer == Answer::found; }
    bool isNone() const { return m_answer == Answer::none; }
    bool cannotTell() const { return m_answer == Answer::cannotTell; }

    // The value of a found read; asking any other read for it is a programming error.
    const T &value() const &
    {
        Q_ASSERT(isFound());
        return *m_value;
    }
    T &&value() &&
    {
        Q_ASSERT(isFound());
        return std::move(*m_value);
    }

    // `success` when found, `itemNotFound` when none, else why the keyring cannot tell.
    SecretStore::Status status() const { return m_status; }
    // A sentence for the user about a read that cannot tell (never holds item data).
    QString describe() const { return SecretStore::describe(m_status); }

    // For callers that report a keyring that cannot tell as an error: the value, or nothing when
    // none is kept; throws SecretStoreError when the keyring cannot tell.
    std::optional<T> valueOrThrow() const &
    {
        if (cannotTell())
            throw SecretStoreError(m_status);
        return m_value;
    }
    std::optional<T> valueOrThrow() &&
    {
        if (cannotTell())
            throw SecretStoreError(m_status);
        return std::move(m_value);
    }

    // The same answer with the found value converted by `f`; none and cannot tell stay as they are.
    template <typename F> auto map(F &&f) const & -> SecretRead<std::decay_t<std::invoke_result_t<F, const T &>>>
    {
        using U = std::decay_t<std::invoke_result_t<F, const T &>>;
        if (isFound())
            return SecretRead<U>::found(std::forward<F>(f)(*m_value));
        return SecretRead<U>::withoutValue(m_answer == Answer::none, m_status);
    }
    template <typename F> auto map(F &&f) && -> SecretRead<std::decay_t<std::invoke_result_t<F, T &&>>>
    {
        using U = std::decay_t<std::invoke_result_t<F, T &&>>;
        if (isFound())
            return SecretRead<U>::found(std::forward<F>(f)(std::move(*m_value)));
        return SecretRead<U>::withoutValue(m_answer == Answer::none, m_status);
    }

    // The answer of a read that found nothing usable, carried over to a read of another type.
    // Only for none and cannot tell: a found read has a value the other type cannot hold.
    template <typename U> SecretRead<U> withoutValueAs() const
    {
        Q_ASSERT(!isFound());
        return SecretRead<U>::withoutValue(m_answer == Answer::none, m_status);
    }

    // The three answers as three callables; each must return the same type.
    template <typename OnFound, typename OnNone, typename OnCannotTell>
    decltype(auto) match(OnFound &&onFound, OnNone &&onNone, OnCannotTell &&onCannotTell) const
    {
        switch (m_answer) {
        case Answer::found:
            return std::forward<OnFound>(onFound)(*m_value);
        case Answer::none:
            return std::forward<OnNone>(onNone)();
        case Answer::cannotTell:
            break;
        }
        return std::forward<OnCannotTell>(onCannotTell)(m_status);
    }

    friend bool operator==(const SecretRead &, const SecretRead &) = default;

private:
    template <typename> friend class SecretRead;

    SecretRead(Answer answer, SecretStore::Status status, std::optional<T> value)
        : m_answer(answer)
        , m_status(status)
        , m_value(std::move(value))
    { }
    static SecretRead withoutValue(bool none, SecretStore::Status status)
    {
        return none ? SecretRead::none() : SecretRead::cannotTell(status);
    }

    Answer m_answer;
    SecretStore::Status m_status;
    std::optional<T> m_value;
};

// A read whose only news is whether something is kept (a credential's completeness, say).
using SecretPresence = SecretRead<std::monostate>;
