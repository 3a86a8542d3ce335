#include "tests/support/TempProfile.h"

#include <QFileInfo>

namespace testsupport {

namespace {

std::optional<QByteArray> swapEnv(const char *name, const QString &value)
{
    std::optional<QByteArray> old;
    if (qEnvironmentVariableIsSet(name))
        old = qgetenv(name);
    qputenv(name, value.toLocal8Bit());
    return old;
}

void restoreEnv(const char *name, const std::optional<QByteArray> &old)
{
    if (old)
        qputenv(name, *old);
    else
        qunsetenv(name);
}

} // namespace

TempUserFolders::TempUserFolders()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("cache"));
    m_oldData = swapEnv("XDG_DATA_HOME", dataHome());
    m_oldConfig = swapEnv("XDG_CONFIG_HOME", configHome());
    m_oldCache = swapEnv("XDG_CACHE_HOME", cacheHome());
}

TempUserFolders::~TempUserFolders()
{
    restoreEnv("XDG_DATA_HOME", m_oldData);
    restoreEnv("XDG_CONFIG_HOME", m_oldConfig);
    restoreEnv("XDG_CACHE_HOME", m_oldCache);
}

QString TempUserFolders::dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
QString TempUserFolders::configHome() const { return m_dir.filePath(QStringLiteral("config")); }
QString TempUserFolders::cacheHome() const { return m_dir.filePath(QStringLiteral("cache")); }

QString TempUserFolders::path(const QString &relative) const
{
    const QString full = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

} // namespace testsupport
