#pragma once

#include "VandrelAnalytics/Export.h"

#include <QString>
#include <exception>
#include <optional>
#include <utility>

// The store failed; `status` is the store's own code.
class VANDREL_EXPORT VandrelPersonIdStoreError : public std::exception
{
public:
    explicit VandrelPersonIdStoreError(int status) noexcept
        : m_status(status)
    { }
    int status() const noexcept { return m_status; }
    const char *what() const noexcept override;

private:
    int m_status;
};

// What one read of the person id found, one of three answers: the id, none kept (the store answered
// and holds no usable id), or that the store cannot tell (locked, not answering, none running;
// `status` is the store's own code). The id is reached only after asking which answer it is, and
// nothing converts a read to an id or a bool, so a store that cannot tell is never taken for one
// that holds no id.
class VANDREL_EXPORT VandrelPersonIdRead
{
public:
    enum class Answer { found, none, cannotTell };

    static VandrelPersonIdRead found(QString id) { return VandrelPersonIdRead(Answer::found, std::move(id), 0); }
    static VandrelPersonIdRead none() { return VandrelPersonIdRead(Answer::none, QString(), 0); }
    static VandrelPersonIdRead cannotTell(int status) { return VandrelPersonIdRead(Answer::cannotTell, QString(), status); }

    Answer answer() const { return m_answer; }
    bool isFound() const { return m_answer == Answer::found; }
    bool isNone() const { return m_answer == Answer::none; }
    bool cannotTell() const { return m_answer == Answer::cannotTell; }
    // The id of a found read; empty for the others.
    const QString &id() const { return m_id; }
    // Why a read cannot tell; 0 for the others.
    int status() const { return m_status; }

    friend bool operator==(const VandrelPersonIdRead &, const VandrelPersonIdRead &) = default;

private:
    VandrelPersonIdRead(Answer answer, QString id, int status)
        : m_answer(answer)
        , m_id(std::move(id))
        , m_status(status)
    { }

    Answer m_answer;
    QString m_id;
    int m_status;
};

// Where the anonymous person id lives so that it outlives reinstalls (a keyring item). The
// framework uses one through `VandrelAnalytics::setPersonIdStore`; by default the system keyring.
class VANDREL_EXPORT VandrelPersonIdStore
{
public:
    virtual ~VandrelPersonIdStore();
    // The stored id; none when there is no item or it holds no text; cannot tell when the store
    // cannot be read. Never throws. May be called from any thread.
    virtual VandrelPersonIdRead read() = 0;
    // Adds the item. An existing item is kept and is not an error.
    // Throws VandrelPersonIdStoreError when the item cannot be written. May be called from any thread.
    virtual void write(const QString &id) = 0;
};
