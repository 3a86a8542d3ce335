/*
 * Imports a backup folder and then, if it brought key files, asks for the password that opens
 * them. One class holds the state and runs the work; the other shows that state on a host widget.
 * Each `changed` signal makes the modifier read the whole state again in sync, so the model
 * updates its members before it emits. Key files stay pending from the end of the folder import
 * until finishKeys clears them, and that list decides whether the password sheet is up. Opened
 * keys that the keyring could not settle are held in memory and applied again by settleKeys.
 */
#include "app/ui/settings/LocalBackupImport.h"

#include "app/core/Background.h"
#include "app/core/KeyringAnswers.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/core/UserFacing.h"
#include "app/secrets/KeyBundleProfile.h"
#include "app/secrets/KeychainStore.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SoftShadow.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/settings/KeySheets.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

LocalBackupImport::LocalBackupImport(ModelContext &context, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_services(std::move(services))
{
    // Only empty slots get a default, so a caller can replace one service and keep the others.
    // From here on the three functions are called without a check.
    if (!m_services.importFolder)
        m_services.importFolder = [](QString folder, ModelContext &context) {
            return DataExport::importFolder(folder, context);
        };
    if (!m_services.openKeys) {
        // The lambda captures nothing, because the captures of a coroutine lambda live in the
        // lambda object and not in the coroutine frame. Its parameters are held by the frame, and
        // the inner lambda copies them for the background thread.
        m_services.openKeys = [](QByteArray file, QString password) -> QCoro::Task<KeyBundle::Payload> {
            // Slow key derivation: never on the main thread.
            co_return co_await runInBackground([file, password] { return KeyBundle::open(file, password); });
        };
    }
    if (!m_services.apply) {
        m_services.apply = [](const KeyBundle::Payload &payload, ModelContext &context) {
            KeyBundleProfile profile(context, KeychainStore::subscriptionTokenAccess());
            return KeyBundle::apply(payload, profile);
        };
    }
    // Keys that waited for the keyring are added once it answers (or once a keyring is made).
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, &LocalBackupImport::settleKeys);
}

namespace {

// Counts are summed, but the token flags are or-ed: when two files both restore the token, it
// still counts as one. After several files, tokenRestored and tokenFailed can both be true.
void add(KeyBundle::ApplyResult &total, const KeyBundle::ApplyResult &result)
{
    total.credentialsAdded += result.credentialsAdded;
    total.secretsAdded += result.secretsAdded;
    total.tokenRestored = total.tokenRestored || result.tokenRestored;
    total.credentialsFailed += result.credentialsFailed;
    total.secretsFailed += result.secretsFailed;
    total.tokenFailed = total.tokenFailed || result.tokenFailed;
    total.secretsUnconfirmed += result.secretsUnconfirmed;
    total.tokenUnconfirmed = total.tokenUnconfirmed || result.tokenUnconfirmed;
    total.secretsCannotTell += result.secretsCannotTell;
    total.tokenCannotTell = total.tokenCannotTell || result.tokenCannotTell;
}

// Keys the keyring refused because there is no keyring yet to keep them in.
int refusedForWantOfKeyring(const KeyBundle::ApplyResult &applied)
{
    // Asks about the keyring at the moment of the call, so the same result can count differently
    // later. Without a keyring, 2 failed secrets and a failed token give 3. Failed credentials are
    // left out.
    if (!KeyringDoubt::ofNone())
        return 0;
    return applied.secretsFailed + (applied.tokenFailed ? 1 : 0);
}

} // namespace

// For example, 1 unconfirmed, 2 that could not be told and none refused for want of a keyring give
// 3. Zero means that nothing is worth trying again.
int LocalBackupImport::keysWaiting(const KeyBundle::ApplyResult &applied)
{
    return applied.unconfirmedCount() + applied.cannotTellCount() + refusedForWantOfKeyring(applied);
}

