#pragma once

#include "app/model/PersistenceError.h"
#include "app/model/PersistentObject.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

class QUndoStack;
class ModelContainer;

// The main-thread view of one profile's store: every persistent object of the store appears at
// most once (the same object for the same id), changes are kept in memory until `save`, and every
// change, insertion and deletion is recorded on the undo stack (group them with `UndoGroup`).
// Objects of a class are read from the store when that class is first asked for.
//
// Changes are saved by `save()`, and also on their own a short while after the last change
// (autosave), and when the context goes away. While saving fails, autosave tries again every few
// seconds and after every change, and `saveFailure` says why.
class ModelContext : public QObject
{
    Q_OBJECT
public:
    ~ModelContext() override;

    // Every live object of a class: stored ones by creation date, then those added since.
    template <typename T> QList<std::shared_ptr<T>> fetch()
    {
        QList<std::shared_ptr<T>> result;
        for (const auto &object : fetchKind(T::kind))
            result.append(std::static_pointer_cast<T>(object));
        return result;
    }

    // Like `fetch`, but a class whose stored rows cannot be read throws PersistenceError instead of
    // reading as empty. Use it where an empty answer would lead to overwriting stored data.
    template <typename T> QList<std::shared_ptr<T>> fetchChecked()
    {
        ensureReadable(T::kind);
        return fetch<T>();
    }

    // The live object with this id, or null.
    template <typename T> std::shared_ptr<T> find(const QUuid &id)
    {
        return std::static_pointer_cast<T>(findKind(T::kind, id));
    }

    // Makes a free-standing object live in this context (a project brings its releases, a release
    // its project). Throws PersistenceError when another live object of the class has the same
    // id, or when the object belongs to another context.
    void insert(const std::shared_ptr<PersistentObject> &object);

    // Deletes a live object; deleting a project deletes its releases with it.
    void remove(PersistentObject *object);

    // Writes every change since the last save in one transaction. Throws PersistenceError and
    // keeps the changes when the store refuses them. A deletion whose row is already gone counts
    // as done; a change to an object another writer deleted is dropped (its row is not made
    // again) and told once through `changesDropped`, and the other changes are saved.
    void save();
    bool hasChanges() const;
    // Why the last save failed, while its changes are still waiting; none once a save succeeds or
    // nothing is left to save.
    const std::optional<PersistenceError> &saveFailure() const { return m_saveFailure; }

    QUndoStack *undoStack() const { return m_undoStack; }

    // Groups the changes made during its lifetime into one undo step.
    class UndoGroup
    {
    public:
        UndoGroup(ModelContext *context, const QString &text);
        ~UndoGroup();
        UndoGroup(const UndoGroup &) = delete;
        UndoGroup &operator=(const UndoGroup &) = delete;

    private:
        QPointer<ModelContext> m_context;
    };
    void beginUndoGroup(const QString &text);
    void endUndoGroup();

    // Autosave delay after the last change; nothing turns autosave off (tests, tools).
    void setAutosaveDelay(std::optional<std::chrono::milliseconds> delay);
    // How long autosave waits before it tries a failed save again.
    static constexpr std::chrono::milliseconds defaultRetryDelay {5000};
    void setRetryDelay(std::chrono::milliseconds delay);

    ModelContainer *container() const { return m_container; }

Q_SIGNALS:
    void objectInserted(PersistentObject *object);
    void objectRemoved(PersistentObject *object);
    void saved();
    // Sent right after `saved`: the projects whose data the save wrote (the project's own row or
    // a row that belongs to it), deleted projects left out. For work that follows every saved
    // change of a project, wherever it was made.
    void projectsSaved(const QList<QUuid> &projectIDs);
    // A save failed; the changes stay in memory and are tried again (see `saveFailure`).
    void saveFailed(const QString &message);
    // `saveFailure` came, went or has another cause.
    void saveFailureChanged();
    // A save dropped changes to objects another writer had deleted (`message` names them); the
    // rest was saved. Told once per save.
    void changesDropped(const PersistenceError &error);

private:
    friend class ModelContainer;
    friend class PersistentObject;
    friend class Project;
    friend class Release;

    ModelContext(ModelContainer *container, QString connectionName);

    static std::shared_ptr<PersistentObject> makeForLoading(EntityKind kind, const QUuid &id);
    QList<std::shared_ptr<PersistentObject>> fetchKind(EntityKind kind);
    std::shared_ptr<PersistentObject> findKind(EntityKind kind, const QUuid &id);
    void ensureLoaded(EntityKind kind);
    void ensureReadable(EntityKind kind);

    void recordChange(
        PersistentObject *object, const QString &property, std::function<void()> undo, std::function<void()> redo);
    void pushStep(const QString &text, std::function<void()> undo, std::function<void()> redo);
    void makeLive(const std::shared_ptr<PersistentObject> &object);
    void makeDeleted(const std::shared_ptr<PersistentObject> &object);
    void changed();
    void autosave();
    // The transaction of `save`.
    // Returns the projects whose data it wrote.
    QList<QUuid> write();
    void setSaveFailure(std::optional<PersistenceError> failure);

    struct Table
    {
        bool loaded = false;
        QString readError; // why the last read of the stored rows failed; empty after a good read
        std::vector<std::shared_ptr<PersistentObject>> live; // store order, new ones appended
        QHash<QUuid, std::shared_ptr<PersistentObject>> byID;
    };
    Table &table(EntityKind kind);

    ModelContainer *m_container;
    QString m_connectionName;
    Table m_tables[std::size(allEntityKinds)];
    std::vector<std::shared_ptr<PersistentObject>> m_deleted; // kept for undo and for the next save
    QUndoStack *m_undoStack;
    bool m_replaying = false;
    QTimer m_autosaveTimer;
    QTimer m_retryTimer; // runs while the last save failed
    bool m_autosave = true;
    std::optional<PersistenceError> m_saveFailure;
};
