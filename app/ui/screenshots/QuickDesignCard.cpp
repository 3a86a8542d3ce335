#include "app/ui/screenshots/QuickDesignCard.h"

#include "app/compose/DeviceDetector.h"
#include "app/compose/SourceImage.h"
#include "app/core/BoundedFile.h"
#include "app/core/Clock.h"
#include "app/core/PrivateFolder.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/MediaFiles.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/ImageFiles.h"
#include "app/publish/ScreenshotImport.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/WorkButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLocale>
#include <QPointer>
#include <algorithm>

namespace {

// The longest side a staged preview is kept at: sharp in a 150 × 240 cell on a dense screen,
// without holding every dropped screenshot at full size.
constexpr int previewSide = 720;

std::optional<QImage> preview(const QString &path)
{
    // A dropped file: a named pipe or a device must not block the reader.
    const auto file = BoundedFile::tryOpen(path, BoundedFile::maxPictureBytes);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    QImage image;
    if (reader.canRead()) {
        const QSize size = reader.size();
        // Qt's reduced-size reading and smooth scaling lose a one-bit picture's colour table; such
        // a picture is small at full size, so it is read whole, made 32-bit and scaled below.
        const bool oneBit = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
        if (!oneBit && size.isValid() && std::max(size.width(), size.height()) > previewSide)
            reader.setScaledSize(size.scaled(previewSide, previewSide, Qt::KeepAspectRatio));
        image = reader.read();
        if (oneBit && !image.isNull())
            image = image.convertToFormat(QImage::Format_ARGB32);
    }
    if (image.isNull())
        image = SourceImage::read(path); // HEIC and what Qt's readers miss
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > previewSide)
        image = image.scaled(previewSide, previewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool isCancellation(const std::exception &error, const std::shared_ptr<CancelToken> &token)
{
    return dynamic_cast<const Cancelled *>(&error) || (token && token->isCancelled());
}

double tallestRatio(const QList<QuickDesignCard::Staged> &shots)
{
    double ratio = 0;
    for (const auto &shot : shots) {
        if (shot.thumbnail && shot.thumbnail->width() > 0)
            ratio = std::max(ratio, double(shot.thumbnail->height()) / shot.thumbnail->width());
    }
    return ratio > 0 ? std::min(240.0, 150 * ratio) : 240.0;
}

} // namespace

// --- statics ---

QString QuickDesignCard::designKey()
{
    return QStringLiteral("design");
}

QString QuickDesignCard::anotherStyleKey()
{
    return QStringLiteral("anotherStyle");
}

QString QuickDesignCard::headlinesKey()
{
    return QStringLiteral("headlines");
}

const QStringList &QuickDesignCard::restyleChips()
{
    static const QStringList chips {tr("A different colour"), tr("Light background"), tr("Flat, no tilt"),
        tr("Bigger headline"), tr("Headline at the bottom")};
    return chips;
}

QString QuickDesignCard::collapsedKey()
{
    return QStringLiteral("quickDesign.collapsed");
}

QString QuickDesignCard::dragMimeType()
{
    return QStringLiteral("application/x-brevano-quick-design");
}

QString QuickDesignCard::itemPayload(const QUuid &id)
{
    return QStringLiteral("item:") + id.toString(QUuid::WithoutBraces).toUpper();
}

QString QuickDesignCard::screenPayload(int screen)
{
    return QStringLiteral("screen:") + QString::number(screen);
}

int QuickDesignCard::firstFreeScreen(const Project &project, const QList<DeviceSlot> &slots, const LocaleCode &locale)
{
    const QString folder = ProfileStore::projectFolder(project);
    int highest = 0;
    for (const DeviceSlot &slot : slots)
        highest = std::max(highest, MediaFiles::highestSourceScreenNumber(folder, slot.orientedSize.id, locale));
    return highest + 1;
}

QuickDesignCard::Inputs QuickDesignCard::Inputs::forProject(const Project &project, const LocaleCode &locale)
{
    Inputs inputs;
    inputs.slots = DeviceSlot::slots(project);
    inputs.locale = locale;
    inputs.firstFreeScreen = QuickDesignCard::firstFreeScreen(project, inputs.slots, locale);
    inputs.maxScreens = StoreScreenLimit::of(project);
    return inputs;
}

// --- life ---

QuickDesignCard::QuickDesignCard(
    std::shared_ptr<Project> project, ModelContext *context, Inputs inputs, Services services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_context(context)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
{
    if (!m_services.clock)
        m_services.clock = Clock::system();
    const std::shared_ptr<Clock> runClock = m_services.clock;
    if (!m_services.chooseStyle) {
        m_services.chooseStyle = [runClock](std::shared_ptr<Project> project, QList<DeviceSlot> slots,
                                     LocaleCode locale, QList<int> screens, QSet<QString> used, bool thenHeadlines,
                                     QuickDesign::Progress progress, std::shared_ptr<CancelToken> cancel) {
            return QuickDesign::chooseStyle(std::move(project), std::move(slots), std::move(locale),
                std::move(screens), std::move(used), thenHeadlines, std::move(progress), std::move(cancel), runClock);
        };
    }
    if (!m_services.refine) {
        m_services.refine = [](std::shared_ptr<Project> project, QList<DeviceSlot> slots, LocaleCode locale,
                                QList<int> screens, QString instruction, std::shared_ptr<CancelToken> cancel) {
            return QuickDesign::refine(std::move(project), std::move(slots), std::move(locale), std::move(screens),
                std::move(instruction), std::move(cancel));
        };
    }
    if (!m_services.writeHeadlines) {
        m_services.writeHeadlines = [runClock](std::shared_ptr<Project> project, QList<DeviceSlot> slots,
                                        LocaleCode locale, QList<int> screens, QuickDesign::Progress progress,
                                        std::shared_ptr<CancelToken> cancel) {
            return QuickDesign::writeHeadlines(std::move(project), std::move(slots), std::move(locale),
                std::move(screens), std::move(progress), std::move(cancel), runClock);
        };
    }
    if (!m_services.importScreenshot) {
        m_services.importScreenshot = [project = m_project](const QString &file, const DeviceSlot &slot,
                                          const LocaleCode &locale, int screen,
                                          const std::function<void(const QString &)> &onError) {
            return ScreenshotImport::importScreenshots(
                file, *project, ProfileStore::projectFolder(*project), slot, locale, screen, onError);
        };
    }
}

QuickDesignCard::~QuickDesignCard()
{
    stopRun();
}

void QuickDesignCard::setFirstFreeScreen(int screen)
{
    if (m_inputs.firstFreeScreen == screen)
        return;
    m_inputs.firstFreeScreen = screen;
    Q_EMIT changed();
}

void QuickDesignCard::setRefreshToken(int token)
{
    if (m_inputs.refreshToken == token)
        return;
    m_inputs.refreshToken = token;
    Q_EMIT changed();
}

void QuickDesignCard::setLocale(const LocaleCode &locale)
{
    if (m_inputs.locale == locale)
        return;
    m_inputs.locale = locale;
    Q_EMIT changed();
}

void QuickDesignCard::setSlots(const QList<DeviceSlot> &slots, int maxScreens)
{
    if (m_inputs.slots == slots && m_inputs.maxScreens == maxScreens)
        return;
    m_inputs.slots = slots;
    m_inputs.maxScreens = maxScreens;
    Q_EMIT changed();
}

void QuickDesignCard::notifyChange()
{
    if (m_inputs.onChange) {
        m_inputs.onChange();
        return;
    }
    // Hosted without a tab: keep the counter and the first free screen current ourselves.
    m_inputs.firstFreeScreen = firstFreeScreen(*m_project, m_inputs.slots, m_inputs.locale);
    ++m_inputs.refreshToken;
}

void QuickDesignCard::setStaged(QList<Staged> staged)
{
    const bool wasEmpty = m_staged.isEmpty();
    m_staged = std::move(staged);
    if (wasEmpty != m_staged.isEmpty() && m_inputs.onPendingChanged)
        m_inputs.onPendingChanged(!m_staged.isEmpty());
}

bool QuickDesignCard::collapsedPreference() const
{
    return UserDefaults::standard().boolValue(collapsedKey()).value_or(false);
}

// --- derived ---

QList<int> QuickDesignCard::designableScreens() const
{
    return QuickDesign::designableScreens(*m_project, m_inputs.slots, m_inputs.locale, m_inputs.maxScreens);
}

bool QuickDesignCard::hasScreensAndNothingStaged() const
{
    return m_staged.isEmpty() && !designableScreens().isEmpty();
}

bool QuickDesignCard::isCollapsed() const
{
    return collapsedPreference() && !m_phase && !m_isReplacing && hasScreensAndNothingStaged();
}

int QuickDesignCard::unsortedCount() const
{
    return int(std::count_if(m_staged.begin(), m_staged.end(), [](const Staged &s) { return !s.device; }));
}

QList<TargetPlatform> QuickDesignCard::cardDevices() const
{
    QList<TargetPlatform> devices;
    for (const DeviceSlot &slot : m_inputs.slots) {
        if (!devices.contains(slot.platform))
            devices.append(slot.platform);
    }
    return devices;
}

QString QuickDesignCard::summaryText() const
{
    QStringList names;
    for (TargetPlatform device : cardDevices())
        names.append(displayName(device));
    const int count = int(designableScreens().size());
    const QString screens = count == 1 ? tr("1 screen") : tr("%1 screens").arg(count);
    return tr("%1 designed for %2.").arg(screens, QLocale(QLocale::English).createSeparatedList(names));
}

bool QuickDesignCard::showsStartOverMenu() const
{
    return hasScreensAndNothingStaged() && !isCollapsed() && !m_isReplacing;
}

bool QuickDesignCard::showsDropZone() const
{
    return !hasScreensAndNothingStaged() || m_isReplacing;
}

bool QuickDesignCard::showsStatusRow() const
{
    return showsDropZone();
}

bool QuickDesignCard::largeDropZone() const
{
    return m_staged.isEmpty() && (designableScreens().isEmpty() || m_isReplacing);
}

QString QuickDesignCard::dropZoneTitle() const
{
    if (largeDropZone())
        return m_isReplacing ? tr("Drop the new screenshots or a folder here") : tr("Drop your screenshots or a folder here");
    return m_isReplacing ? tr("Drop more new screenshots") : tr("Drop more screenshots or a folder to add screens");
}

QString QuickDesignCard::dropZoneCaption() const
{
    if (!largeDropZone())
        return {};
    return m_isReplacing ? tr("or click to choose. They go on screen 1, 2, 3 in order. Headlines and style stay as they are.")
                         : tr("or click to choose. Pick as many as you like, in the order you want them.");
}

// --- staged grid ---

QList<TargetPlatform> QuickDesignCard::stagedDevices() const
{
    QList<TargetPlatform> devices;
    for (TargetPlatform device : cardDevices()) {
        if (std::any_of(m_staged.begin(), m_staged.end(), [&](const Staged &s) { return s.device == device; }))
            devices.append(device);
    }
    return devices;
}

QList<int> QuickDesignCard::stagedScreens() const
{
    const int start = m_isReplacing ? 1 : m_inputs.firstFreeScreen;
    int last = start;
    bool any = false;
    for (const Staged &s : m_staged) {
        if (s.device) {
            last = any ? std::max(last, s.screen) : s.screen;
            any = true;
        }
    }
    QList<int> screens;
    for (int n = start; n <= std::max(start, last + 1); ++n)
        screens.append(n);
    return screens;
}

int QuickDesignCard::screenLimit(TargetPlatform device) const
{
    return std::min(m_inputs.maxScreens, QuickDesign::storeLimit(device));
}

std::optional<QuickDesignCard::Staged> QuickDesignCard::stagedShot(TargetPlatform device, int screen) const
{
    for (const Staged &s : m_staged) {
        if (s.device == device && s.screen == screen)
            return s;
    }
    return std::nullopt;
}

double QuickDesignCard::tileHeight(TargetPlatform device) const
{
    QList<Staged> shots;
    std::copy_if(m_staged.begin(), m_staged.end(), std::back_inserter(shots), [&](const Staged &s) { return s.device == device; });
    return tallestRatio(shots);
}

double QuickDesignCard::trayHeight() const
{
    QList<Staged> shots;
    std::copy_if(m_staged.begin(), m_staged.end(), std::back_inserter(shots), [](const Staged &s) { return !s.device; });
    return tallestRatio(shots);
}

bool QuickDesignCard::isBeyondEverywhere(int screen) const
{
    const QList<TargetPlatform> devices = stagedDevices();
    return !devices.isEmpty()
        && std::all_of(devices.begin(), devices.end(), [&](TargetPlatform d) { return screen > screenLimit(d); });
}

int QuickDesignCard::beyondCount(TargetPlatform device) const
{
    return int(std::count_if(m_staged.begin(), m_staged.end(),
        [&](const Staged &s) { return s.device == device && s.screen > screenLimit(device); }));
}

int QuickDesignCard::nextScreen(TargetPlatform device) const
{
    std::optional<int> highest;
    for (const Staged &s : m_staged) {
        if (s.device == device)
            highest = std::max(highest.value_or(s.screen), s.screen);
    }
    if (highest)
        return *highest + 1;
    return m_isReplacing ? 1 : m_inputs.firstFreeScreen;
}

QList<TargetPlatform> QuickDesignCard::deviceMenuDevices(const Staged &shot) const
{
    QList<TargetPlatform> devices = shot.options;
    for (TargetPlatform device : cardDevices()) {
        if (!devices.contains(device))
            devices.append(device);
    }
    return devices;
}

QList<QuickDesignCard::MoveItem> QuickDesignCard::moveMenuItems(const Staged &shot) const
{
    QList<MoveItem> items;
    for (int n : stagedScreens()) {
        if (n == shot.screen)
            continue;
        const bool taken = shot.device && stagedShot(*shot.device, n);
        items.append({n, taken ? tr("Screen %1 (swap)").arg(n) : tr("Screen %1").arg(n)});
    }
    return items;
}

QList<QuickDesignCard::ViewerShot> QuickDesignCard::viewerShots(const Staged &shot) const
{
    QList<Staged> same;
    std::copy_if(m_staged.begin(), m_staged.end(), std::back_inserter(same),
        [&](const Staged &s) { return s.device == shot.device && s.thumbnail; });
    std::stable_sort(same.begin(), same.end(), [](const Staged &a, const Staged &b) { return a.screen < b.screen; });
    QList<ViewerShot> shots;
    for (const Staged &s : same) {
        ViewerShot v;
        v.id = s.id;
        v.image = *s.thumbnail;
        v.file = s.url;
        if (const auto size = ImageFiles::imagePixelSize(s.url))
            v.pixels = QSizeF(*size);
        if (s.device) {
            v.title = displayName(*s.device) + QStringLiteral(" · ");
            v.screen = s.screen;
        }
        shots.append(v);
    }
    return shots;
}

std::optional<QuickDesignCard::Staged> QuickDesignCard::find(const QUuid &id) const
{
    for (const Staged &s : m_staged) {
        if (s.id == id)
            return s;
    }
    return std::nullopt;
}

// --- screens strip ---

QList<DeviceSlot> QuickDesignCard::slotsWithShots() const
{
    const QList<int> screens = designableScreens();
    QList<DeviceSlot> slots;
    for (const DeviceSlot &slot : m_inputs.slots) {
        if (std::any_of(screens.begin(), screens.end(), [&](int n) { return sourceScreenshot(slot, n).has_value(); }))
            slots.append(slot);
    }
    return slots;
}

std::optional<QString> QuickDesignCard::sourceScreenshot(const DeviceSlot &slot, int screen) const
{
    return QuickDesign::sourceShot(*m_project, slot, m_inputs.locale, screen);
}

QSizeF QuickDesignCard::tileSize(const DeviceSlot &slot)
{
    const double w = slot.orientedSize.width, h = slot.orientedSize.height;
    if (w <= 0 || h <= 0)
        return {};
    const double ratio = w / h;
    const double height = ratio < 1 ? 230 : 170;
    return {ratio * height, height};
}

std::optional<QImage> QuickDesignCard::cachedImage(const QString &file, int refreshToken, QSize size)
{
    struct Cache
    {
        std::optional<int> token;
        QHash<QString, QImage> images;
    };
    static Cache cache;
    if (cache.token != refreshToken) {
        cache.images.clear();
        cache.token = refreshToken;
    }
    const QString key = file + u'|' + QString::number(size.width()) + u'x' + QString::number(size.height());
    if (const auto it = cache.images.constFind(key); it != cache.images.constEnd())
        return *it;
    QImage image = SourceImage::read(file);
    if (image.isNull())
        return std::nullopt;
    if (!size.isEmpty() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cache.images.insert(key, image);
    return image;
}

// --- action row ---

QuickDesignCard::ActionForm QuickDesignCard::actionForm() const
{
    if (m_isReplacing)
        return ActionForm::replace;
    return hasScreensAndNothingStaged() ? ActionForm::none : ActionForm::design;
}

bool QuickDesignCard::replaceEnabled() const
{
    return !(m_importPhase == WorkPhase::idle && (m_phase || m_staged.isEmpty() || unsortedCount() > 0));
}

bool QuickDesignCard::designEnabled() const
{
    return !m_phase && !m_staged.isEmpty() && unsortedCount() == 0;
}

bool QuickDesignCard::justAddEnabled() const
{
    return !(m_importPhase == WorkPhase::idle && (m_phase || unsortedCount() > 0));
}

QString QuickDesignCard::designTitle() const
{
    if (m_phase)
        return tr("Designing…");
    return m_staged.isEmpty() ? tr("Design with AI") : tr("Add all and design with AI");
}

bool QuickDesignCard::canApplyRefine() const
{
    return !m_phase && !m_refineText.trimmed().isEmpty();
}

WorkPhase QuickDesignCard::actionPhase(const QString &key) const
{
    if (m_activeAction == key && m_phase)
        return WorkPhase::working;
    if (m_doneAction == key)
        return WorkPhase::done;
    return WorkPhase::idle;
}

// --- intake ---

std::optional<QString> QuickDesignCard::workingFolder()
{
    if (!m_workingFolder) {
        const auto base = PrivateFolder::temporary();
        if (!base)
            return std::nullopt;
        auto folder = std::make_unique<QTemporaryDir>(*base + QStringLiteral("/quick-design-XXXXXX"));
        if (!folder->isValid())
            return std::nullopt;
        m_workingFolder = std::move(folder);
    }
    return m_workingFolder->path();
}

void QuickDesignCard::importShots(const QStringList &paths)
{
    m_errorText.reset();
    const QStringList files = QuickDesign::imageFiles(paths);
    if (files.isEmpty()) {
        m_errorText = tr("No PNG, JPEG or HEIC screenshots found there.");
        Q_EMIT changed();
        return;
    }
    const QList<TargetPlatform> devices = cardDevices();
    const auto folder = workingFolder();
    struct Fresh
    {
        Staged shot;
        std::optional<int> number;
    };
    QList<Fresh> fresh;
    QList<DeviceDetector::Shot> records;
    for (const QString &source : files) {
        if (!folder)
            break;
        const QString suffix = QFileInfo(source).suffix();
        const QString copy = *folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + (suffix.isEmpty() ? QString() : u'.' + suffix);
        // Copied the bounded way: a dropped named pipe or device is skipped instead of blocking.
        try {
            AtomicFile::copy(source, copy);
        } catch (const std::exception &) {
            continue;
        }
        const QSize size = ImageFiles::imagePixelSize(copy).value_or(QSize(0, 0));
        const DeviceDetector::Result result = DeviceDetector::detect(size.width(), size.height(), devices, source);
        Staged shot;
        shot.id = QUuid::createUuid();
        shot.url = copy;
        shot.source = source;
        shot.thumbnail = preview(copy);
        shot.device = result.device;
        shot.options = result.options;
        fresh.append({shot, QuickDesign::screenNumber(QFileInfo(source).fileName())});
        records.append({result, QFileInfo(source).absolutePath(), size});
    }

    QList<QPair<TargetPlatform, QString>> known;
    for (const Staged &s : m_staged) {
        if (s.device)
            known.append({*s.device, QFileInfo(s.source).absolutePath()});
    }
    const QList<std::optional<TargetPlatform>> resolved = DeviceDetector::resolveByFolder(records, known);
    for (qsizetype i = 0; i < fresh.size() && i < resolved.size(); ++i) {
        // A device the card has no row for would leave the shot nowhere: it waits to be sorted.
        fresh[i].shot.device = resolved[i] && devices.contains(*resolved[i]) ? resolved[i] : std::nullopt;
    }

    QList<Staged> staged = m_staged;
    const int start = m_isReplacing ? 1 : m_inputs.firstFreeScreen;
    for (TargetPlatform device : devices) {
        QList<Fresh> batch;
        for (const Fresh &f : fresh) {
            if (f.shot.device == device)
                batch.append(f);
        }
        if (batch.isEmpty())
            continue;
        QSet<int> numbers;
        bool useNumbers = true;
        for (const Fresh &f : batch) {
            if (!f.number || numbers.contains(*f.number) || *f.number < 1 || *f.number > m_inputs.maxScreens) {
                useNumbers = false;
                break;
            }
            numbers.insert(*f.number);
            const int target = *f.number + start - 1;
            if (std::any_of(m_staged.begin(), m_staged.end(), [&](const Staged &s) { return s.device == device && s.screen == target; })) {
                useNumbers = false;
                break;
            }
        }
        for (Fresh &f : batch) {
            if (useNumbers) {
                f.shot.screen = *f.number + start - 1;
            } else {
                // The next free screen of the device, counting the shots appended so far.
                std::swap(m_staged, staged);
                f.shot.screen = nextScreen(device);
                std::swap(m_staged, staged);
            }
            staged.append(f.shot);
        }
    }
    for (const Fresh &f : fresh) {
        if (!f.shot.device)
            staged.append(f.shot);
    }
    setStaged(std::move(staged));
    Q_EMIT changed();
}

void QuickDesignCard::setPicking(bool picking)
{
    if (m_isPicking == picking)
        return;
    m_isPicking = picking;
    Q_EMIT changed();
}

void QuickDesignCard::setDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    Q_EMIT changed();
}

// --- sorting ---

void QuickDesignCard::assign(const QUuid &id, TargetPlatform device, int screen)
{
    const auto moved = std::find_if(m_staged.begin(), m_staged.end(), [&](const Staged &s) { return s.id == id; });
    if (moved == m_staged.end() || (moved->device == device && moved->screen == screen))
        return;
    const std::optional<TargetPlatform> oldDevice = moved->device;
    const int oldScreen = moved->screen;
    const int next = nextScreen(device);
    QList<Staged> staged = m_staged;
    for (Staged &s : staged) {
        if (s.id != id && s.device == device && s.screen == screen) {
            s.screen = oldDevice == device ? oldScreen : next;
            break;
        }
    }
    for (Staged &s : staged) {
        if (s.id == id) {
            s.device = device;
            s.screen = screen;
            break;
        }
    }
    setStaged(std::move(staged));
    Q_EMIT changed();
}

void QuickDesignCard::chooseDevice(const QUuid &id, TargetPlatform device)
{
    assign(id, device, nextScreen(device));
}

void QuickDesignCard::moveScreen(int from, int to)
{
    if (from == to)
        return;
    QList<Staged> staged = m_staged;
    for (Staged &s : staged) {
        if (!s.device)
            continue;
        if (s.screen == from)
            s.screen = to;
        else if (from < to && s.screen > from && s.screen <= to)
            s.screen -= 1;
        else if (to < from && s.screen >= to && s.screen < from)
            s.screen += 1;
    }
    setStaged(std::move(staged));
    Q_EMIT changed();
}

void QuickDesignCard::removeStaged(const QUuid &id)
{
    QList<Staged> staged = m_staged;
    staged.removeIf([&](const Staged &s) { return s.id == id; });
    if (staged.size() == m_staged.size())
        return;
    setStaged(std::move(staged));
    Q_EMIT changed();
}

void QuickDesignCard::clearAll()
{
    setStaged({});
    m_errorText.reset();
    Q_EMIT changed();
}

void QuickDesignCard::viewFullSize(const Staged &shot)
{
    m_viewing = shot;
    Q_EMIT changed();
}

void QuickDesignCard::selectScreen(int screen)
{
    if (m_inputs.onSelectScreen)
        m_inputs.onSelectScreen(screen);
}

void QuickDesignCard::closeViewer()
{
    if (!m_viewing)
        return;
    m_viewing.reset();
    Q_EMIT changed();
}

bool QuickDesignCard::dropOnHeader(const QString &payload, int screen)
{
    if (!payload.startsWith(QStringLiteral("screen:")))
        return false;
    bool ok = false;
    const int from = payload.mid(7).toInt(&ok);
    // Only screens the grid shows: a number from elsewhere could put shots on screen 0.
    const QList<int> screens = stagedScreens();
    if (!ok || !screens.contains(from) || !screens.contains(screen))
        return false;
    moveScreen(from, screen);
    return true;
}

bool QuickDesignCard::dropOnCell(const QString &payload, TargetPlatform device, int screen)
{
    if (!payload.startsWith(QStringLiteral("item:")))
        return false;
    const QUuid id = QUuid::fromString(payload.mid(5));
    if (id.isNull())
        return false;
    assign(id, device, screen);
    return true;
}

// --- placement and start over ---

QuickDesignCard::Outcome QuickDesignCard::placeStaged(bool replacing)
{
    Outcome outcome;
    QList<QuickDesign::Placement> placements;
    for (const Staged &s : m_staged) {
        if (s.device)
            placements.append({s.url, *s.device, s.screen});
    }
    const auto onError = [&outcome](const QString &message) { outcome.failures.append(message); };
    const QuickDesign::Importer import = [&](const QString &file, const DeviceSlot &slot, const LocaleCode &locale, int screen) {
        return m_services.importScreenshot(file, slot, locale, screen, onError);
    };
    outcome.placedScreens = QuickDesign::place(placements, *m_project, m_inputs.slots, m_inputs.locale, replacing, import);
    notifyChange();
    return outcome;
}

void QuickDesignCard::finishPlacing(const Outcome &outcome)
{
    setStaged({});
    m_isReplacing = false;
    m_errorText = outcome.failures.isEmpty() ? std::nullopt : std::optional<QString>(outcome.failures.first());
    Q_EMIT changed();
    if (!outcome.placedScreens.isEmpty() && m_inputs.onSelectScreen)
        m_inputs.onSelectScreen(outcome.placedScreens.first());
}

QCoro::Task<void> QuickDesignCard::runPlacement(bool replacing)
{
    QPointer self(this);
    auto outcome = std::make_shared<Outcome>();
    WorkPhaseBinding binding {[self] { return self ? self->m_importPhase : WorkPhase::idle; },
        [self](WorkPhase phase) {
            if (self && self->m_importPhase != phase) {
                self->m_importPhase = phase;
                Q_EMIT self->changed();
            }
        }};
    bool ran = false;
    WorkAction action = [self, replacing, outcome, &ran]() -> QCoro::Task<bool> {
        ran = true;
        if (self)
            *outcome = self->placeStaged(replacing);
        co_return outcome->failures.isEmpty();
    };
    if (m_importPhase != WorkPhase::idle)
        co_return;
    auto run = WorkButton::run(std::move(binding), std::move(action), m_services.clock);
    co_await std::move(run);
    if (self && ran)
        self->finishPlacing(*outcome);
}

QCoro::Task<void> QuickDesignCard::design()
{
    if (m_phase)
        co_return;
    if (!m_staged.isEmpty())
        finishPlacing(placeStaged(false));
    auto run = startStyleRun(true);
    co_await std::move(run);
}

void QuickDesignCard::startReplacing()
{
    m_errorText.reset();
    m_isReplacing = true;
    Q_EMIT changed();
}

void QuickDesignCard::cancelReplacing()
{
    if (m_importPhase != WorkPhase::idle)
        return;
    setStaged({});
    m_isReplacing = false;
    m_errorText.reset();
    Q_EMIT changed();
}

void QuickDesignCard::askToStartOver()
{
    if (m_phase || m_confirmingStartOver)
        return;
    m_confirmingStartOver = true;
    Q_EMIT changed();
    Q_EMIT startOverQuestionRequested();
}

void QuickDesignCard::answerStartOver(bool erase)
{
    m_confirmingStartOver = false;
    if (erase)
        eraseEverything();
    else
        Q_EMIT changed();
}

void QuickDesignCard::eraseEverything()
{
    m_undo.reset();
    m_usedLooks.clear();
    m_refineNote.reset();
    m_errorText.reset();
    Q_EMIT changed();
    if (m_inputs.onStartOver)
        m_inputs.onStartOver();
}

void QuickDesignCard::setCollapsed(bool collapsed)
{
    UserDefaults::standard().setValue(collapsedKey(), collapsed);
    Q_EMIT changed();
}

// --- restyle ---

void QuickDesignCard::setRefineText(const QString &text)
{
    if (m_refineText == text)
        return;
    m_refineText = text;
    Q_EMIT changed();
}

void QuickDesignCard::runStarted(const QString &key, const QString &phase)
{
    m_activeAction = key;
    m_doneAction.reset();
    m_phase = phase;
    m_task = CancelToken::make();
    Q_EMIT changed();
}

QuickDesign::Progress QuickDesignCard::progressSink()
{
    QPointer self(this);
    return [self](const QString &text) {
        if (self && self->m_phase) {
            self->m_phase = text;
            Q_EMIT self->changed();
        }
    };
}

void QuickDesignCard::runSucceeded(const QString &key)
{
    flashDone(key);
    Haptics::perform();
    runFinished();
}

void QuickDesignCard::runEnded(const std::exception &error, const std::shared_ptr<CancelToken> &token)
{
    // A stop (or the card going away) is no failure: no message, no tap.
    if (!isCancellation(error, token)) {
        m_errorText = UserFacing::report(error, UserFacing::Activity::ai);
        Haptics::perform();
    }
    runFinished();
}

void QuickDesignCard::runFinished()
{
    m_phase.reset();
    notifyChange();
    Q_EMIT changed();
}

QCoro::Task<void> QuickDesignCard::startStyleRun(bool firstDesign)
{
    const QList<int> screens = designableScreens();
    if (screens.isEmpty() || m_phase)
        co_return;
    m_errorText.reset();
    const QuickDesign::Snapshot snapshot = QuickDesign::Snapshot::capture(*m_project);
    const QString key = firstDesign ? designKey() : anotherStyleKey();
    runStarted(key, QuickDesign::choosingStyleText());
    QPointer self(this);
    const std::shared_ptr<CancelToken> token = m_task;
    try {
        auto run = m_services.chooseStyle(m_project, m_inputs.slots, m_inputs.locale, screens, m_usedLooks, firstDesign, progressSink(), token);
        const std::pair<QString, QString> choice = co_await std::move(run);
        if (!self)
            co_return;
        self->m_usedLooks.insert(choice.first);
        if (self->m_usedLooks.size() >= 8)
            self->m_usedLooks = {choice.first};
        self->m_undo = snapshot;
        self->runSucceeded(key);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The run may have changed screens before it failed.
        self->m_undo = snapshot;
        self->runEnded(error, token);
    }
}

QCoro::Task<void> QuickDesignCard::refineStyle(QString request)
{
    const QString trimmed = request.trimmed();
    if (trimmed.isEmpty() || m_phase)
        co_return;
    const QList<int> screens = designableScreens();
    m_errorText.reset();
    m_refineNote.reset();
    const QuickDesign::Snapshot snapshot = QuickDesign::Snapshot::capture(*m_project);
    runStarted(request, QuickDesign::changingStyleText());
    QPointer self(this);
    const std::shared_ptr<CancelToken> token = m_task;
    try {
        auto run = m_services.refine(m_project, m_inputs.slots, m_inputs.locale, screens, trimmed, token);
        const QString note = co_await std::move(run);
        if (!self)
            co_return;
        self->m_refineNote = note;
        self->m_refineText.clear();
        self->m_undo = snapshot;
        self->runSucceeded(request);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        self->runEnded(error, token);
    }
}

QCoro::Task<void> QuickDesignCard::rewriteHeadlines()
{
    if (m_phase)
        co_return;
    const QList<int> screens = designableScreens();
    m_errorText.reset();
    const QuickDesign::Snapshot snapshot = QuickDesign::Snapshot::capture(*m_project);
    runStarted(headlinesKey(), QuickDesign::writingHeadlinesText());
    QPointer self(this);
    const std::shared_ptr<CancelToken> token = m_task;
    try {
        auto run = m_services.writeHeadlines(m_project, m_inputs.slots, m_inputs.locale, screens, progressSink(), token);
        co_await std::move(run);
        if (!self)
            co_return;
        self->m_undo = snapshot;
        self->runSucceeded(headlinesKey());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        self->m_undo = snapshot;
        self->runEnded(error, token);
    }
}

void QuickDesignCard::flashDone(const QString &key)
{
    m_doneAction = key;
    QCoro::connect(clearDoneLater(key), this, [] {});
}

QCoro::Task<void> QuickDesignCard::clearDoneLater(QString key)
{
    QPointer self(this);
    auto pause = m_services.clock->sleep(WorkButton::doneTime);
    co_await std::move(pause);
    if (self && self->m_doneAction == key) {
        self->m_doneAction.reset();
        Q_EMIT self->changed();
    }
}

void QuickDesignCard::undoLastRun()
{
    if (!m_undo)
        return;
    {
        std::optional<ModelContext::UndoGroup> group;
        if (m_context)
            group.emplace(m_context, tr("Undo Quick Design"));
        QuickDesign::Snapshot::restore(*m_undo, *m_project);
    }
    m_undo.reset();
    notifyChange();
    Q_EMIT changed();
}

void QuickDesignCard::stopRun()
{
    if (m_task)
        m_task->cancel();
}
