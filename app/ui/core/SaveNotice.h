#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ModelContext;
class ProfileStore;

// Keeps the user told while the active profile's changes cannot be saved: a notice that stays in
// the window naming the cause, with Retry, until a save of them succeeds (the store also tries
// again by itself, after a short while and after every edit); and, once each time, the changes a
// save had to drop because another writer deleted what they changed. Follows the active profile.
// Main thread.
class SaveNotice : public QObject
{
    Q_OBJECT
public:
    explicit SaveNotice(ProfileStore &profiles, QObject *parent = nullptr);

    // Changes are waiting and the last save of them failed.
    bool shown() const;
    static QString title();
    // Why, in words the user can act on; empty while not shown.
    const QString &message() const { return m_message; }

    // Retry: saves now; the notice stays, with the new cause, if that fails too.
    void retry();

Q_SIGNALS:
    void changed();
    // One-shot: a save dropped changes; the text to tell.
    void changesDropped(const QString &message);

private:
    void bind();
    void sync();

    ProfileStore &m_profiles;
    QPointer<ModelContext> m_context;
    QString m_message;
};