void LocalBackupImport::settleKeys()
{
    if (m_waitingKeys.isEmpty() || KeyringAnswers::shared().inDoubt() || KeyringAnswers::shared().noKeyring())
        return;
    // The total starts afresh on each attempt, and every held payload is applied whole, including
    // keys that went in earlier. This relies on apply coping with keys that are already there.
    KeyBundle::ApplyResult applied;
    for (const KeyBundle::Payload &payload : std::as_const(m_waitingKeys))
        add(applied, m_services.apply(payload, m_context));
    // Still waiting (the keyring stopped answering again): the next answer settles them.
    if (keysWaiting(applied) > 0)
        return;
    // Nothing waits any more, so what failed in this round is final: it is reported below and not
    // kept for another attempt.
    m_waitingKeys.clear();
    QString text = QStringLiteral("The store keys that waited for the system keyring are on this computer now.");
    if (applied.failedCount() > 0)
        text = QStringLiteral("%1 of the store keys that waited for the system keyring couldn't be saved (the keyring "
                              "refused them) and were not restored.")
                   .arg(applied.failedCount());
    setMessage(QStringLiteral("Store keys"), text);
    Q_EMIT changed();
}

// Zero counts are left out: 1, 2 and 0 give "1 project added. 2 already in your library, left as
// they are." Three zeros give an empty string, which finishKeys has to cope with.
QString LocalBackupImport::summaryText(int added, int alreadyThere, int unreadable)
{
    QStringList sentences;
    if (added > 0)
        sentences << QString::number(added) + (added == 1 ? QStringLiteral(" project") : QStringLiteral(" projects"))
                + QStringLiteral(" added.");
    if (alreadyThere > 0)
        sentences << QString::number(alreadyThere) + QStringLiteral(" already in your library, left as they are.");
    if (unreadable > 0)
        sentences << QString::number(unreadable) + QStringLiteral(" couldn't be read.");
    return sentences.join(u' ');
}

// Replaces any message still standing and does not emit. Callers finish the rest of their state
// first and then emit `changed` once.
void LocalBackupImport::setMessage(const QString &title, const QString &text)
{
    m_message = Message {QUuid::createUuid(), title, text};
}

// The message is dropped before the signal, so sync does not find it again and show it a second
// time.
void LocalBackupImport::messageShown()
{
    m_message.reset();
    Q_EMIT changed();
}

void LocalBackupImport::folderPicked(const QList<QUrl> &urls)
{
    // An import may have begun while the picker was open, so the flag is checked again here. The
    // task returned below can be dropped: a QCoro task starts at once and runs on without its
    // handle.
    if (urls.isEmpty() || m_importing)
        return;
    runImport(urls.first().toLocalFile());
}

// Does not check m_importing itself; folderPicked does that. The folder is taken by value because
// a reference could dangle once the coroutine is suspended.
QCoro::Task<void> LocalBackupImport::runImport(QString folder)
{
    m_importing = true;
    Q_EMIT changed();
    // The object may be destroyed while the import is awaited. This pointer lives in the coroutine
    // frame, so it can be tested afterwards before any member is touched.
    QPointer<LocalBackupImport> self(this);
    std::optional<DataExport::ImportOutcome> outcome;
    QString failure;
    // A throw leaves `outcome` empty, and that is what selects the "Import failed" branch below.
    try {
        auto work = m_services.importFolder(folder, m_context);
        outcome = co_await std::move(work);
    } catch (const DataExport::ImportError &error) {
        failure = error.kind() == DataExport::ImportError::Kind::nothingFound
            ? QStringLiteral("That folder has no Brevano projects or store keys in it.")
            : UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
    }
    if (!self)
        co_return;
    if (outcome) {
        const QString summary = summaryText(outcome->imported, outcome->skipped, outcome->unreadable);
        // With key files the summary is held back, and finishKeys puts it in front of the
        // sentences about the keys. The old password error is cleared so that it does not appear
        // on the sheet for a new folder.
        if (!outcome->keyFiles.isEmpty()) {
            m_pendingSummary = summary;
            m_keyPasswordError.reset();
            m_pendingKeyFiles = outcome->keyFiles;
        } else {
            setMessage(QStringLiteral("Import finished"), summary);
        }
    } else {
        setMessage(QStringLiteral("Import failed"), failure);
    }
    Haptics::perform();
    // The flag and the result are both in place before the one signal, so sync can hide the card
    // and bring up the sheet or the alert in the same pass.
    m_importing = false;
    Q_EMIT changed();
}

