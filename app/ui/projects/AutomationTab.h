#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class ModelContext;
class Project;
class ReleaseTarget;

// A project's overview of release automation: what automating does (while the project has no
// release targets), the targets that finished their setup with the command that starts a release
// from each, and every target of the project as a card. Deleting a target erases the secret kept
// under its id (an Android target's upload keystore), so it is confirmed first. Main thread.
class AutomationTab : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        std::function<void(const QUuid &)> deleteSecret; // failures ignored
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
    void confirmDelete();
    static QString deleteTitle(const QString &name);
    static QString deleteMessage();

Q_SIGNALS:
    void changed();

private:
    ModelContext &m_context;
    std::shared_ptr<Project> m_project;
    Services m_services;
    std::shared_ptr<ReleaseTarget> m_pendingDelete;
};
