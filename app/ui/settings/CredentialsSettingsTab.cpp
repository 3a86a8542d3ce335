/*
 * Lists credentials by store type and adds or deletes them, coping with a keyring that may be
 * locked, slow or absent. The model holds the state (the type being added, the delete awaiting an
 * answer, the delete the keyring left open) and announces changes through the one signal
 * `changed`; the widget answers by reading everything again in sync(). Clicks go the other way,
 * into model methods, so the wizard and the delete question open from model state and signals, not
 * from the buttons. A delete erases the secret first and touches the description and the
 * credential only after that; if the keyring gives no confirmation, the id waits until
 * KeyringAnswers reports again.
 */
#include "app/ui/settings/CredentialsSettingsTab.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretWrite.h"
#include "app/model/RemoteFlags.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/profiles/ProfileAvatar.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/StatusPill.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/settings/CredentialWizardView.h"
#include "app/ui/settings/SettingsComponents.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/settings/WizardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

// The context and the profile store are kept as references, so both must outlive this object.
// Their separate signals are folded into `changed`, which carries no detail: a listener has to
// read the whole state again.
CredentialsSettingsTab::CredentialsSettingsTab(
    ModelContext &context, ProfileStore &profiles, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_profiles(profiles)
    , m_services(std::move(services))
    , m_syncKey(ProfileSpace::currentScopedKey(QStringLiteral("credentialSyncEnabled")))
{
    // Filled in here when the caller gave no function, so showsGooglePlay() can call it without a
    // check; calling an empty std::function would throw.
    if (!m_services.googleEnabled)
        m_services.googleEnabled = [] { return RemoteFlags::enableGoogle(); };
    // The list follows the store: the wizard, a restore or a delete elsewhere.
    connect(&m_context, &ModelContext::objectInserted, this, &CredentialsSettingsTab::changed);
    connect(&m_context, &ModelContext::objectRemoved, this, &CredentialsSettingsTab::changed);
    connect(&m_context, &ModelContext::saved, this, &CredentialsSettingsTab::changed);
    connect(&m_profiles, &ProfileStore::profilesChanged, this, &CredentialsSettingsTab::changed);
    connect(&m_profiles, &ProfileStore::activeIDChanged, this, &CredentialsSettingsTab::changed);
    // Rows the keyring could not tell about are read again once it answers.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        // Settled before the signal, so the listeners read the outcome of an open delete and not
        // the state before it.
        settleUnconfirmedDelete();
        Q_EMIT changed();
    });
    // ... and told anew when it turns out there is no keyring yet.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::noKeyringChanged, this, &CredentialsSettingsTab::changed);
}

// Finishes or gives up the delete that confirmDelete() could not get confirmed. There are four
// ways out: the credential is already gone, the keyring still can't tell (the id is kept for the
// next answer), the key is still there (the credential stays and the error says so), or the key is
// gone and the rest is removed. It emits nothing itself; the caller sends `changed`.
void CredentialsSettingsTab::settleUnconfirmedDelete()
{
    if (!m_unconfirmedDelete)
        return;
    // Looked up again by id, because the credential may have been removed elsewhere while the
    // keyring was silent. Then there is nothing left to finish.
    const auto credential = m_context.find<CredentialSet>(*m_unconfirmedDelete);
    if (!credential) {
        m_unconfirmedDelete.reset();
        return;
    }
    const SecretPresence kept = CredentialSync::secretKept(*m_unconfirmedDelete);
    if (kept.cannotTell())
        return;
    // From here on the keyring has given a definite answer, so the id is dropped in both outcomes
    // and a later answer does not replay this delete.
    m_unconfirmedDelete.reset();
    if (kept.isFound()) {
        m_deleteError = tr("The system keyring still has the key of \u201C%1\u201D, so it wasn't deleted. You can "
                           "delete it again.")
                            .arg(credential->name());
        return;
    }
    // The key went: the deletion finishes as one the keyring had confirmed at once.
    m_deleteError.reset();
    removeCredential(credential);
}

// The second half of a delete, shared by the immediate and the late path. Call it only once the
// secret is gone: removing the credential earlier would leave a secret that no row leads to.
void CredentialsSettingsTab::removeCredential(const std::shared_ptr<CredentialSet> &credential)
{
    // The description goes as well as the credential, since a credential can be rebuilt from it.
    CredentialSync::deleteMeta(credential->id());
    m_context.remove(credential.get());
    try {
        // A failed save is swallowed on purpose: the secret is already erased, so there is nothing
        // to roll back to.
        m_context.save();
    } catch (const std::exception &) {
        // Kept in memory; the next autosave tries again.
    }
}

