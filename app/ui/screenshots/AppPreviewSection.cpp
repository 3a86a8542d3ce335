/*
 * Models stored app previews on three levels: a row for one movie file, a card for one device and
 * language, and a section that makes the cards. The media folder is the record: a card lists it
 * again whenever it is asked, and a changed file is announced by a raised counter and the changed
 * signal. Slow work runs in coroutines that copy what they need into their frame and test a
 * QPointer after waiting, because the row or card may be deleted meanwhile. Busy flags are set
 * before the first wait and turn away a second call.
 */
#include "app/ui/screenshots/AppPreviewSection.h"

#include "app/core/Background.h"
#include "app/core/ByteCount.h"
#include "app/core/PrivateFolder.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/publish/AppPreviewConverter.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/ScreenshotImport.h"
#include "app/publish/VideoThumbnail.h"
#include "app/secrets/VaultSync.h"
#include "app/model/LanguageNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <cmath>

namespace {

// Serves the free function below. Inside the Q_OBJECT classes an unqualified tr finds the class's
// own static tr first, so their texts are looked up under the class name instead of this context.
QString tr(const char *text)
{
    return QCoreApplication::translate("AppPreviewSection", text);
}

} // namespace

QString optionalLanguageCaption(const LocaleCode &locale)
{
    return tr("Optional · %1 %2").arg(LocaleCode::flag(locale), LanguageNames::systemLanguageName(locale));
}

// ---- AppPreviewRow ----