QCoro::Task<void> LocalBackupImport::openKeys(QString password)
{
    if (m_openingKeys || m_pendingKeyFiles.isEmpty())
        co_return;
    m_openingKeys = true;
    m_keyPasswordError.reset();
    // The loop below is suspended at each file, so it runs over its own copy and does not depend
    // on the member staying unchanged.
    const QList<QByteArray> files = m_pendingKeyFiles;
    Q_EMIT changed();
    QPointer<LocalBackupImport> self(this);

    QList<KeyBundle::Payload> opened;
    KeyOutcome outcome;
    // A file that fails is counted and the next one is tried with the same password. Three files
    // of which one needs another password leave two payloads and wrongPassword at 1.
    for (const QByteArray &file : files) {
        try {
            auto open = m_services.openKeys(file, password);
            opened.append(co_await std::move(open));
        } catch (const KeyBundle::KeyError &error) {
            if (error.kind() == KeyBundle::KeyError::Kind::wrongPassword)
                ++outcome.wrongPassword;
            else
                ++outcome.unreadable;
        } catch (const std::exception &) {
            ++outcome.unreadable;
        }
        // Reached after success and failure alike, since the object may have gone during the wait
        // in either case.
        if (!self)
            co_return;
    }
    m_openingKeys = false;
    // One opened file is enough to end the password step; the others are only reported in the
    // alert. If none opened, the files stay pending, so the sheet stays up for another try.
    if (!opened.isEmpty()) {
        for (const KeyBundle::Payload &payload : opened)
            add(outcome.applied, m_services.apply(payload, m_context));
        // What waits for the keyring is added by itself once it answers: the opened keys are kept
        // (in memory only) until then.
        if (keysWaiting(outcome.applied) > 0)
            m_waitingKeys = opened;
        finishKeys(outcome);
    } else {
        // A wrong password outranks an unreadable file, because typing another one may help: with
        // one of each, the sheet speaks of the password.
        m_keyPasswordError = outcome.wrongPassword > 0 ? QStringLiteral("That password doesn't open this file.")
                                                       : QStringLiteral("The store keys file couldn't be read.");
        Q_EMIT changed();
    }
    Haptics::perform();
}

void LocalBackupImport::skipKeys()
{
    // Skipping during a pass would clear the pending files, and finishKeys would then return early
    // and never report what the pass had restored.
    if (m_openingKeys)
        return;
    finishKeys(std::nullopt);
}