// Fetches every credential and filters by type on each call, so the result is a fresh snapshot.
// The shared pointers in it keep their credentials alive while the caller uses the list.
QList<std::shared_ptr<CredentialSet>> CredentialsSettingsTab::credentials(CredentialType type) const
{
    QList<std::shared_ptr<CredentialSet>> list;
    for (const auto &credential : m_context.fetch<CredentialSet>())
        if (credential->type() == type)
            list.append(credential);
    // The comparison is strictly greater, as the sort requires, and puts later dates first.
    // Credentials with the same date keep the order the fetch gave them, so equal rows don't swap
    // places between rebuilds.
    std::stable_sort(list.begin(), list.end(),
        [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    return list;
}

// Asked anew each time and not cached, so a switch that flips shows at the next sync().
bool CredentialsSettingsTab::showsGooglePlay() const
{
    return m_services.googleEnabled();
}

bool CredentialsSettingsTab::showsProfileNotice() const
{
    return m_profiles.profiles().size() >= 2;
}

// Falls back to the personal profile when no listed profile has the active id, so the notice has a
// name and an avatar to show.
Profile CredentialsSettingsTab::activeProfile() const
{
    for (const Profile &profile : m_profiles.profiles())
        if (profile.id == m_profiles.activeID())
            return profile;
    return Profile::personal();
}

QString CredentialsSettingsTab::profileNoticeText() const
{
    return tr("Saved to %1. Other profiles can't see these accounts.").arg(activeProfile().name);
}

// A key that was never written counts as on; only a stored false turns it off.
bool CredentialsSettingsTab::credentialSyncEnabled() const
{
    return UserDefaults::standard().boolValue(m_syncKey).value_or(true);
}

// Does nothing when the value is already the effective one. This also ends the loop that could
// arise from the widget: `changed` runs sync(), which sets the toggle, whose toggled signal leads
// back here.
void CredentialsSettingsTab::setCredentialSyncEnabled(bool on)
{
    if (on == credentialSyncEnabled())
        return;
    UserDefaults::standard().setValue(m_syncKey, on);
    // Run after the new value is stored, so code that reads the setting during the restore finds
    // it on. Turning it off leaves existing descriptions alone.
    if (on)
        CredentialSync::restoreMissingCredentials(m_context);
    Q_EMIT changed();
}

// Only records the wish. The widget sees it in sync() and opens the wizard; the type stays set
// until wizardClosed(), so every `changed` in between still reports an open request.
void CredentialsSettingsTab::add(CredentialType type)
{
    m_adding = type;
    Q_EMIT changed();
}

void CredentialsSettingsTab::wizardClosed()
{
    m_adding.reset();
    Q_EMIT changed();
}

// Passing null clears the waiting delete and asks nothing.
void CredentialsSettingsTab::requestDelete(std::shared_ptr<CredentialSet> credential)
{
    // Read before the member is overwritten: only the step from no waiting delete to one raises
    // the question, so a further request doesn't stack a second alert.
    const bool asking = m_pendingDelete != nullptr;
    m_pendingDelete = std::move(credential);
    Q_EMIT changed();
    // The member is tested again because a listener of `changed` may have cleared it in the
    // meantime.
    if (!asking && m_pendingDelete)
        Q_EMIT deleteQuestionRequested();
}

void CredentialsSettingsTab::cancelDelete()
{
    m_pendingDelete.reset();
    Q_EMIT changed();
}

// Runs after the user agreed. The steps go from the secret to the description to the credential,
// and a failure at the first step leaves the other two untouched, so the delete can be repeated.
void CredentialsSettingsTab::confirmDelete()
{
    // Takes the credential and empties the member in one step, so every way out below leaves no
    // question waiting and the next requestDelete() asks again.
    const std::shared_ptr<CredentialSet> credential = std::exchange(m_pendingDelete, nullptr);
    m_deleteError.reset();
    // Gone meanwhile (deleted elsewhere): nothing to do.
    if (!credential || !m_context.find<CredentialSet>(credential->id())) {
        Q_EMIT changed();
        return;
    }
    const QUuid id = credential->id();
    m_unconfirmedDelete.reset();
    try {
        // Either returns, which lets the removal below go ahead, or throws. The unconfirmed case
        // is caught ahead of the general one because handlers are tried in order, and a broader
        // handler placed first could take it and report a plain failure.
        CredentialSync::deleteSecret(id);
    } catch (const SecretWriteUnconfirmed &) {
        // The key may be gone already: the credential stays until the keyring tells.
        m_unconfirmedDelete = id;
        m_deleteError = tr("Brevano couldn't confirm that \u201C%1\u201D was deleted: the system keyring didn't "
                           "answer in time. It stays here until the keyring answers; Brevano then finishes the "
                           "deletion if its key is gone.")
                            .arg(credential->name());
        Q_EMIT changed();
        return;
    } catch (const std::exception &error) {
        // The credential stays, so its secret is never left behind without a way to reach it.
        // Said first: the keyring's sentence alone ("…is locked. Unlock it and try again.") does
        // not tell that nothing was deleted.
        m_deleteError = tr("\u201C%1\u201D wasn't deleted.").arg(credential->name()) + QLatin1Char(' ')
            + UserFacing::report(error, UserFacing::Activity::credentials, QStringLiteral(__FILE__), __LINE__);
        Q_EMIT changed();
        return;
    }
    // Reached only when deleteSecret() returned without throwing; both handlers leave the method
    // before this.
    removeCredential(credential);
    Q_EMIT changed();
}

QString CredentialsSettingsTab::deleteTitle() const
{
    // Empty when no delete is waiting, so read it while the question is being put together, before
    // confirmDelete() or cancelDelete() clears the credential.
    return m_pendingDelete ? QStringLiteral("Delete \"%1\"?").arg(m_pendingDelete->name()) : QString();
}

QString CredentialsSettingsTab::deleteMessage()
{
    return tr("Any project using this credential will need a replacement before it can upload to the store. The "
              "secret in the system keyring will also be erased \u2014 including its shared description, so Brevano can't "
              "rebuild it.");
}

void CredentialsSettingsTab::appeared()
{
    CredentialSync::restoreMissingCredentials(m_context);
}

// The order of the tests matters. Doubt comes first, so a locked keyring is not read as a missing
// key; a missing key comes before the verified mark, so a credential that was verified once but
// has lost its secret reads "Incomplete" and not "Verified".
QString CredentialsSettingsTab::rowStatus(const CredentialSet &credential)
{
    const SecretPresence complete = CredentialSync::completeness(credential);
    if (complete.cannotTell())
        return KeyringDoubt::badge(complete.status());
    if (complete.isNone()) {
        // Nothing is kept because there is nowhere to keep it yet: the keyring is named.
        if (const auto why = KeyringDoubt::ofNone())
            return KeyringDoubt::badge(*why);
        return QStringLiteral("Incomplete");
    }
    // These words are deliberately untranslated: the widget compares them to choose icon, colour
    // and translated text. Changing one here alone would send its row to the lock icon meant for
    // keyring trouble.
    if (credential.isVerified())
        return QStringLiteral("Verified");
    return QStringLiteral("Ready");
}

// Stops at the first credential the keyring can't tell about and returns that reason. Although
// const, it has an effect outside this object: it may note to KeyringAnswers that there is no
// keyring.
std::optional<SecretStore::Status> CredentialsSettingsTab::keyringDoubt() const
{
    bool missing = false;
    for (const auto &credential : m_context.fetch<CredentialSet>()) {
        // Google Play credentials that the page doesn't list must not raise a notice about a row
        // nobody can see.
        if (credential->type() == CredentialType::googlePlay && !showsGooglePlay())
            continue;
        const SecretPresence complete = CredentialSync::completeness(*credential);
        if (complete.cannotTell())
            return complete.status();
        // Remembers that at least one listed key had nothing kept, and goes on looking, because a
        // later credential may still give a doubt, which takes precedence.
        missing = missing || complete.isNone();
    }
    // A listed key the keyring has nothing of: the keyring itself may have gone (removed, or its
    // service started again without it). Its own state tells, so the page names it rather than
    // calling the key incomplete.
    if (missing && !KeyringDoubt::ofNone() && SecretStore::shared()->state() == SecretStore::Status::noKeyring)
        KeyringAnswers::shared().note(SecretStore::Status::noKeyring);
    // With no keyring yet a key can't be added either: said with or without keys listed.
    return KeyringDoubt::ofNone();
}

// Counts rows, and checks each secret only when there is no keyring. With three credentials of
// which two have nothing kept, the result is "3 saved" while a keyring exists and "1 saved"
// without one. Zero gives no value, so the header shows no pill.
std::optional<QString> CredentialsSettingsTab::savedCount(CredentialType type) const
{
    // Keys the keyring has nowhere to keep are not counted as saved: their rows say so.
    const bool noKeyring = KeyringDoubt::ofNone().has_value();
    int saved = 0;
    for (const auto &credential : credentials(type))
        if (!noKeyring || !CredentialSync::completeness(*credential).isNone())
            ++saved;
    if (saved == 0)
        return std::nullopt;
    return tr("%1 saved").arg(saved);
}

QString CredentialsSettingsTab::keyringMessage() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::message(*why) : QString();
}

QString CredentialsSettingsTab::keyringActionTitle() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::actionTitle(*why) : QString();
}

