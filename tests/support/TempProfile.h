#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

// Points the per-user data, configuration and cache folders at a fresh temporary folder for the
// lifetime of the object, and restores the previous values afterwards, so a test never sees
// another test's files or a user's data.
class TempUserFolders
{
public:
    TempUserFolders();
    ~TempUserFolders();
    TempUserFolders(const TempUserFolders &) = delete;
    TempUserFolders &operator=(const TempUserFolders &) = delete;

    QString root() const { return m_dir.path(); }
    QString dataHome() const;
    QString configHome() const;
    QString cacheHome() const;
    // A path under the temporary root; parent folders are created.
    QString path(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_oldData, m_oldConfig, m_oldCache;
};

// gtest fixture: every test gets its own temporary user folders (and so its own profile folders).
class TempProfileTest : public ::testing::Test
{
protected:
    TempUserFolders folders;
};

} // namespace testsupport
