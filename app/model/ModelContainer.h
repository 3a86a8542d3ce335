#pragma once

#include <QObject>
#include <QString>
#include <memory>

class ModelContext;

// One profile's persistent store: a SQLite file holding the five persistent classes (schema
// version "1.0.0") with one table each. A row keeps the object's identifier, its owning project
// and sort dates in indexed columns and every persisted property as JSON beside them. Used on the
// main thread only, through its main context.
class ModelContainer : public QObject
{
    Q_OBJECT
public:
    static QString schemaVersion();

    // Opens the store file, creating the schema in a new or empty file. The folder must exist.
    // Throws PersistenceError when the file is not a store of this schema or cannot be read.
    static std::unique_ptr<ModelContainer> open(const QString &storePath);
    ~ModelContainer() override;

    ModelContext *mainContext() const { return m_context; }
    const QString &storePath() const { return m_storePath; }

private:
    ModelContainer(QString storePath, QString connectionName);

    QString m_storePath;
    QString m_connectionName;
    ModelContext *m_context = nullptr;
};