// Starts the action that fits the current doubt and returns at once; the rest runs as a coroutine.
// The doubt is worked out again here, since the keyring may have recovered after the button was
// drawn.
void CredentialsSettingsTab::actOnKeyring()
{
    const auto why = keyringDoubt();
    // Nothing to act on any more: `changed` makes the page read again and hide the outdated
    // notice.
    if (!why) {
        Q_EMIT changed();
        return;
    }
    QPointer self(this);
    // The lambda captures nothing and gets its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would belong to the lambda object, which is destroyed
    // at the end of this statement, long before the await may finish.
    [](QPointer<CredentialsSettingsTab> self, SecretStore::Status why) -> QCoro::Task<void> {
        // Here `self` needs no check: a QCoro task starts running at once, so this executes inside
        // the call above, while the object still exists.
        auto acting = KeyringDoubt::act(why, self->m_profiles);
        co_await std::move(acting);
        // The object may have been destroyed during the wait; the QPointer is then null and no
        // signal is sent.
        if (self)
            Q_EMIT self->changed();
    }(self, *why);
}

QString CredentialsSettingsTab::storeName(CredentialType type)
{
    return CredentialWizardView::displayName(type);
}

QString CredentialsSettingsTab::storeSubtitle(CredentialType type)
{
    switch (type) {
    case CredentialType::appStoreConnect:
        return QStringLiteral("App Store Connect API key (.p8)");
    case CredentialType::googlePlay:
        return QStringLiteral("Play Store service account (.json)");
    case CredentialType::github:
        return QStringLiteral("Signed in account, used to build and upload releases");
    }
    // The switch has no default, so a compiler can warn when a new type is added without a
    // subtitle. This return serves values outside the enumeration.
    return {};
}

