#pragma once

#include "app/core/InMemorySecretStore.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "tests/support/TempProfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace secretstest {

// Writes a file, making its folders first.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder's entries by name, hidden ones included.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs a statement on a store file through a connection of its own, behind the store's back.
inline void rawExec(const QString &storePath, const QString &statement)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("secretstest-raw"));
        db.setDatabaseName(storePath);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("secretstest-raw"));
}

// Own user folders and an empty in-memory shared secret store; the default profile again after.
class InMemorySecretsTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
    }
    void TearDown() override
    {
        SecretStore::setShared(previous);
        ProfileSpace::setCurrent(ProfileSpace());
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
};

// An InMemorySecretsTest that opens store files in a folder of its own.
class StoreFilesTest : public InMemorySecretsTest
{
protected:
    // A store file of this name in the test's folder, saved only when a test saves.
    std::unique_ptr<ModelContainer> openStore(const QString &name)
    {
        auto container = ModelContainer::open(storeDir.filePath(name));
        container->mainContext()->setAutosaveDelay(std::nullopt);
        return container;
    }

    QTemporaryDir storeDir;
};

} // namespace secretstest
