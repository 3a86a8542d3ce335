#include "app/core/KeyringAnswers.h"
#include "app/core/SecretWrite.h"
#include "app/ui/settings/CredentialWizardView.h"

#include "app/core/UserFacing.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/model/CredentialSet.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/settings/CredentialWizardViewWidget.h"

CredentialWizardView::CredentialWizardView(CredentialWizardModel *model, ModelContext &context,
    std::shared_ptr<Project> project, QString finishLabel, OnComplete onComplete, std::function<void()> dismiss,
    QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_context(context)
    , m_project(std::move(project))
    , m_finishLabel(std::move(finishLabel))
    , m_onComplete(std::move(onComplete))
    , m_dismiss(std::move(dismiss))
{
    m_model->setParent(this);
    connect(m_model, &CredentialWizardModel::changed, this, &CredentialWizardView::changed);
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        settleUnconfirmedSave();
        resumeRefusedSave();
    });
}

void CredentialWizardView::resumeRefusedSave()
{
    // Unlocked or made elsewhere (the window's notice, the desktop's own tool): the save the
    // keyring refused goes on, with the key still in the wizard.
    if (!m_saveKeyring || m_actingOnKeyring || KeyringAnswers::shared().inDoubt() || KeyringAnswers::shared().noKeyring())
        return;
    if (m_model->isLastStep() && primaryEnabled())
        saveCredential();
}

void CredentialWizardView::settleUnconfirmedSave()
{
    if (!m_model->hasUnconfirmedSecret())
        return;
    switch (m_model->unconfirmedSecret()) {
    case SecretAnswer::found:
        // The key landed: the save finishes as if the keyring had said so at once.
        saveCredential();
        return;
    case SecretAnswer::none:
        // The keyring has answered: the write it had will not land any more.
        m_model->forgetUnconfirmedSecret();
        m_saveError = QStringLiteral("The system keyring didn't keep the key, so nothing was saved. Press %1 to try "
                                     "again.")
                          .arg(m_finishLabel);
        Q_EMIT changed();
        return;
    case SecretAnswer::cannotTell:
        return;
    }
}

QWidget *CredentialWizardView::make(ModelContext &context, Request request, std::function<void()> dismiss)
{
    auto *model = new CredentialWizardModel(request.store, request.asksForApp, request.collectsCredential,
        request.appName, std::move(request.services));
    auto *view = new CredentialWizardView(model, context, std::move(request.project), request.finishLabel,
        std::move(request.onComplete), std::move(dismiss));
    auto *widget = new CredentialWizardViewWidget(view);
    view->setParent(widget);
    TelemetryScreenBinding::attach(widget, TelemetryScreen::credentialWizard);
    return widget;
}

QWidget *CredentialWizardView::present(QWidget *over, ModelContext &context, Request request)
{
    auto holder = std::make_shared<QPointer<QWidget>>();
    QWidget *widget = make(context, std::move(request), [holder] {
        if (*holder)
            SheetHost::of(*holder)->dismiss(*holder);
    });
    *holder = widget;
    SheetHost::Size size;
    size.ideal = QSize(640, 720);
    size.minimum = QSize(600, 480);
    SheetHost::of(over)->present(widget, size, over);
    return widget;
}

QString CredentialWizardView::displayName(CredentialType store)
{
    switch (store) {
    case CredentialType::appStoreConnect:
        return QStringLiteral("App Store Connect");
    case CredentialType::googlePlay:
        return QStringLiteral("Google Play Console");
    case CredentialType::github:
        return QStringLiteral("GitHub");
    }
    return {};
}

QString CredentialWizardView::headerTitle() const
{
    return QStringLiteral("Set up ") + displayName(m_model->store());
}

bool CredentialWizardView::primaryEnabled() const
{
    const auto step = m_model->currentStep();
    return step && m_model->canAdvance(*step);
}

bool CredentialWizardView::primaryShowsProgress() const
{
    const auto step = m_model->currentStep();
    return step && step->isVerifyStep && m_model->verifyStatus().kind() == VerifyStatus::Kind::verifying;
}

QString CredentialWizardView::primaryButtonTitle() const
{
    return m_model->isLastStep() ? m_finishLabel : QStringLiteral("Continue");
}

bool CredentialWizardView::showsClipboardOffer(const WizardStep &step)
{
    return !step.fields.isEmpty() && !step.isVerifyStep;
}