// --- widget ---------------------------------------------------------------------------------------

namespace {

// The header of a store group: a button over the whole row that adds a credential.
class GroupHeader : public QAbstractButton
{
public:
    explicit GroupHeader(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which paintEvent() relies
        // on to show and clear the highlight.
        setAttribute(Qt::WA_Hover);
        setBackgroundRole(QPalette::Window);
    }
    // Both size methods use layout() without a check, so a layout must be installed before the
    // button is measured. group() does this right after creating it.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Paints only the hover background. The icon, texts and pill are child widgets that draw
    // themselves on top, so without the pointer over it there is nothing to paint.
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrandPalette::glassFill);
        painter.drawRoundedRect(rect(), 16, 16);
    }
};

// The icon is returned without a parent, so the caller has to hand it to a widget that takes it
// over.
QWidget *storeGlyph(CredentialType type)
{
    if (type == CredentialType::googlePlay)
        return new PlayStoreIcon(Qt::white, 20);
    return new SymbolIcon(type == CredentialType::appStoreConnect ? QStringLiteral("apple.logo")
                                                                 : QStringLiteral("chevron.left.forwardslash.chevron.right"),
        Qt::white, 22);
}

} // namespace

// Builds the fixed parts once; text and visibility that depend on state are left to sync(). Only
// the store groups are created anew later, inside the `m_groups` layout.
CredentialsSettingsTabWidget::CredentialsSettingsTabWidget(CredentialsSettingsTab *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("credentialsSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SettingsPage(this);
    layout->addWidget(page);
    QWidget *column = page->columnWidget();

    auto *notice = new GlassPanel(12, column);
    notice->setObjectName(QStringLiteral("profileNotice"));
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 12, 12, 12);
    noticeRow->setSpacing(8);
    auto *avatar = new ProfileAvatar(m_model->activeProfile(), 28, notice);
    noticeRow->addWidget(avatar);
    QLabel *noticeText
        = KitLabels::wrapping(m_model->profileNoticeText(), TextStyle::callout, BrandPalette::textPrimary, QFont::Medium);
    noticeRow->addWidget(noticeText, 1);
    m_notice = notice;
    page->addWidget(notice);

    page->addWidget(KitLabels::wrapping(
        tr("Connect the accounts Brevano publishes with: an App Store Connect API key and a Play Store service "
           "account. Secrets are stored encrypted in the system keyring and reused across projects."),
        TextStyle::callout, BrandPalette::textSecondary));

    auto *syncCard = new GlassCard(16, 16, column);
    syncCard->addWidget(new CardHeader(tr("Key descriptions"), QStringLiteral("key"), false, syncCard));
    m_syncToggle = new BrandToggleRow(tr("Keep a shareable description with each key"), QString(), syncCard);
    m_syncToggle->setObjectName(QStringLiteral("credentialSync"));
    syncCard->addWidget(m_syncToggle);
    // No keychain travels between computers here: the switch keeps its meaning for the keyring
    // items (shared descriptions on or off), and the text says what it does on this computer.
    syncCard->addWidget(KitLabels::wrapping(
        tr("With this on, every key is stored with a description that lets Brevano rebuild it from the keyring. "
           "Secrets stay in this computer's keyring \u2014 there is no keychain sync between computers here, so add "
           "your keys on each computer you use. Turning this off keeps new credentials as plain local items."),
        TextStyle::callout, BrandPalette::textSecondary));
    page->addWidget(syncCard);

    m_deleteError = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::callout, BrandPalette::systemRed, std::nullopt, column);
    m_deleteError->setObjectName(QStringLiteral("deleteError"));
    page->addWidget(m_deleteError);

    // Shown while the keyring cannot tell whether the keys are kept.
    m_keyringNotice = new QWidget(column);
    m_keyringNotice->setObjectName(QStringLiteral("keyringNotice"));
    auto *keyringRow = new QHBoxLayout(m_keyringNotice);
    keyringRow->setContentsMargins(0, 0, 0, 0);
    keyringRow->setSpacing(12);
    keyringRow->addWidget(new SymbolIcon(QStringLiteral("lock.fill"), BrandPalette::systemOrange, 15, m_keyringNotice));
    m_keyringMessage = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, m_keyringNotice);
    m_keyringMessage->setObjectName(QStringLiteral("keyringMessage"));
    m_keyringMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    keyringRow->addWidget(m_keyringMessage, 1);
    m_keyringAction = new BrandSecondaryButton(QString(), false, m_keyringNotice);
    m_keyringAction->setObjectName(QStringLiteral("keyringAction"));
    keyringRow->addWidget(m_keyringAction);
    connect(m_keyringAction, &QPushButton::clicked, m_model, &CredentialsSettingsTab::actOnKeyring);
    page->addWidget(m_keyringNotice);

    auto *groups = new QWidget(column);
    m_groups = new QVBoxLayout(groups);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setSpacing(16);
    page->addWidget(groups);
    page->column()->addStretch(1);

    connect(m_syncToggle, &BrandToggleRow::toggled, m_model, &CredentialsSettingsTab::setCredentialSyncEnabled);
    connect(m_model, &CredentialsSettingsTab::changed, this, &CredentialsSettingsTabWidget::sync);
    connect(m_model, &CredentialsSettingsTab::deleteQuestionRequested, this, &CredentialsSettingsTabWidget::confirmDelete);
    // The avatar and the text are locals that sync() can't reach, so they get their own update.
    // Using the avatar as context ends the connection when it is destroyed, so the lambda can't
    // touch it afterwards.
    connect(m_model, &CredentialsSettingsTab::changed, avatar, [this, avatar, noticeText] {
        avatar->setProfile(m_model->activeProfile());
        noticeText->setText(m_model->profileNoticeText());
    });
    // Has to come last: sync() uses the notice, toggle, error, keyring and group members, which
    // are plain pointers with no value until they are assigned above.
    sync();
}

