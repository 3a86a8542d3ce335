/*
 * Holds the state behind choosing, checking and deleting a credential, while the selection itself
 * stays with the host and is read through a callback each time. `refresh` is the hub: model
 * insertions, removals, edits and keyring answers lead to it, and it rebuilds the list, badges and
 * keyring doubts before emitting `changed`. The status line and button title are computed from
 * that snapshot on request. `verify` is a coroutine, so after each wait it confirms that the
 * picker still exists, and for a store check also that its verdict still applies.
 */
#include "app/ui/projects/CredentialPicker.h"

#include "app/core/KeyringAnswers.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/verify/CredentialVerification.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>

namespace {

// Days are counted between local calendar dates, not in blocks of 24 hours: 23:50 seen at 00:10 is
// "yesterday", though only 20 minutes have passed. Within the same day integer division rounds
// down, so 3,660 seconds give 61 minutes and then "1 hour ago". A time in the future gives zero or
// negative days and minutes, and reads "just now". From 30 days on the date is written out.
QString relativeDate(const QDateTime &when)
{
    const qint64 days = when.toLocalTime().date().daysTo(QDate::currentDate());
    if (days <= 0) {
        const qint64 minutes = when.secsTo(QDateTime::currentDateTimeUtc()) / 60;
        if (minutes < 1)
            return QObject::tr("just now");
        if (minutes < 60)
            return minutes == 1 ? QObject::tr("1 minute ago") : QObject::tr("%1 minutes ago").arg(minutes);
        const qint64 hours = minutes / 60;
        return hours == 1 ? QObject::tr("1 hour ago") : QObject::tr("%1 hours ago").arg(hours);
    }
    if (days == 1)
        return QObject::tr("yesterday");
    if (days < 30)
        return QObject::tr("%1 days ago").arg(days);
    return QObject::tr("on %1").arg(QLocale().toString(when.toLocalTime().date(), QLocale::LongFormat));
}

} // namespace

CredentialPicker::CredentialPicker(ModelContext &context, CredentialType type,
    std::function<std::optional<QUuid>()> selection, std::function<void(std::optional<QUuid>)> setSelection,
    std::function<void()> onCreateNew, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_type(type)
    , m_selection(std::move(selection))
    , m_setSelection(std::move(setSelection))
    , m_onCreateNew(std::move(onCreateNew))
    , m_services(std::move(services))
{
    // Each service left empty gets its real implementation, so a caller can replace one and keep
    // the others. This has to happen before the `refresh` at the end of the constructor, which
    // already calls `completeness`.
    if (!m_services.verify)
        m_services.verify = [](std::shared_ptr<CredentialSet> credential) {
            return CredentialVerification::verifySaved(std::move(credential), PlayContext());
        };
    if (!m_services.deleteSecret)
        m_services.deleteSecret = [](const QUuid &id) { CredentialSync::deleteSecret(id); };
    if (!m_services.deleteMeta)
        m_services.deleteMeta = [](const QUuid &id) { CredentialSync::deleteMeta(id); };
    if (!m_services.completeness)
        m_services.completeness = [](const CredentialSet &credential) { return CredentialSync::completeness(credential); };
    if (!m_services.actOnKeyring)
        m_services.actOnKeyring = [](SecretStore::Status why) { return KeyringDoubt::act(why); };
    // Badges the keyring could not tell are worked out again once it answers.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, &CredentialPicker::refresh);
    // ... and when it turns out there is no keyring yet, or one is made.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::noKeyringChanged, this, &CredentialPicker::refresh);
    // Insertions and removals of other kinds of object are ignored, because a refresh asks the
    // keyring about each credential of this type.
    auto onObject = [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::credentialSet)
            refresh();
    };
    connect(&m_context, &ModelContext::objectInserted, this, onObject);
    connect(&m_context, &ModelContext::objectRemoved, this, onObject);
    // Recorded before the first refresh so that the initial selection does not count as a change.
    m_lastSelection = m_selection();
    refresh();
}

// Called for each credential on every refresh, so the connection must be unique or one edit would
// trigger as many refreshes as there had been before. Qt can only recognise duplicates for member
// function slots; a lambda here would not work with this flag.
void CredentialPicker::watch(const std::shared_ptr<CredentialSet> &credential)
{
    connect(credential.get(), &PersistentObject::changed, this, &CredentialPicker::refresh, Qt::UniqueConnection);
}

