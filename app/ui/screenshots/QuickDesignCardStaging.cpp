// The card's staging: dropped screenshots copied into the working folder, previewed and sorted
// by device onto screens, then moved between devices and screens by menus and drags.

#include "app/ui/screenshots/QuickDesignCard.h"

#include "app/compose/DeviceDetector.h"
#include "app/compose/SourceImage.h"
#include "app/core/BoundedFile.h"
#include "app/core/PrivateFolder.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/ImageFiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace {

// The longest side a staged preview is kept at: sharp in a 150 × 240 cell on a dense screen,
// without holding every dropped screenshot at full size.
constexpr int previewSide = 720;

// Gives nothing when no reader can decode the file. importShots stores the result as it is, so
// such a shot is still staged, just without a thumbnail.
std::optional<QImage> preview(const QString &path)
{
    // A dropped file: a named pipe or a device must not block the reader.
    const auto file = BoundedFile::tryOpen(path, BoundedFile::maxPictureBytes);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    // Applies the rotation stored in the picture. The reduced size below is worked out before that
    // rotation, which does no harm because the limit is a square: swapping width and height keeps
    // the longest side at 720.
    reader.setAutoTransform(true);
    QImage image;
    if (reader.canRead()) {
        const QSize size = reader.size();
        // Qt's reduced-size reading and smooth scaling lose a one-bit picture's colour table; such
        // a picture is small at full size, so it is read whole, made 32-bit and scaled below.
        const bool oneBit = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
        // Decoding straight to the small size avoids holding the full picture. A 1290 × 2796
        // screenshot is read as 332 × 720. A format that reports no size is read whole and reduced
        // further down.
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
    // Catches what was not reduced while reading: one-bit pictures, the fallback reader's results
    // and formats that gave no size.
    if (std::max(image.width(), image.height()) > previewSide)
        image = image.scaled(previewSide, previewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// --- intake ---

std::optional<QString> QuickDesignCard::workingFolder()
{
    // The folder is made on first use and then kept, since the staged shots' urls point into it.
    if (!m_workingFolder) {
        const auto base = PrivateFolder::temporary();
        if (!base)
            return std::nullopt;
        auto folder = std::make_unique<QTemporaryDir>(*base + QStringLiteral("/quick-design-XXXXXX"));
        if (!folder->isValid())
            return std::nullopt;
        // Stored only once it is known to be valid, so a failed attempt leaves the member empty
        // and the next import tries again.
        m_workingFolder = std::move(folder);
    }
    return m_workingFolder->path();
}

// Works in passes: copy and measure each file, settle the devices for the whole drop together,
// give out screens device by device, then append the unsorted shots. The card's list is replaced
// once at the end, so listeners get one signal for the whole drop.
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
        // A fresh name for each copy lets two files called 1.png from different folders stand side
        // by side. The suffix is kept.
        const QString copy = *folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + (suffix.isEmpty() ? QString() : u'.' + suffix);
        // Copied the bounded way: a dropped named pipe or device is skipped instead of blocking.
        try {
            AtomicFile::copy(source, copy);
        } catch (const std::exception &) {
            // Skipping here, before either list grows, keeps fresh and records in step; they are
            // matched by index below.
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
        // The number comes from the original file name, since the copy's name is a random id.
        fresh.append({shot, QuickDesign::screenNumber(QFileInfo(source).fileName())});
        records.append({result, QFileInfo(source).absolutePath(), size});
    }

    // Shots sorted earlier take part with their source folders, so a later drop can be resolved
    // with their help.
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
    // File numbers count from this screen. With the first free screen at 4, a file numbered 2 goes
    // to 2 + 4 - 1 = 5; while replacing, it goes to screen 2.
    const int start = m_isReplacing ? 1 : m_inputs.firstFreeScreen;
    for (TargetPlatform device : devices) {
        QList<Fresh> batch;
        for (const Fresh &f : fresh) {
            if (f.shot.device == device)
                batch.append(f);
        }
        if (batch.isEmpty())
            continue;
        // File numbers are used for a device's whole batch or not at all. One missing, repeated or
        // out-of-range number, or one target already taken, sends the batch to the next free
        // screens in drop order: 1, 2, 2 uses none of them.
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
                // nextScreen is given only the device and looks at the card's own list, hence the
                // swap. The swap back must come before the append, or the shot would join the old
                // list.
                f.shot.screen = nextScreen(device);
                std::swap(m_staged, staged);
            }
            staged.append(f.shot);
        }
    }
    // Shots without a device go last and get no screen here; chooseDevice or a drop on a cell
    // places them later.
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
    // An unknown id, or a shot already in that place, changes nothing and sends no signal.
    const auto moved = std::find_if(m_staged.begin(), m_staged.end(), [&](const Staged &s) { return s.id == id; });
    if (moved == m_staged.end() || (moved->device == device && moved->screen == screen))
        return;
    const std::optional<TargetPlatform> oldDevice = moved->device;
    const int oldScreen = moved->screen;
    // Taken before anything moves: it is the refuge for a shot pushed out by one that comes from
    // another device or from the unsorted ones.
    const int next = nextScreen(device);
    QList<Staged> staged = m_staged;
    for (Staged &s : staged) {
        // Within one device the two shots trade places: dragging screen 1 onto 3 sends the shot on
        // 3 to 1. A shot from elsewhere has no place to trade, so the occupant takes the next free
        // screen. Stopping at the first match relies on one shot per device and screen.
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
    // The target is a free screen, so no other shot is pushed aside.
    assign(id, device, nextScreen(device));
}

// Reorders a screen on all devices at once. Moving 1 to 3 turns 1, 2, 3, 4 into 3, 1, 2, 4; moving
// 3 to 1 turns 1, 2, 3 into 2, 3, 1. The branches exclude each other, so a shot is renumbered at
// most once.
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
    // An equal size means the id was not found. The remaining shots are not renumbered here.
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
    // Closing can be reported twice, by the viewer's own callback and by the sheet's dismissal.
    // The second call stops here without a signal.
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
    // The payload is the prefix and a number: "screen:3" gives 3 after its seven characters are
    // cut.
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
    // Malformed text parses to a null id and the drop is refused. True means that the payload was
    // understood, even if assign then finds nothing to move.
    if (id.isNull())
        return false;
    assign(id, device, screen);
    return true;
}