ErrorContext CredentialWizardView::errorContext() const
{
    if (m_model->store() == CredentialType::appStoreConnect) {
        return ErrorContext(QStringLiteral("Connecting an App Store Connect API key (Issuer ID, Key ID and .p8 file) "
                                           "in the guided credential setup wizard"),
            QStringLiteral("App Store Connect API"), QStringLiteral("iOS app"));
    }
    return ErrorContext(
        QStringLiteral("Connecting a Google Play service-account JSON key in the guided credential setup wizard"),
        QStringLiteral("Google Play Android Developer API"), QStringLiteral("Android app"));
}

void CredentialWizardView::requestClose(DiscardAnchor anchor)
{
    if (m_model->hasUnsavedInput()) {
        m_discardAnchor = anchor;
        Q_EMIT changed();
        return;
    }
    if (m_dismiss)
        m_dismiss();
}

void CredentialWizardView::keepSettingUp()
{
    m_discardAnchor.reset();
    Q_EMIT changed();
}

void CredentialWizardView::discard()
{
    m_discardAnchor.reset();
    Q_EMIT changed();
    if (m_dismiss)
        m_dismiss();
}

void CredentialWizardView::popoverClosed(DiscardAnchor anchor)
{
    if (m_discardAnchor != anchor)
        return;
    m_discardAnchor.reset();
    Q_EMIT changed();
}

void CredentialWizardView::goBack()
{
    if (showsBack())
        m_model->setStepIndex(m_model->stepIndex() - 1);
}

void CredentialWizardView::advanceOrFinish()
{
    if (!primaryEnabled())
        return;
    if (m_model->isLastStep())
        saveCredential();
    else
        m_model->setStepIndex(m_model->stepIndex() + 1);
}

void CredentialWizardView::saveCredential()
{
    std::shared_ptr<CredentialSet> saved;
    m_saveKeyring.reset();
    try {
        saved = m_model->save(m_context, m_project);
    } catch (const SecretWriteUnconfirmed &) {
        // Not a failure: the key may be kept; looked at again once the keyring answers.
        m_saveError = QStringLiteral("Couldn't confirm the save: the system keyring didn't answer in time. Brevano "
                                     "checks again once it answers, and finishes the save if the key was kept.");
        Q_EMIT changed();
        return;
    } catch (const std::exception &error) {
        m_saveError = UserFacing::report(error, UserFacing::Activity::credentials, QStringLiteral(__FILE__), __LINE__);
        // Refused before anything was written: the user can make or unlock the keyring right here,
        // without leaving the verified key behind.
        if (const auto *refused = dynamic_cast<const SecretStoreError *>(&error);
            refused && (refused->status() == SecretStore::Status::noKeyring || refused->status() == SecretStore::Status::locked))
            m_saveKeyring = refused->status();
        Haptics::perform();
        Q_EMIT changed();
        return;
    }
    Haptics::perform();
    // Copied: the callback may close the screen that owns this sheet.
    const OnComplete onComplete = m_onComplete;
    const std::function<void()> dismiss = m_dismiss;
    if (onComplete)
        onComplete(saved);
    if (dismiss)
        dismiss();
}

QString CredentialWizardView::saveKeyringActionTitle() const
{
    return m_saveKeyring ? KeyringDoubt::actionTitle(*m_saveKeyring) : QString();
}

void CredentialWizardView::actOnSaveKeyring()
{
    if (!m_saveKeyring || m_actingOnKeyring)
        return;
    m_actingOnKeyring = true;
    Q_EMIT changed();
    [](QPointer<CredentialWizardView> self, SecretStore::Status why) -> QCoro::Task<void> {
        auto acting = self->m_model->services().actOnKeyring(why);
        const SecretStore::Status answer = co_await std::move(acting);
        if (!self)
            co_return;
        self->m_actingOnKeyring = false;
        // Made or unlocked: the save the user asked for goes on, with the key still in the wizard
        // (unless the keyring's answer elsewhere has made it already).
        if (answer == SecretStore::Status::success && self->m_saveKeyring && self->m_model->isLastStep()
            && self->primaryEnabled()) {
            self->saveCredential();
            co_return;
        }
        if (why == SecretStore::Status::noKeyring && answer == SecretStore::Status::noKeyring)
            self->m_saveError = tr("No keyring was created.") + QLatin1Char(' ') + SecretStore::describe(answer);
        Q_EMIT self->changed();
    }(QPointer<CredentialWizardView>(this), *m_saveKeyring);
}

void CredentialWizardView::stepShown()
{
    const auto step = m_model->currentStep();
    if (step && step->isVerifyStep && m_model->verifyStatus().kind() == VerifyStatus::Kind::unverified)
        m_model->verify();
}