AppPreviewRow::AppPreviewRow(
    QString url, AppPreviewSpec spec, std::function<void()> onChange, Converter convert, QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_spec(std::move(spec))
    , m_onChange(std::move(onChange))
    , m_convert(std::move(convert))
{ }

QString AppPreviewRow::fileName() const
{
    return QFileInfo(m_url).fileName();
}

QList<AppPreviewCheck::Problem> AppPreviewRow::problems() const
{
    return m_facts ? AppPreviewCheck::problems(*m_facts, m_spec) : QList<AppPreviewCheck::Problem> {};
}

std::optional<QString> AppPreviewRow::factsLine() const
{
    if (!m_facts)
        return std::nullopt;
    // The seconds are rounded for display, so 19.6 reads as "20 s"; the check gets the unrounded
    // facts.
    return tr("%1 s · %2 · %3")
        .arg(std::llround(m_facts->seconds))
        .arg(AppPreviewSpec::sizeText(m_facts->size), ByteCount::fileText(m_facts->bytes));
}

bool AppPreviewRow::isReady() const
{
    // Without facts problems() is empty as well, so the test for facts keeps an unread file from
    // counting as ready.
    return m_facts && problems().isEmpty();
}

bool AppPreviewRow::showsConvert() const
{
    // all_of is true for an empty list, hence the separate test for emptiness. One problem that
    // can't be fixed hides the button, even beside others that can.
    const auto found = problems();
    return m_facts && !found.isEmpty()
        && std::all_of(found.cbegin(), found.cend(), [](const AppPreviewCheck::Problem &p) { return p.fixable; });
}

QString AppPreviewRow::convertHelp() const
{
    // A square video, or one whose facts aren't read yet, counts as portrait: 1920×886 is
    // landscape, 886×1920 is not.
    const bool landscape = m_facts && m_facts->size.width > m_facts->size.height;
    return tr("Re-encode to %1, 30 fps, H.264 with sound, the way Apple wants it.")
        .arg(AppPreviewSpec::sizeText(m_spec.expectedSize(landscape)));
}

QCoro::Task<void> AppPreviewRow::load()
{
    QPointer self(this);
    // Each load takes a number. If load 1 is still reading when load 2 starts, m_loads is 2, so
    // load 1 finds 1 != 2 at the end and drops its result.
    const int load = ++m_loads;
    const QString url = m_url;
    std::optional<VideoFacts> facts;
    QImage thumbnail;
    try {
        facts = co_await AppPreviewCheck::readFacts(url);
    } catch (const std::exception &) {
        // An unreadable file shows no facts; nothing to report.
    }
    // Read apart from the facts, so that a failure of one still leaves the other. What failed is
    // stored as empty and replaces the value of an earlier load.
    try {
        thumbnail = co_await VideoThumbnail::read(url);
    } catch (const std::exception &) {
    }
    if (!self || load != self->m_loads)
        co_return;
    self->m_facts = facts;
    self->m_thumbnail = thumbnail;
    Q_EMIT self->changed();
}

QCoro::Task<void> AppPreviewRow::convert()
{
    if (m_converting)
        co_return;
    QPointer self(this);
    // Set before the first wait, so a second click returns at the guard above and remove() leaves
    // the file alone while it is being replaced.
    m_converting = true;
    m_convertError.reset();
    Q_EMIT changed();
    const QString url = m_url;
    const AppPreviewSpec spec = m_spec;
    // Held by this frame: a converter's state must outlive a row deleted while it runs.
    const Converter converter = m_convert;
    std::optional<QString> error;
    try {
        const QString converted = co_await (converter ? converter(url, spec) : AppPreviewConverter::convert(url, spec));
        co_await runInBackground([url, converted] {
            try {
                ScreenshotImport::replaceMediaFile(url, converted);
            } catch (...) {
                QFile::remove(converted); // the temporary movie is ours to clean up
                throw;
            }
        });
    } catch (const std::exception &e) {
        error = UserFacing::report(e, UserFacing::Activity::file);
    }
    if (!self)
        co_return;
    if (error) {
        self->m_convertError = error;
        self->m_converting = false;
        Q_EMIT self->changed();
        co_return;
    }
    // The converting flag stays set through this reload and the callback. The callback makes the
    // card's list build again, and a row that is still converting is not loaded a second time
    // there.
    co_await self->load();
    if (!self)
        co_return;
    if (self->m_onChange)
        self->m_onChange();
    if (!self)
        co_return;
    self->m_converting = false;
    Q_EMIT self->changed();
}

void AppPreviewRow::remove()
{
    if (m_converting)
        return;
    try {
        ScreenshotImport::removeMediaFile(m_url);
    } catch (const std::exception &) {
        // The card lists its folder again: a file that stayed keeps its row.
    }
    if (m_onChange)
        m_onChange();
}

// ---- AppPreviewCard ----

AppPreviewCard::AppPreviewCard(DeviceSlot slot, AppPreviewSpec spec, std::shared_ptr<Project> project,
    LocaleCode locale, VaultScheduler scheduleVault, AppPreviewRow::Converter convert, QObject *parent)
    : QObject(parent)
    , m_slot(std::move(slot))
    , m_spec(std::move(spec))
    , m_project(std::move(project))
    , m_locale(std::move(locale))
    , m_scheduleVault(std::move(scheduleVault))
    , m_convert(std::move(convert))
{ }

QStringList AppPreviewCard::files() const
{
    // Nothing is cached: the count, the room left and the drop hint each come from a new listing,
    // so they follow files that were added or removed elsewhere.
    return MediaFiles::previewFiles(ProfileStore::projectFolder(*m_project), m_slot.orientedSize.id, m_locale);
}

QString AppPreviewCard::countText() const
{
    return tr("%1 of %2").arg(files().size()).arg(AppPreviewSpec::maxPreviews);
}

bool AppPreviewCard::canChoose() const
{
    return !m_importing && files().size() < AppPreviewSpec::maxPreviews;
}

bool AppPreviewCard::showsDropHint() const
{
    return !m_importing && files().isEmpty();
}

QCoro::Task<void> AppPreviewCard::addPreviews(QList<QString> sources, bool fromPicker)
{
    Q_UNUSED(fromPicker); // picked and dropped files are read alike here
    const qsizetype listed = files().size();
    if (m_importing || listed >= AppPreviewSpec::maxPreviews)
        co_return;
    QPointer self(this);
    // With a limit of 3 and 2 files listed the room is 1, so a drop of three files handles the
    // first; the others get no refusal entry.
    const qsizetype room = AppPreviewSpec::maxPreviews - listed;
    m_refused.clear();
    m_importing = true;
    Q_EMIT changed();

    // Copied into the frame because the section may replace this card during the import. The files
    // then still go to the device and language they were added for.
    const AppPreviewSpec spec = m_spec;
    const QString projectFolder = ProfileStore::projectFolder(*m_project);
    const QString device = m_slot.orientedSize.id;
    const LocaleCode locale = m_locale;
    QList<Refusal> refused;
    QStringList accepted, acceptedNames;
    for (const QString &source : sources.mid(0, room)) {
        const QString name = QFileInfo(source).fileName();
        // A private copy is checked and stored, so the file cannot change between the two.
        const auto temp = PrivateFolder::temporary();
        const QString extension = QFileInfo(source).suffix();
        // The copy gets a fresh UUID as its name and keeps the source's suffix; a source without
        // one becomes .mov. Without a temporary folder the path stays empty and the file is
        // refused as unreadable.
        const QString copy = temp ? QDir(*temp).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                        + QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("mov") : extension))
                                  : QString();
        bool copied = false;
        if (!copy.isEmpty())
            copied = co_await runInBackground([source, copy] {
                // A named pipe or a device is refused here rather than blocking the copy.
                try {
                    AtomicFile::copy(source, copy);
                    return true;
                } catch (const std::exception &) {
                    return false;
                }
            });
        if (!copied) {
            refused.append({name, {tr("The file couldn't be read.")}});
            continue;
        }
        std::optional<VideoFacts> facts;
        try {
            facts = co_await AppPreviewCheck::readFacts(copy);
        } catch (const std::exception &) {
        }
        if (!facts) {
            refused.append({name, {tr("This isn't a video Apple can use.")}});
            QFile::remove(copy);
            continue;
        }
        const QList<AppPreviewCheck::Problem> found = AppPreviewCheck::problems(*facts, spec);
        QStringList reasons;
        // Fixable problems don't refuse a file: it is stored, and its row then offers to convert
        // it.
        for (const AppPreviewCheck::Problem &problem : found) {
            if (!problem.fixable)
                reasons << problem.message;
        }
        // A container the card does not list would lie in the folder unseen: refused with the
        // container problem, which the check puts first.
        if (!AppPreviewCheck::acceptedExtension(facts->fileExtension) && !found.isEmpty())
            reasons.prepend(found.first().message);
        if (!reasons.isEmpty()) {
            refused.append({name, reasons});
            QFile::remove(copy);
            continue;
        }
        accepted << copy;
        acceptedNames << name;
    }

    if (!accepted.isEmpty()) {
        const qsizetype before = MediaFiles::previewFiles(projectFolder, device, locale).size();
        try {
            co_await runInBackground([accepted, projectFolder, device, locale] {
                ScreenshotImport::importPreviews(accepted, projectFolder, device, locale);
            });
        } catch (const std::exception &e) {
            // Files copied before the failure stay and are listed; the rest are named here.
            const QString reason = UserFacing::report(e, UserFacing::Activity::file);
            // With 1 file before, three accepted and 2 listed after the failure, stored is 1 and
            // the loop names the second and third. This counts on files being stored in list
            // order; max guards against a negative count when files vanished meanwhile.
            const qsizetype stored = MediaFiles::previewFiles(projectFolder, device, locale).size() - before;
            for (qsizetype i = std::max<qsizetype>(0, stored); i < acceptedNames.size(); ++i)
                refused.append({acceptedNames[i], {reason}});
        }
        for (const QString &copy : std::as_const(accepted))
            QFile::remove(copy);
        // Also reached after a failed import, since some of the files may have been stored by
        // then.
        if (self)
            self->m_scheduleVault(self->m_project);
    }
    if (!self)
        co_return;
    // Both fields are set before the signal, so listeners see the refusals and the end of the
    // import in one update.
    self->m_refused = refused;
    self->m_importing = false;
    self->bump();
}

