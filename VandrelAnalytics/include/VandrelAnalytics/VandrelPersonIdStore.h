#pragma once

#include "VandrelAnalytics/Export.h"

#include <QString>
#include <exception>
#include <optional>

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

// Where the anonymous person id lives so that it outlives reinstalls (a keyring item). The
// framework uses one through `VandrelAnalytics::setPersonIdStore`; by default the system keyring.
class VANDREL_EXPORT VandrelPersonIdStore
{
public:
    virtual ~VandrelPersonIdStore();
    // The stored id, or nothing when there is no item or it holds no text.
    // Throws VandrelPersonIdStoreError when the store cannot be read.
    virtual std::optional<QString> read() = 0;
    // Adds the item. An existing item is kept and is not an error.
    // Throws VandrelPersonIdStoreError when the item cannot be written.
    virtual void write(const QString &id) = 0;
};
