#pragma once

#include "app/model/CredentialType.h"
#include "app/model/ReleasePlatform.h"

#include <QPointer>
#include <QFrame>
#include <functional>
#include <memory>

class CredentialSet;
class GitSetupCard;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The repository setup card on screen: the checklist, the repository card, a build section per
// platform, the local packages, the build details and the connect footer in a column of cards,
// or the connect run's progress once it has started. Rebuilt when what is shown changes; the
// field being typed in keeps its focus.
class GitSetupCardWidget : public QFrame
{
    Q_OBJECT
public:
    // The credential wizard's sheet for `store`: `onComplete` gets the saved key (null: none),
    // `dismiss` closes the sheet. Given by the composition root, which knows the wizard.
    struct WizardRequest
    {
        CredentialType store = CredentialType::appStoreConnect;
        bool asksForApp = false;
        QString appName;
        std::function<void(std::shared_ptr<CredentialSet>)> onComplete;
        std::function<void()> dismiss;
    };
    using WizardHost = std::function<QWidget *(WizardRequest request)>;

    // Takes the model (it becomes the widget's child); the first show restores and loads.
    explicit GitSetupCardWidget(GitSetupCard *model, WizardHost wizardHost = {}, QWidget *parent = nullptr);

    GitSetupCard *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    QString shape() const;
    void rebuild();
    void presentWizardIfAsked();
    void openRepositoryPicker();
    // The file picker; `chosen` is called only while the model is still there.
    void chooseFile(const QString &title, const QStringList &filters, std::function<void(const QString &)> chosen);
    void offerKeystoreSave();

    QWidget *needsCard();
    QWidget *repositoryCard();
    QWidget *repositoryHeader(QWidget *parent);
    QVBoxLayout *folderArea(QWidget *card);
    QWidget *buildCard(ReleasePlatform platform);
    QHBoxLayout *keyRow(ReleasePlatform platform, QWidget *card);
    QWidget *signingSection(QWidget *parent);
    QVBoxLayout *keystoreSection(QWidget *card);
    QWidget *localPackagesCard();
    QWidget *buildDetailsCard();
    QWidget *footer();
    QWidget *progressCard();
    QWidget *limitCard();

    QPointer<GitSetupCard> m_model;
    WizardHost m_wizardHost;
    QPointer<QWidget> m_wizard;
    QString m_offeredSave; // the created keystore last offered for saving
    QVBoxLayout *m_column = nullptr;
    QFrame *m_content = nullptr;
    QString m_shape;
    QPointer<QWidget> m_connect;
    QPointer<QLabel> m_caption;
};