// Widgets can be shown many times, for example when switching tabs, but the restore runs only at
// the first show. The flag is set before the call, so a show event arriving during it doesn't
// start a second one.
void CredentialsSettingsTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        m_model->appeared();
    }
}

// Builds one store's panel: the header that adds a credential, then a divider and a row for each
// credential. The panel has no parent yet; adding it to the `m_groups` layout in sync() gives it
// one.
QWidget *CredentialsSettingsTabWidget::group(CredentialType type)
{
    const auto credentials = m_model->credentials(type);
    auto *panel = new GlassPanel(16);
    panel->setObjectName(type == CredentialType::appStoreConnect ? QStringLiteral("ascGroup") : QStringLiteral("playGroup"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new GroupHeader(panel);
    header->setObjectName(QStringLiteral("addCredential"));
    header->setToolTip(tr("Add %1 credential").arg(CredentialsSettingsTab::storeName(type)));
    header->setAccessibleName(header->toolTip());
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new SettingsIconTile(storeGlyph(type), header));
    auto *text = new QVBoxLayout();
    text->setSpacing(3);
    text->addWidget(KitLabels::make(CredentialsSettingsTab::storeName(type), TextStyle::headline, BrandPalette::textPrimary));
    text->addWidget(KitLabels::wrapping(
        CredentialsSettingsTab::storeSubtitle(type), TextStyle::caption, BrandPalette::textSecondary));
    row->addLayout(text, 1);
    row->addSpacing(8);
    if (const std::optional<QString> saved = m_model->savedCount(type)) {
        auto *pill = new StatusPill(*saved, BrandPalette::systemGreen, header);
        pill->setObjectName(QStringLiteral("savedCount"));
        row->addWidget(pill);
    }
    row->addWidget(new SymbolIcon(QStringLiteral("plus.circle.fill"), BrandPalette::brandViolet, 24, header));
    column->addWidget(header);
    // Goes through the model and doesn't open the wizard directly. The resulting sync() replaces
    // this very header while its click is still being delivered.
    connect(header, &QAbstractButton::clicked, this, [this, type] { m_model->add(type); });

    for (const auto &credential : credentials) {
        column->addWidget(MediaParts::divider(panel));
        auto *line = new QWidget(panel);
        line->setObjectName(QStringLiteral("credential"));
        auto *lineRow = new QHBoxLayout(line);
        // The left margin is 32 against the header's 16, which sets the credentials in beneath
        // their store.
        lineRow->setContentsMargins(32, 12, 16, 12);
        lineRow->setSpacing(12);
        auto *tile = new QWidget(line);
        tile->setFixedSize(30, 30);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16).name(QColor::HexArgb)));
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new SymbolIcon(QStringLiteral("key.fill"), BrandPalette::brandViolet, 13, tile), 0, Qt::AlignCenter);
        lineRow->addWidget(tile);
        auto *names = new QVBoxLayout();
        names->setSpacing(2);
        names->addWidget(
            KitLabels::make(credential->name(), TextStyle::subheadline, BrandPalette::textPrimary, QFont::DemiBold, line));
        // Compared with the untranslated words from rowStatus(). Anything else is a keyring badge
        // and is shown as it came.
        const QString status = CredentialsSettingsTab::rowStatus(*credential);
        QWidget *statusLabel;
        if (status == QLatin1String("Incomplete"))
            statusLabel = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), tr("Incomplete"), TextStyle::caption, BrandPalette::systemOrange, std::nullopt, line);
        else if (status == QLatin1String("Verified"))
            statusLabel = new SymbolLabel(QStringLiteral("checkmark.seal.fill"), tr("Verified"), TextStyle::caption, BrandPalette::systemGreen, std::nullopt, line);
        else if (status == QLatin1String("Ready"))
            statusLabel = KitLabels::make(tr("Ready"), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, line);
        else // the keyring cannot tell: it says so, the key may well be kept
            statusLabel = new SymbolLabel(QStringLiteral("lock.fill"), status, TextStyle::caption, BrandPalette::systemOrange, std::nullopt, line);
        statusLabel->setObjectName(QStringLiteral("credentialStatus"));
        names->addWidget(statusLabel);
        lineRow->addLayout(names, 1);
        auto *trash = new IconButton(QStringLiteral("trash"), tr("Delete credential"), 26, 15, line);
        trash->setObjectName(QStringLiteral("deleteCredential"));
        trash->setColor(BrandPalette::systemRed);
        lineRow->addWidget(trash);
        // Held weakly so that the row's click handler doesn't keep a deleted credential alive. If
        // it is gone by the time of the click, lock() gives null and nothing happens.
        std::weak_ptr<CredentialSet> weak = credential;
        connect(trash, &IconButton::clicked, this, [this, weak] {
            if (auto strong = weak.lock())
                m_model->requestDelete(strong);
        });
        column->addWidget(line);
    }
    return panel;
}