// An empty outcome means the user skipped; otherwise it carries the totals of the pass.
void LocalBackupImport::finishKeys(std::optional<KeyOutcome> outcome)
{
    // Dismissing the sheet after a finished pass leads back here through skipKeys. The empty list
    // stops that call from replacing the result with "not restored".
    if (m_pendingKeyFiles.isEmpty())
        return;
    QString sentence;
    if (!outcome) {
        sentence = QStringLiteral(" Store keys were not restored. Import the same folder again to add them.");
    } else {
        const KeyBundle::ApplyResult &applied = outcome->applied;
        const int restored = applied.credentialsAdded + applied.secretsAdded + (applied.tokenRestored ? 1 : 0);
        // "Already on this device" is said only if nothing was added, refused or left waiting.
        if (restored > 0)
            sentence = QStringLiteral(" Store keys restored.");
        else if (applied.failedCount() == 0 && keysWaiting(applied) == 0)
            sentence = QStringLiteral(" Your store keys were already on this device.");
        // What did not come across is said, with why.
        const int forWantOfKeyring = refusedForWantOfKeyring(applied);
        // The two kinds of refusal are reported apart, so no key is counted twice: with 3 failed,
        // 2 of them for want of a keyring, this sentence says 1 and the next says 2.
        if (applied.failedCount() > forWantOfKeyring)
            sentence += QStringLiteral(" %1 of the store keys couldn't be saved on this computer (the keyring "
                                       "refused them) and were not restored.")
                            .arg(applied.failedCount() - forWantOfKeyring);
        if (forWantOfKeyring > 0)
            sentence += QStringLiteral(" %1 of the store keys couldn't be saved yet: your desktop has no keyring to "
                                       "keep them in. Brevano saves them once you create one.")
                            .arg(forWantOfKeyring);
        // Not refused: they may be kept. Looked at again, and added where missing, once it answers.
        if (applied.cannotTellCount() > 0)
            sentence += QStringLiteral(" %1 of the store keys couldn't be checked: the system keyring couldn't tell "
                                       "whether this computer has them already. Brevano adds them once it answers.")
                            .arg(applied.cannotTellCount());
        if (applied.unconfirmedCount() > 0)
            sentence += QStringLiteral(" %1 of the store keys couldn't be confirmed as saved: the system keyring "
                                       "didn't answer in time. Brevano checks again once it answers.")
                            .arg(applied.unconfirmedCount());
        // The second and third arguments agree with the count: "1 store keys file didn't open with
        // this password and was not restored", but "2 store keys files" and "were".
        if (outcome->wrongPassword > 0)
            sentence += QStringLiteral(" %1 store keys file%2 didn't open with this password and %3 not restored.")
                            .arg(outcome->wrongPassword)
                            .arg(outcome->wrongPassword == 1 ? QString() : QStringLiteral("s"))
                            .arg(outcome->wrongPassword == 1 ? QStringLiteral("was") : QStringLiteral("were"));
        if (outcome->unreadable > 0)
            sentence += QStringLiteral(" %1 store keys file%2 couldn't be read and %3 not restored.")
                            .arg(outcome->unreadable)
                            .arg(outcome->unreadable == 1 ? QString() : QStringLiteral("s"))
                            .arg(outcome->unreadable == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    }
    // The summary is copied out before the pending state is cleared. Emptying the file list is
    // what turns isAskingForPassword false and lets sync close the sheet.
    const QString summary = m_pendingSummary;
    m_pendingKeyFiles.clear();
    m_pendingSummary.clear();
    m_keyPasswordError.reset();
    // Blanks and tabs only: a summary never holds line breaks.
    QString text = summary + sentence;
    // The sentences about the keys start with a blank to join them to the summary. With an empty
    // summary that blank would lead the text, so " Store keys restored." becomes "Store keys
    // restored."
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    setMessage(QStringLiteral("Import finished"), text);
    Q_EMIT changed();
}

// --- the modifier ---------------------------------------------------------------------------------

namespace {

// The "Importing…" card over the host: the rows under it must not show through, and there is no
// blur here, so an opaque base goes under the glass.
class ImportingCard : public GlassPanel
{
public:
    explicit ImportingCard(QWidget *parent)
        : GlassPanel(14, parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath base;
        // The opaque base has the same corner radius as the glass, or its corners would stick out
        // from under the panel.
        base.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
        painter.fillPath(base, BrandPalette::brandInk);
        GlassPanel::paint(painter, QRectF(rect()), cornerRadius());
    }
};

// Behind the card: the host dimmed, and the card's shadow, so the rows read as lying under the
// card instead of running into it. Clicks pass through: the host stays usable while it imports.
class ImportingBackdrop : public QWidget
{
public:
    explicit ImportingBackdrop(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The card and the backdrop share a parent, and the backdrop fills it from the origin, so the
    // card's geometry can be used for painting here without mapping.
    void follow(const QWidget *card)
    {
        m_card = card->geometry();
        setGeometry(parentWidget()->rect());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(0, 0, 0, 120));
        QPainterPath card;
        // The radius of 14 matches the one ImportingCard gives its panel, so the shadow follows
        // the card's outline.
        card.addRoundedRect(QRectF(m_card), 14, 14);
        m_shadow.paint(painter, card, QColor(0, 0, 0, 140), 20, QPointF(0, 4));
    }

private:
    QRect m_card;
    SoftShadow m_shadow;
};

} // namespace

LocalBackupImportModifier::LocalBackupImportModifier(QWidget *host, ModelContext &context, LocalBackupImport::Services services)
    : QObject(host)
    , m_host(host)
    , m_model(new LocalBackupImport(context, std::move(services), this))
{
    // Backdrop and card are children of the host, so they lie over its content and are destroyed
    // with it. Both stay hidden until sync finds an import running.
    auto *backdrop = new ImportingBackdrop(host);
    backdrop->hide();
    m_backdrop = backdrop;
    auto *overlay = new ImportingCard(host);
    overlay->setObjectName(QStringLiteral("importingOverlay"));
    auto *column = new QVBoxLayout(overlay);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new Spinner(20, overlay), 0, Qt::AlignHCenter);
    column->addWidget(KitLabels::make(tr("Importing\u2026"), TextStyle::callout, BrandPalette::textSecondary), 0,
        Qt::AlignHCenter);
    overlay->hide();
    m_overlay = overlay;
    host->installEventFilter(this);
    connect(m_model, &LocalBackupImport::changed, this, &LocalBackupImportModifier::sync);
}

