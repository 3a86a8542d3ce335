#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace testsupport {

// Called first in the main of every test program and of the gallery: points TMPDIR at a new folder
// of the program's own inside the one it was given, and removes that folder with all in it when
// the program ends, however it ends (a quick exit, a crash, a child test that ends early). The
// program goes on in a child process while this one waits, then ends what the child left running
// and removes the folder. Programs it starts (child tests among them) inherit the folder and so
// make no folder of their own. Returns in the child only.
void runInOwnTemporaryFolder();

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
