// The steps around a run: the listing-length check with its AI auto-fix, and the actions of the
// results.

#include "app/ui/publish/PublishSheet.h"

#include "app/model/Project.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/FileReveal.h"
#include "app/ui/publish/PublishResults.h"

// Only the violations are dropped and announced; the chosen destination, locales and listing stay
// as they were.
void PublishSheet::backToEdit()
{
    m_listingViolations.clear();
    Q_EMIT changed();
}

void PublishSheet::startAutoFix()
{
    // A second request while a fix runs is ignored. The flag goes up before the task starts and
    // comes down only with its result, so the sheet never has two fixes editing one listing.
    if (m_autoFixRunning)
        return;
    m_autoFixError.reset();
    m_autoFixKeyringDoubt.reset();
    m_autoFixRunning = true;
    Q_EMIT changed();
    QCoro::connect(autoFixListing(m_listingViolations), this, [] {});
}

// The list is taken by value because the coroutine outlives the call, and m_listingViolations may
// be cleared or replaced while it waits.
QCoro::Task<void> PublishSheet::autoFixListing(QList<ListingViolation> violations)
{
    QPointer self(this);
    const std::shared_ptr<Project> project = m_project;
    ListingAutoFix::Services services = m_services.choice.autoFix;
    if (!services.aiReady)
        services.aiReady = m_services.choice.aiReady;
    // Read once: the fix and the sheet go by the same answer.
    const SecretPresence readiness = services.aiReady();
    services.aiReady = [readiness] { return readiness; };
    auto task = ListingAutoFix::run(project, std::move(violations), services);
    const std::optional<QString> note = co_await std::move(task);
    // The sheet may be destroyed during the wait, so members are reached only through `self` from
    // here on. The project stays valid either way, held by the local shared_ptr.
    if (!self)
        co_return;
    // Measured again from the project, with the destination and locales selected now, so
    // violations the fix could not resolve stay listed beside its note.
    self->m_listingViolations = project->listing().violations(self->destinationFamilies(), self->m_selectedLocales);
    self->m_autoFixError = note;
    if (readiness.cannotTell())
        self->m_autoFixKeyringDoubt = readiness.status();
    self->m_autoFixRunning = false;
    Q_EMIT self->changed();
}

void PublishSheet::readAutoFixReadiness()
{
    if (!m_autoFixKeyringDoubt || m_autoFixRunning)
        return;
    const SecretPresence readiness
        = m_services.choice.autoFix.aiReady ? m_services.choice.autoFix.aiReady() : m_services.choice.aiReady();
    if (readiness.cannotTell()) {
        setAutoFixError(ListingAutoFix::keyringNote(readiness.status()));
        setAutoFixKeyringDoubt(readiness.status());
        return;
    }
    // The keyring answers now: nothing stands in the fix's way, it can be asked for again.
    m_autoFixKeyringDoubt.reset();
    m_autoFixError.reset();
    Q_EMIT changed();
}

void PublishSheet::actOnAutoFixKeyring()
{
    if (!m_autoFixKeyringDoubt)
        return;
    // An answer changes the keyring's doubt, which reads the readiness again; a keyring that still
    // cannot tell may now say so differently.
    KeyringDoubt::actFor(this, *m_autoFixKeyringDoubt, [this] { readAutoFixReadiness(); });
}

// The given locales replace the whole selection, and the upload then starts at once without a list
// of cells to retry. Callers therefore pass the complete set to keep.
void PublishSheet::skipOverLimitLocales(const QSet<LocaleCode> &keeping)
{
    m_selectedLocales = keeping;
    m_listingViolations.clear();
    Q_EMIT changed();
    runStoreUpload(std::nullopt);
}

QSet<LocaleCode> PublishSheet::localesOverLimits() const
{
    QSet<LocaleCode> over;
    for (const ListingViolation &violation : m_listingViolations)
        over.insert(violation.locale);
    return over;
}

QSet<LocaleCode> PublishSheet::localesWithinLimits() const
{
    // With en, de and fr selected and two violations in de, the over-limit set holds de once and
    // the result is en and fr.
    return m_selectedLocales - localesOverLimits();
}

QString PublishSheet::finishedTitle(const PublishExporter::Summary &summary) const
{
    return PublishResults::finishedTitle(summary, m_lastRunWasStoreUpload);
}

QString PublishSheet::finishedMessage(const PublishExporter::Summary &summary) const
{
    return PublishResults::finishedMessage(summary, m_lastRunWasStoreUpload);
}

// The caller must pass a summary of its own, not a reference into m_summary, because retryCells()
// still reads it after the reset. The results page captures a copy for this reason.
void PublishSheet::retryFailed(const PublishExporter::Summary &summary)
{
    const QSet<LocaleCode> failed = failedExportLocales(summary);
    m_summary.reset();
    Q_EMIT changed();
    if (m_lastRunWasStoreUpload) {
        runStoreUpload(retryCells(summary));
        return;
    }
    if (!m_lastParentFolder)
        return;
    // An empty set of failed locales becomes nullopt, not an empty filter.
    startExport(*m_lastParentFolder, failed.isEmpty() ? std::nullopt : std::optional(failed));
}

void PublishSheet::revealFolder(const QString &folder)
{
    FileReveal::reveal(folder);
}

void PublishSheet::closeAfterRun()
{
    m_summary.reset();
    Q_EMIT changed();
    Q_EMIT closeRequested();
}