void AppPreviewCard::keepRefused(QList<Refusal> refused)
{
    // Emits nothing: rebuildCards calls this on a new card before cardsChanged announces it.
    m_refused = std::move(refused);
}

void AppPreviewCard::rowChanged()
{
    bump();
    m_scheduleVault(m_project);
}

void AppPreviewCard::bump()
{
    // A converted file keeps its path, so the list of files alone would look unchanged; the
    // counter tells the card's widget to build its rows again.
    ++m_refresh;
    Q_EMIT changed();
}

// ---- AppPreviewSection ----

AppPreviewSection::AppPreviewSection(
    std::shared_ptr<Project> project, LocaleCode locale, QList<DeviceSlot> slots, Services services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_locale(std::move(locale))
    , m_slots(std::move(slots))
    , m_services(std::move(services))
{
    // Must come before rebuildCards, which hands the scheduler to each card. An empty convert is
    // left as it is, because the row falls back on AppPreviewConverter itself.
    if (!m_services.scheduleVault)
        m_services.scheduleVault = &VaultSync::scheduleShared;
    rebuildCards();
}

void AppPreviewSection::setInputs(const LocaleCode &locale, const QList<DeviceSlot> &slots)
{
    // Equal inputs keep the present cards, and with them any import state they show.
    if (locale == m_locale && slots == m_slots)
        return;
    m_locale = locale;
    m_slots = slots;
    rebuildCards();
    Q_EMIT changed();
}

QList<std::pair<DeviceSlot, AppPreviewSpec>> AppPreviewSection::specs(const QList<DeviceSlot> &slots)
{
    QList<std::pair<DeviceSlot, AppPreviewSpec>> out;
    for (const DeviceSlot &slot : slots) {
        if (auto spec = AppPreviewSpec::spec(slot.platform))
            out.append({slot, *spec});
    }
    return out;
}

bool AppPreviewSection::isVisible() const
{
    return !specs().isEmpty() || showsAndroidRow();
}

bool AppPreviewSection::showsAndroidRow() const
{
    return RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms();
}

bool AppPreviewSection::isCollapsed() const
{
    // Read from the user defaults under one key for all projects; the section starts unfolded when
    // nothing is stored.
    return UserDefaults::standard().boolValue(collapsedKey()).value_or(false);
}

void AppPreviewSection::setCollapsed(bool collapsed)
{
    UserDefaults::standard().setValue(collapsedKey(), collapsed);
    Q_EMIT changed();
}

QString AppPreviewSection::caption() const
{
    return optionalLanguageCaption(m_locale);
}

QString AppPreviewSection::intro()
{
    return tr("Short videos that play before your screenshots. The App Store takes up to 3 video files per device, "
              "15 to 30 seconds each. The Play Store takes one YouTube link per language instead.");
}

void AppPreviewSection::rebuildCards()
{
    // A card whose import still runs keeps going on its own and is deleted once the section's
    // children go; QPointer guards in the import stop it from touching a deleted card.
    // A device's refused files stay listed across a change of language or devices: only its
    // next import clears them.
    QHash<QString, QList<AppPreviewCard::Refusal>> refused;
    for (AppPreviewCard *card : std::as_const(m_cards)) {
        refused.insert(card->slot().id(), card->refused());
        card->deleteLater();
    }
    m_cards.clear();
    for (const auto &[slot, spec] : specs()) {
        auto *card = new AppPreviewCard(
            slot, spec, m_project, m_locale, m_services.scheduleVault, m_services.convert, this);
        card->keepRefused(refused.value(slot.id()));
        m_cards.append(card);
    }
    // Sent once the new list is complete. The old cards still exist at this point, as deleteLater
    // waits for the event loop, so a listener can take down the widgets that point to them.
    Q_EMIT cardsChanged();
}