// Brings the whole page in line with the model and runs on every `changed`, so it must be
// repeatable: it sets values outright and never assumes what was shown before.
void CredentialsSettingsTabWidget::sync()
{
    m_notice->setVisible(m_model->showsProfileNotice());
    m_syncToggle->setOn(m_model->credentialSyncEnabled());
    // The member is declared as a plain QWidget; the cast holds because the constructor puts a
    // SymbolLabel there.
    static_cast<SymbolLabel *>(m_deleteError)->setText(m_model->deleteError().value_or(QString()));
    m_deleteError->setVisible(m_model->deleteError().has_value());
    // Asked once: each asking reads every credential's secret.
    const std::optional<SecretStore::Status> why = m_model->keyringDoubt();
    m_keyringNotice->setVisible(why.has_value());
    if (why) {
        m_keyringMessage->setText(KeyringDoubt::message(*why));
        m_keyringAction->setText(KeyringDoubt::actionTitle(*why));
    }

    // The groups are rebuilt: their rows follow the store.
    while (QLayoutItem *item = m_groups->takeAt(0)) {
        // Deleted later and not at once, because sync() is often reached from a click on a header
        // or trash button inside these groups, and destroying the sender during its own signal
        // would crash.
        if (item->widget())
            item->widget()->deleteLater();
        // takeAt() hands the layout item to the caller. Deleting it does not delete the widget it
        // managed, which is why the two are dealt with separately.
        delete item;
    }
    // Built after keyringDoubt() was asked above, since that call may note a missing keyring, and
    // the counts and row badges made here depend on it.
    m_groups->addWidget(group(CredentialType::appStoreConnect));
    if (m_model->showsGooglePlay())
        m_groups->addWidget(group(CredentialType::googlePlay));

    // The request stays set while the wizard is open, so this is reached on every sync() in that
    // time; openWizard() ignores the repeats.
    if (m_model->addingCredential())
        openWizard(*m_model->addingCredential());
}

