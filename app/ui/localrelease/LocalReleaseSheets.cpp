/*
 * Turns three states of the model into windows over one widget. Each change signal runs one pass
 * that looks at the confirmation, the missing needs and the celebration in turn, raises what is
 * newly set and takes down a needs sheet or celebration whose state is gone. Answers travel back
 * into the model, whose next change signal starts the following pass.
 */
#include "app/ui/localrelease/LocalReleaseSheets.h"

#include "app/model/ModelContext.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SuccessCelebration.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "app/ui/localrelease/ReleaseNeedsSheetModel.h"
#include "app/ui/localrelease/ReleaseNeedsSheetWidget.h"

#include <QWidget>

LocalReleaseSheets *LocalReleaseSheets::attach(QWidget *over, LocalReleaseSection *model)
{
    return new LocalReleaseSheets(over, model);
}

LocalReleaseSheets::LocalReleaseSheets(QWidget *over, LocalReleaseSection *model)
    : QObject(over)
    , m_over(over)
    , m_model(model)
{
    connect(model, &LocalReleaseSection::changed, this, &LocalReleaseSheets::sync);
    // Picks up a state that was already set before the connection, for which no signal would come.
    sync();
}

void LocalReleaseSheets::sync()
{
    if (!m_model)
        return;
    confirm();
    collectNeeds();
    celebrate();
}

void LocalReleaseSheets::confirm()
{
    LocalReleaseSection *model = m_model;
    if (!model->confirming()) {
        m_askedFor.reset();
        return;
    }
    // The model signals for many reasons while the alert is up; remembering the platform asked for
    // keeps a second alert from stacking on the first.
    if (m_askedFor == model->confirming())
        return;
    const ReleasePlatform platform = *model->confirming();
    m_askedFor = platform;
    Alert alert;
    alert.title = model->confirmationTitle();
    alert.message = model->confirmationMessage(platform);
    alert.buttons = {{LocalReleaseSection::tr("Cancel"), Alert::Button::Role::cancel},
        {LocalReleaseSection::tr("Release"), Alert::Button::Role::primary}};
    QPointer<LocalReleaseSection> guard(model);
    AlertPresenter::present(m_over, alert, [guard, platform](int button) {
        // An answer counts only while the model still asks about this platform: an iOS alert
        // answered after the question moved to Android does nothing.
        if (!guard || guard->confirming() != platform)
            return;
        if (button == 1)
            guard->confirmRelease(platform);
        else
            guard->dismissConfirmation();
    });
}

void LocalReleaseSheets::collectNeeds()
{
    LocalReleaseSection *model = m_model;
    if (!model->collecting()) {
        if (m_needs)
            SheetHost::of(m_over)->dismiss(m_needs);
        return;
    }
    if (m_needs)
        return;
    const auto target = model->needsTarget();
    if (!target) {
        // The target went away while the sheet was asked for: nothing to collect.
        model->dismissNeeds();
        return;
    }
    QPointer<LocalReleaseSection> guard(model);
    auto *needs = new ReleaseNeedsSheetModel(*model->collecting(), target, model->project(), &model->context(), [guard] {
        if (guard)
            guard->needsSatisfied();
    }, ReleaseNeedsSheetModel::Services {});
    QWidget *sheet = ReleaseNeedsSheetWidget::present(m_over, needs, &model->context());
    m_needs = sheet;
    SheetHost *host = SheetHost::of(m_over);
    connect(host, &SheetHost::dismissed, this, [this, sheet](QWidget *content) {
        // The host reports other sheets here too, so only the one raised above may clear the
        // state.
        if (content != sheet)
            return;
        // When the pass itself took the sheet down, collecting is already empty and must not be
        // dismissed twice.
        if (m_model && m_model->collecting())
            m_model->dismissNeeds();
    });
}

void LocalReleaseSheets::celebrate()
{
    LocalReleaseSection *model = m_model;
    if (!model->celebration()) {
        if (m_celebration)
            SheetHost::of(m_over)->dismiss(m_celebration);
        return;
    }
    if (m_celebration)
        return;
    QPointer<LocalReleaseSection> guard(model);
    m_celebration = UploadedCelebration::present(m_over, *model->celebration(), [guard] {
        if (guard && guard->celebration())
            guard->dismissCelebration();
    });
}
