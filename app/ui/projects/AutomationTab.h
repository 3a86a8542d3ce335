#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <memory>

class ModelContext;
class Project;
class ReleaseTarget;

// A project's overview of release automation: what automating does (while the project has no
// release targets), the targets that finished their setup with the command that starts a release
// from each, and every target of the project as a card. Deleting a target is confirmed first; the
// Android upload keystore kept under its id can be the only copy of the Play upload key, so it
// stays unless the user asks to erase it too. Main thread.
class AutomationTab : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        std::function<void(const QUuid &)> deleteSecret; // failures ignored
        std::function<bool(const QUuid &)> hasKeystore; // ReleaseKeystore::read: kept or cannot tell
    };

    AutomationTab(ModelContext &context, std::shared_ptr<Project> project, Services services = {},
        QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    QList<std::shared_ptr<ReleaseTarget>> projectTargets() const;
    QList<std::shared_ptr<ReleaseTarget>> configuredTargets() const;
    bool hasGitHubAccount() const;

    QString pitch() const;
    QString completeLine() const;
    QString addTitle() const;
    QString accountsTitle() const;
    // "<name> · Push to main · TestFlight"; nothing for a target without a known trigger.
    static std::optional<QString> summaryLine(const ReleaseTarget &target);
    static std::optional<QString> command(const ReleaseTarget &target);

    const std::shared_ptr<ReleaseTarget> &pendingDelete() const { return m_pendingDelete; }
    void requestDelete(const std::shared_ptr<ReleaseTarget> &target);
    void cancelDelete();
    // Whether the pending target has an upload keystore that deleting could lose.
    bool pendingHasKeystore() const;
    // Removes the target; its keystore record goes too only with `eraseKeystore`.
    void confirmDelete(bool eraseKeystore = false);
    // Writes the pending target's keystore file to `path` before the user decides; the error
    // text when that failed.
    std::optional<QString> exportPendingKeystore(const QString &path) const;
    QString pendingExportFileName() const;
    static QString deleteTitle(const QString &name);
    static QString deleteMessage(bool hasKeystore);

Q_SIGNALS:
    void changed();
    // A delete was asked for while none was waiting: the question is to be asked once.
    void deleteQuestionRequested();

private:
    ModelContext &m_context;
    std::shared_ptr<Project> m_project;
    Services m_services;
    std::shared_ptr<ReleaseTarget> m_pendingDelete;
};
