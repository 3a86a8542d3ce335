#pragma once

#include "app/model/PersistentColumn.h"
#include "app/model/RawValue.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class ModelContext;

// Declares the public getter `name()` and setter `Setter(value)` of a persisted property held in
// `m_name` and stored under the key "name". The setter goes through `assign`. The property's type
// comes last so that types with commas need no parentheses.
#define BREVANO_PERSISTED(name, Setter, ...)                                                                           \
    PersistentObject::Read<__VA_ARGS__> name() const                                                                   \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void Setter(__VA_ARGS__ value)                                                                                     \
    {                                                                                                                  \
        assign(m_##name, std::move(value), QStringLiteral(#name));                                                     \
    }

// The five persistent classes, in schema order.
enum class EntityKind {
    project,
    release,
    credentialSet,
    releaseTarget,
    localReleaseSource,
};

inline constexpr EntityKind allEntityKinds[] = {EntityKind::project, EntityKind::release, EntityKind::credentialSet,
    EntityKind::releaseTarget, EntityKind::localReleaseSource};

// Table name of a kind ("Project", "Release", ...).
QString entityName(EntityKind kind);

// Base of the persistent classes. An object is identified by its `id` (fixed at creation) and is
// either free-standing (made but not inserted), live in one model context, or deleted from it
// (kept in memory so an undo can bring it back). Every persisted property notifies `changed` with
// its name, only when the value really changes; inside a context the change is also recorded for
// saving and on the context's undo stack.
//
// Objects are shared (std::shared_ptr) and used on the main thread only.
class PersistentObject : public QObject, public std::enable_shared_from_this<PersistentObject>
{
    Q_OBJECT
public:
    ~PersistentObject() override;

    // How a getter hands out a property: small values by copy, everything else by reference.
    template <typename T> using Read = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

    const QUuid &id() const { return m_id; }
    virtual EntityKind entityKind() const = 0;

    // The context the object is live in; null while free-standing or after deletion.
    ModelContext *modelContext() const;
    // True after the object was deleted from a context (until an undo restores it).
    bool isDeleted() const;

    // Properties whose stored value could not be read: they hold their empty value, and the stored
    // text is written back unchanged on save until the property is edited.
    QSet<QString> unreadableProperties() const { return m_unreadable; }

    // Every persisted property as the store writes it (absent optionals left out).
    QJsonObject propertiesJson() const
    {
        QJsonObject row;
        encodeProperties(row);
        return row;
    }

Q_SIGNALS:
    void changed(const QString &property);

protected:
    explicit PersistentObject(QUuid id);

    // Stores `value` into `slot` when it differs, notifies, marks the object for saving and records
    // the undo step. Every setter of a persisted property goes through here.
    template <typename T> void assign(T &slot, T value, const QString &property)
    {
        if (slot == value)
            return;
        T old = std::exchange(slot, std::move(value));
        T now = slot;
        T *where = &slot;
        recordChange(
            property, [where, old]() { *where = old; }, [where, now]() { *where = now; });
    }

    // A change made by hand (relationships): `undo` and `redo` put the state back and forth; the
    // change itself has already been applied by the caller.
    void recordChange(const QString &property, std::function<void()> undo, std::function<void()> redo);

    // Notifies a property change that needs no saving (the inverse side of a relationship).
    void notifyOnly(const QString &property);

    // Row coding. `encodeProperties` writes every persisted property into `row` (absent optionals
    // remove their key). `decodeProperties` reads them; each property is read on its own through
    // `decodeProperty`, so one unreadable value does not lose the others.
    virtual void encodeProperties(QJsonObject &row) const = 0;
    virtual void decodeProperties(const QJsonObject &row) = 0;

    // Runs `read` for the stored value of one property. A missing key leaves the property as it
    // is (its empty value); a value that does not decode marks the property unreadable.
    template <typename Read> void decodeProperty(const QJsonObject &row, const QString &key, Read read)
    {
        const auto it = row.constFind(key);
        if (it == row.constEnd() || it->isNull())
            return;
        try {
            read(*it);
        } catch (const std::exception &) {
            m_unreadable.insert(key);
        }
    }

    // Row coding from one list of columns: the derived class (which befriends PersistentObject)
    // has `template <typename Self, typename Visit> static void eachColumn(Self &, Visit)`, which
    // calls `visit(key, member)` for every persisted property in its .cpp.
    template <typename Derived> static void writeColumns(const Derived &self, QJsonObject &row)
    {
        Derived::eachColumn(
            self, [&row](const QString &key, const auto &value) { PersistentCoding::writeColumn(row, key, value); });
    }
    template <typename Derived> void readColumns(Derived &self, const QJsonObject &row)
    {
        Derived::eachColumn(self, [this, &row](const QString &key, auto &slot) {
            this->decodeProperty(row, key, [&slot](const QJsonValue &json) { PersistentCoding::readColumn(json, slot); });
        });
    }

    // The case a stored raw text names; nothing when the text is absent or names no case.
    template <typename E> static std::optional<E> rawEnum(const std::optional<QString> &raw)
    {
        return raw ? fromRaw<E>(*raw) : std::nullopt;
    }
    // The same with `fallback` for an absent or unknown text.
    template <typename E> static E rawEnum(const std::optional<QString> &raw, E fallback)
    {
        return rawEnum<E>(raw).value_or(fallback);
    }

    // The indexed columns of the row, beside the JSON: the owning project (releases: the
    // relationship; targets and local sources: the stored identifier) and the sort dates.
    struct RowKeys
    {
        std::optional<QUuid> projectID;
        std::optional<qint64> createdAt;
        std::optional<qint64> updatedAt;
    };
    virtual RowKeys rowKeys() const = 0;

private:
    friend class ModelContext;

    QJsonObject encodeRow() const;
    void loadRow(const QJsonObject &row);

    QUuid m_id;
    QPointer<ModelContext> m_context;
    bool m_live = false; // inserted and not deleted
    bool m_persisted = false; // a row with this id exists in the store as of the last save
    bool m_dirty = false; // changed since the last save or load
    QJsonObject m_stored; // the row as last loaded or saved: keeps unreadable values and unknown keys
    QSet<QString> m_unreadable;
};
