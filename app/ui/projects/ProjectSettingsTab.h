#pragma once

#include "app/model/CredentialType.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Project;

// The settings of an existing project: icon, name, platforms, store identifiers, the Google Play
// credential and the languages. Every control writes straight into the project; there is no save
// step. The form remembers only which store's credential wizard is open. Main thread.
class ProjectSettingsTab : public QObject
{
    Q_OBJECT
public:
    enum class Identifier { bundleID, packageName, ascAppID };

    explicit ProjectSettingsTab(std::shared_ptr<Project> project,
        std::optional<CredentialType> creatingWithWizard = std::nullopt, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }

    QString name() const;
    // Stores the name as typed and moves `updatedAt` to now.
    void setName(const QString &name);

    // The stored text, or empty.
    QString identifier(Identifier which) const;
    // An empty text stores nothing. The bundle ID and package name are stored without surrounding
    // white space (a pasted space or line break breaks every store lookup); the App Store Connect
    // App ID is stored as typed.
    void setIdentifier(Identifier which, const QString &text);

    bool showsBundleID() const;
    // Both read the remote switch "enable_google" each time.
    bool showsPackageName() const;
    bool showsPlayCredentials() const;

    const std::optional<CredentialType> &creatingWithWizard() const { return m_creatingWithWizard; }
    void openWizard(CredentialType store);
    void closeWizard();
    // The wizard asks which app this is while the project has no package name.
    bool wizardAsksForApp() const;

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Project> m_project;
    std::optional<CredentialType> m_creatingWithWizard;
};
