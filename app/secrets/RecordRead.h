#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/SecretRead.h"

#include <QString>
#include <optional>
#include <utility>

// What one read of a record kept as JSON in a keyring slot found. Beside the keyring's three
// answers (the record, nothing kept, the keyring cannot tell) there is a fourth: the keyring
// answered with bytes that are not a record this program can read (cut short, or of an older
// shape). That is neither a free slot (writing over it would lose what is kept) nor a keyring
// failure (asking the keyring again changes nothing): the user is told and may replace it.
enum class RecordAnswer { found, none, damaged, cannotTell };

// A kept record that cannot be read, for callers that report it as an error. `noun` names the
// record ("upload keystore", "distribution certificate").
class DamagedRecordError : public BrevanoError
{
public:
    explicit DamagedRecordError(const QString &noun)
        : BrevanoError(QStringLiteral("The kept ") + noun + QStringLiteral(" can't be read, so it needs replacing."))
        , m_noun(noun)
    { }
    const QString &noun() const noexcept { return m_noun; }

private:
    QString m_noun;
};

template <typename T> class RecordRead
{
public:
    using Answer = RecordAnswer;

    static RecordRead found(T value) { return RecordRead(Answer::found, SecretRead<T>::found(std::move(value)), {}); }
    static RecordRead none() { return RecordRead(Answer::none, SecretRead<T>::none(), {}); }
    static RecordRead damaged(QString noun) { return RecordRead(Answer::damaged, SecretRead<T>::none(), std::move(noun)); }
    static RecordRead cannotTell(SecretStore::Status why)
    {
        return RecordRead(Answer::cannotTell, SecretRead<T>::cannotTell(why), {});
    }
    // The keyring's own answer about a record that decoded (or was not there).
    static RecordRead from(SecretRead<T> read)
    {
        const Answer answer = read.isFound() ? Answer::found : read.isNone() ? Answer::none : Answer::cannotTell;
        return RecordRead(answer, std::move(read), {});
    }

    Answer answer() const { return m_answer; }
    bool isFound() const { return m_answer == Answer::found; }
    bool isNone() const { return m_answer == Answer::none; }
    bool isDamaged() const { return m_answer == Answer::damaged; }
    bool cannotTell() const { return m_answer == Answer::cannotTell; }

    const T &value() const & { return m_read.value(); }
    T &&value() && { return std::move(m_read).value(); }

    // Why the keyring cannot tell; `success` for a damaged record (the keyring did answer).
    SecretStore::Status status() const { return isDamaged() ? SecretStore::Status::success : m_read.status(); }
    QString describe() const { return m_read.describe(); }
    // "The kept <noun> can't be read, so it needs replacing." for a damaged record, else empty.
    QString damagedText() const { return isDamaged() ? DamagedRecordError(m_noun).userMessage() : QString(); }
    const QString &noun() const { return m_noun; }

    // The record, or nothing when none is kept; throws SecretStoreError when the keyring cannot
    // tell and DamagedRecordError when what is kept cannot be read.
    std::optional<T> valueOrThrow() const
    {
        if (isDamaged())
            throw DamagedRecordError(m_noun);
        return m_read.valueOrThrow();
    }

    friend bool operator==(const RecordRead &, const RecordRead &) = default;

private:
    RecordRead(Answer answer, SecretRead<T> read, QString noun)
        : m_answer(answer)
        , m_read(std::move(read))
        , m_noun(std::move(noun))
    { }

    Answer m_answer;
    SecretRead<T> m_read;
    QString m_noun;
};