void CredentialsSettingsTabWidget::openWizard(CredentialType type)
{
    // The name is shared, but the value is a dynamic property of this widget, so each page has its
    // own mark.
    static const char *openProperty = "brevanoWizardOpen";
    if (property(openProperty).toBool())
        return;
    // Set before the sheet is presented, so that a `changed` arriving while the wizard is being
    // made can't open a second one.
    setProperty(openProperty, true);
    CredentialWizardView::Request request;
    request.store = type;
    request.finishLabel = tr("Save");
    QWidget *sheet = CredentialWizardView::present(this, m_model->context(), std::move(request));
    // The lambda must disconnect itself, but its handle exists only after connect() returns. The
    // shared holder is captured empty and filled by the assignment.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(SheetHost::of(this), &SheetHost::dismissed, this, [this, sheet, connection](QWidget *content) {
        // The host reports dismissals of other sheets too; only the wizard opened here counts. The
        // pointer is merely compared, never used to reach the sheet.
        if (content != sheet)
            return;
        // Without this, each opened wizard would leave one more handler behind, and an old one
        // could match a later sheet that happens to get the same address.
        disconnect(*connection);
        // Cleared before the model is told, because wizardClosed() emits `changed` and runs sync()
        // at once; a new request made during that could not open while the mark was still set.
        setProperty(openProperty, false);
        m_model->wizardClosed();
    });
}

void CredentialsSettingsTabWidget::confirmDelete()
{
    Alert alert;
    alert.title = m_model->deleteTitle();
    alert.message = CredentialsSettingsTab::deleteMessage();
    // The order is part of the logic: the handler below receives the button's position and takes 0
    // as Delete.
    alert.buttons = {{tr("Delete"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}};
    // The answer may come after the page has been destroyed, so the handler holds a guarded
    // pointer and does nothing once it is null.
    QPointer<CredentialsSettingsTabWidget> self(this);
    AlertPresenter::present(this, alert, [self](int button) {
        if (!self)
            return;
        // Only an explicit Delete confirms. Every other value cancels, which clears the waiting
        // credential so that the next request asks again.
        if (button == 0)
            self->m_model->confirmDelete();
        else
            self->m_model->cancelDelete();
    });
}