void CredentialPicker::refresh()
{
    m_all = m_context.fetch<CredentialSet>();
    // Newest first; the stable sort keeps credentials with equal creation times in the order they
    // were fetched.
    std::stable_sort(m_all.begin(), m_all.end(), [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    m_badges.clear();
    m_doubts.clear();
    for (const auto &credential : std::as_const(m_all)) {
        // Watched before the type check, since the selection may name a credential of another type
        // and its name or verification can change too.
        watch(credential);
        if (credential->type() != m_type)
            continue;
        const SecretPresence complete = m_services.completeness(*credential);
        // A secret missing only because there is no keyring yet to keep it in is named so.
        const std::optional<SecretStore::Status> none = complete.isNone() ? KeyringDoubt::ofNone() : std::nullopt;
        if (complete.cannotTell())
            m_doubts.insert(credential->id(), complete.status());
        else if (none)
            m_doubts.insert(credential->id(), *none);
        // The order decides which badge wins. A doubt about the keyring hides an earlier
        // successful verification, so a verified credential in a locked keyring shows the lock.
        // Verified comes next, then a secret that was found but never checked, which gets no mark;
        // what remains is incomplete.
        m_badges.insert(credential->id(), complete.cannotTell() || none ? Badge::keyringCannotTell
                : credential->isVerified()                      ? Badge::verified
                : complete.isFound()                            ? Badge::none
                                                                : Badge::incomplete);
    }
    const std::optional<QUuid> now = m_selection();
    // A verdict or a running check belongs to the previous selection, so the status returns to
    // idle. With an unchanged selection the status survives, which is what lets `verify` set its
    // result and then refresh.
    if (now != m_lastSelection) {
        m_lastSelection = now;
        m_status = Status::idle;
        m_statusText.clear();
    }
    Q_EMIT changed();
}

QList<std::shared_ptr<CredentialSet>> CredentialPicker::filteredCredentials() const
{
    QList<std::shared_ptr<CredentialSet>> filtered;
    for (const auto &credential : m_all) {
        if (credential->type() == m_type)
            filtered << credential;
    }
    return filtered;
}

// Looks through the unfiltered list as of the last refresh, so a credential of another type is
// found as well. Null means either that nothing is selected or that the id is not in the list;
// `isStale` tells the two apart.
std::shared_ptr<CredentialSet> CredentialPicker::selectedCredential() const
{
    const std::optional<QUuid> id = m_selection();
    if (!id)
        return nullptr;
    for (const auto &credential : m_all) {
        if (credential->id() == *id)
            return credential;
    }
    return nullptr;
}

bool CredentialPicker::isStale() const
{
    return m_selection().has_value() && !selectedCredential();
}

// The first matching case wins: a deleted selection, then the check made in this session, then a
// keyring doubt, then the stored verification. While a check runs the line is empty, as the button
// title reports the progress.
CredentialPicker::StatusLine CredentialPicker::statusLine() const
{
    if (isStale())
        return {tr("Selected credential was deleted. Pick another or create a new one."),
            QStringLiteral("exclamationmark.triangle.fill"), Tone::red};
    switch (m_status) {
    case Status::verifying:
        return {};
    case Status::success:
        return {m_statusText, QStringLiteral("checkmark.seal.fill"), Tone::green};
    case Status::failure:
        return {m_statusText, QStringLiteral("xmark.octagon.fill"), Tone::red};
    case Status::idle:
        break;
    }
    if (const auto why = keyringDoubt())
        return {KeyringDoubt::message(*why), QStringLiteral("lock.fill"), Tone::secondary};
    const auto selected = selectedCredential();
    if (!selected)
        return {};
    // The date is dereferenced only after `isVerified` has been confirmed.
    if (selected->isVerified())
        return {tr("Verified ") + relativeDate(*selected->lastVerifiedAt()), QStringLiteral("checkmark.seal.fill"),
            Tone::green};
    return {tr("Not yet verified \u2014 press Verify before publishing."), QStringLiteral("questionmark.circle"),
        Tone::secondary};
}

QString CredentialPicker::verifyTitle() const
{
    if (m_status == Status::verifying)
        return tr("Verifying\u2026");
    if (const auto why = keyringDoubt())
        return KeyringDoubt::actionTitle(*why);
    const auto selected = selectedCredential();
    return selected && selected->isVerified() ? tr("Re-verify") : tr("Verify");
}

// The doubt recorded for the selected id comes first. A selected credential without one, including
// one of another type, gives nothing; the general question of whether a keyring exists is asked
// only when no credential is found.
std::optional<SecretStore::Status> CredentialPicker::keyringDoubt() const
{
    const std::optional<QUuid> id = m_selection();
    if (id && m_doubts.contains(*id))
        return m_doubts.value(*id);
    // With no keyring yet nothing chosen or new can be kept either: said before a key is picked.
    if (!selectedCredential())
        return KeyringDoubt::ofNone();
    return std::nullopt;
}

// The id is kept nowhere here: the host stores it, and the refresh reads back whatever the host
// accepted.
void CredentialPicker::select(std::optional<QUuid> id)
{
    m_setSelection(std::move(id));
    refresh();
}

void CredentialPicker::createNew()
{
    if (m_onCreateNew)
        m_onCreateNew();
}

// Runs one action at a time, with the `verifying` status as the lock: a second call during either
// wait returns at once. Depending on `keyringDoubt` it either acts on the keyring, which yields no
// verdict, or checks the credential against the store.
QCoro::Task<void> CredentialPicker::verify()
{
    std::shared_ptr<CredentialSet> credential = selectedCredential();
    if (m_status == Status::verifying)
        co_return;
    // The picker can be destroyed while the coroutine is suspended, so members are reached through
    // this pointer after each wait. The shared pointer above keeps the credential alive in the
    // same way.
    QPointer<CredentialPicker> self(this);
    if (const auto why = keyringDoubt()) {
        // Nothing to check against the store until the keyring tells whether the key is kept.
        m_status = Status::verifying;
        Q_EMIT changed();
        auto acting = m_services.actOnKeyring(*why);
        co_await std::move(acting);
        if (!self)
            co_return;
        // Set before the refresh, which leaves the status alone while the selection is unchanged;
        // otherwise the button would stay in its verifying state.
        self->m_status = Status::idle;
        self->refresh();
        co_return;
    }
    if (!credential)
        co_return;
    // Numbers this check. A later check or a confirmed delete raises the counter, so an older
    // coroutine can tell that the status no longer belongs to it.
    const quint64 check = ++m_check;
    const QUuid checked = credential->id();
    m_status = Status::verifying;
    m_statusText.clear();
    Q_EMIT changed();
    auto verifying = m_services.verify(credential);
    const VerifyStatus verdict = co_await std::move(verifying);
    if (!self)
        co_return;
    // A verdict for a credential that is no longer the one selected is not shown under another.
    if (check != self->m_check || self->m_selection() != std::optional(checked) || credential->isDeleted()) {
        // Only the latest check may clear the status. If check 1 returns after check 2 has
        // started, the numbers differ and the display of check 2 is left running.
        if (self->m_status == Status::verifying && check == self->m_check) {
            self->m_status = Status::idle;
            Q_EMIT self->changed();
        }
        co_return;
    }
    if (verdict.isSuccess()) {
        credential->setLastVerifiedAt(QDateTime::currentDateTimeUtc());
        try {
            self->m_context.save();
        } catch (const std::exception &) {
            // The verdict stands; autosave tries again with the next change.
        }
        self->m_status = Status::success;
    } else {
        self->m_status = Status::failure;
    }
    self->m_statusText = verdict.text();
    self->refresh();
    Q_EMIT self->changed();
}

// The pending state is read before it is overwritten, because the question goes out only on the
// step from nothing pending to something pending. With no credential selected nothing becomes
// pending and no question is asked.
void CredentialPicker::requestDelete()
{
    const bool asking = m_pendingDelete != nullptr;
    m_pendingDelete = selectedCredential();
    Q_EMIT changed();
    if (!asking && m_pendingDelete)
        Q_EMIT deleteQuestionRequested(m_pendingDelete->name());
}

void CredentialPicker::cancelDelete()
{
    m_pendingDelete.reset();
    Q_EMIT changed();
}

void CredentialPicker::confirmDelete()
{
    // Taking the credential out first makes a repeated confirm find null and do nothing but emit
    // `changed`. The local pointer keeps the object alive through its removal from the context.
    std::shared_ptr<CredentialSet> credential = std::exchange(m_pendingDelete, nullptr);
    if (!credential) {
        Q_EMIT changed();
        return;
    }
    const QUuid id = credential->id();
    // The host lets go of the id before the credential is removed, so the selection does not turn
    // stale. A selection that has moved to another credential in the meantime is kept.
    if (m_selection() == std::optional(id))
        m_setSelection(std::nullopt);
    try {
        m_services.deleteSecret(id);
    } catch (const std::exception &) {
        // The row goes regardless; a secret left behind is harmless without it.
    }
    m_services.deleteMeta(id);
    // The credential may already have been removed elsewhere while the question was open, so it is
    // removed only if it is still live in a context.
    if (!credential->isDeleted() && credential->modelContext())
        m_context.remove(credential.get());
    try {
        m_context.save();
    } catch (const std::exception &) {
    }
    // Makes a check still in flight outdated, so its verdict is dropped when it arrives and cannot
    // replace the idle status set here.
    ++m_check;
    m_status = Status::idle;
    m_statusText.clear();
    m_lastSelection = m_selection();
    refresh();
}

QString CredentialPicker::deleteTitle(const QString &name)
{
    return tr("Delete \"%1\"?").arg(name);
}

QString CredentialPicker::deleteMessage()
{
    return tr("Any project using this credential will need a replacement before it can upload to the store. The "
              "keyring secret will also be erased.");
}
