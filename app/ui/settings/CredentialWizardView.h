#pragma once

#include "app/ai/ErrorContext.h"
#include "app/ui/settings/CredentialWizardModel.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;
class Project;
class QWidget;

// The credential wizard sheet: one page per step, Back and a primary button that goes on (and on
// the last step saves), verification when the verify page shows, and a discard confirmation when
// closing would lose input. It hands the saved credential to its opener once and closes itself;
// a cancel never calls back. Main thread.
//
// Openers use `present`:
//
//     CredentialWizardView::Request request;
//     request.store = CredentialType::appStoreConnect;
//     request.project = project;                 // or null
//     request.asksForApp = !project->bundleID(); // the "Which app is this?" step
//     request.collectsCredential = true;
//     request.appName = project->name();
//     request.finishLabel = tr("Save & return to Publish");
//     request.onComplete = [](std::shared_ptr<CredentialSet> saved) { ... };  // null: app step only
//     CredentialWizardView::present(window, context, std::move(request));
class CredentialWizardView : public QObject
{
    Q_OBJECT
public:
    enum class DiscardAnchor { cancel, close };
    using OnComplete = std::function<void(std::shared_ptr<CredentialSet>)>;

    struct Request
    {
        CredentialType store = CredentialType::appStoreConnect;
        std::shared_ptr<Project> project;
        bool asksForApp = false;
        bool collectsCredential = true;
        QString appName;
        QString finishLabel = QStringLiteral("Save");
        OnComplete onComplete;
        CredentialWizardModel::Services services;
    };

    // Shows the wizard as a sheet over `over`'s window (600 × 480 at least, 640 × 720 ideally) on
    // the given context (the active profile's). Returns the sheet's widget.
    static QWidget *present(QWidget *over, ModelContext &context, Request request);
    // The wizard's sheet widget alone, for a host that presents it itself; `dismiss` is called
    // when the wizard closes (saved or not).
    static QWidget *make(ModelContext &context, Request request, std::function<void()> dismiss);

    // Takes `model` as its child. `dismiss` closes the sheet.
    CredentialWizardView(CredentialWizardModel *model, ModelContext &context, std::shared_ptr<Project> project,
        QString finishLabel, OnComplete onComplete, std::function<void()> dismiss, QObject *parent = nullptr);

    CredentialWizardModel *model() const { return m_model; }
    const QString &finishLabel() const { return m_finishLabel; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    // Why the keyring refused the last save when the user can mend it here: `noKeyring` (none
    // yet) or `locked`. The page then offers Create Keyring or Unlock beside the error, and the
    // save is made once the keyring is there; the verified key is kept meanwhile.
    const std::optional<SecretStore::Status> &saveKeyring() const { return m_saveKeyring; }
    QString saveKeyringActionTitle() const;
    // The desktop's prompt is open.
    bool isActingOnKeyring() const { return m_actingOnKeyring; }
    void actOnSaveKeyring();
    const std::optional<DiscardAnchor> &discardAnchor() const { return m_discardAnchor; }

    // "App Store Connect", "Google Play Console", "GitHub".
    static QString displayName(CredentialType store);
    QString headerTitle() const; // "Set up " + display name
    bool showsBack() const { return m_model->stepIndex() >= 1; }
    bool showsPrimary() const { return m_model->currentStep().has_value(); }
    bool primaryEnabled() const;
    // On a verify step while the check runs: the "Verifying…" row.
    bool primaryShowsProgress() const;
    // `finishLabel` on the last step, else "Continue".
    QString primaryButtonTitle() const;
    // The offer stands on pages with inputs, never on the verify page.
    static bool showsClipboardOffer(const WizardStep &step);
    ErrorContext errorContext() const;

    // Cancel (and Escape) and the header's close button.
    void requestClose(DiscardAnchor anchor);
    void keepSettingUp();
    void discard();
    // The popover of `anchor` was closed from outside.
    void popoverClosed(DiscardAnchor anchor);
    void goBack();
    void advanceOrFinish();
    void saveCredential();
    // What a page does when it shows: the verify page checks an unverified key.
    void stepShown();
    // Once the keyring answers: a save whose key it did not confirm finishes if the key is kept,
    // else says that nothing was saved.
    void settleUnconfirmedSave();
    // Once the keyring answers: a save it refused for want of a keyring or an unlock is made.
    void resumeRefusedSave();

Q_SIGNALS:
    void changed();

private:
    CredentialWizardModel *m_model;
    ModelContext &m_context;
    std::shared_ptr<Project> m_project;
    QString m_finishLabel;
    OnComplete m_onComplete;
    std::function<void()> m_dismiss;
    std::optional<QString> m_saveError;
    std::optional<SecretStore::Status> m_saveKeyring;
    bool m_actingOnKeyring = false;
    std::optional<DiscardAnchor> m_discardAnchor;
};