// Defined here because the header only forward declares KeyPasswordSheet, and converting it to
// QWidget needs the full type.
QWidget *LocalBackupImportModifier::passwordSheet() const
{
    return m_sheet;
}

void LocalBackupImportModifier::start()
{
    if (!m_host || m_model->isImporting())
        return;
    FilePicker::Request request;
    request.mode = FilePicker::Mode::folders;
    request.title = tr("Choose a local backup folder");
    // The picker answers later, perhaps after the model is gone, so the callback holds a guarded
    // pointer and not `this`.
    QPointer<LocalBackupImport> model(m_model);
    FilePicker::pick(m_host->window(), request, [model](const QList<QUrl> &urls) {
        if (model)
            model->folderPicked(urls);
    });
}

// Only watches: the base class result is passed on, so the host still handles its own resize.
bool LocalBackupImportModifier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize && m_overlay->isVisible())
        placeOverlay();
    return QObject::eventFilter(watched, event);
}

void LocalBackupImportModifier::placeOverlay()
{
    // The size must be settled before centring: a 140 wide card in a 600 wide host lands at x =
    // 230. The backdrop comes last because it copies the card's final geometry.
    m_overlay->adjustSize();
    m_overlay->move((m_host->width() - m_overlay->width()) / 2, (m_host->height() - m_overlay->height()) / 2);
    static_cast<ImportingBackdrop *>(m_backdrop)->follow(m_overlay);
}

void LocalBackupImportModifier::sync()
{
    if (!m_host)
        return;
    m_overlay->setVisible(m_model->isImporting());
    m_backdrop->setVisible(m_model->isImporting());
    if (m_overlay->isVisible()) {
        placeOverlay();
        // The order matters: raising the backdrop second would put the dimming over the card.
        m_backdrop->raise();
        m_overlay->raise();
    }

    // Sync runs on every change, so the check on m_sheet keeps one sheet for the whole password
    // step, including retries.
    if (m_model->isAskingForPassword() && !m_sheet) {
        QPointer<LocalBackupImport> model(m_model);
        auto *sheet = new KeyPasswordSheet(
            [model](const QString &password) {
                if (model)
                    model->openKeys(password);
            },
            [model] {
                if (model)
                    model->skipKeys();
            });
        m_sheet = sheet;
        SheetHost *host = SheetHost::of(m_host);
        // The handler has to disconnect itself, but its connection exists only once connect has
        // returned. The shared pointer lets the lambda hold the slot before it is filled.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(host, &SheetHost::dismissed, this, [this, sheet, connection](QWidget *content) {
            if (content != sheet)
                return;
            disconnect(*connection);
            // Closed from outside: the same as skipping (after a finished pass, nothing is left to skip).
            m_model->skipKeys();
        });
        // The width of 460 is the one KeySheetFrame fixes on the sheet.
        host->present(sheet, {QSize(460, 0), QSize(460, 0)}, m_host);
    }
    if (m_sheet) {
        m_sheet->setError(m_model->keyPasswordError());
        m_sheet->setWorking(m_model->isOpeningKeys());
        if (!m_model->isAskingForPassword()) {
            QWidget *sheet = m_sheet;
            // Cleared before the dismissal, so a sync that runs in response finds no sheet to
            // close a second time.
            m_sheet = nullptr;
            SheetHost::of(m_host)->dismiss(sheet);
        }
    }

    // The callback compares ids, so closing an older alert does not discard a newer message that
    // has replaced it.
    if (const auto &message = m_model->message()) {
        QPointer<LocalBackupImport> model(m_model);
        m_alert.show(m_host, message->id, message->title, message->text, [model, id = message->id] {
            if (model && model->message() && model->message()->id == id)
                model->messageShown();
        });
    }
}
