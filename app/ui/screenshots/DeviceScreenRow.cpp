/*
 * Answers what a device's row shows and carries out its import and removal, without any widget.
 * The file's pixel size is read once in the constructor, and the checks and texts about the file
 * compare that size with the slot. Import and removal change the disk and then call onChange,
 * while this object keeps its old path and size; its owner has to build a new row to see the
 * result. The orientation is kept in the project, not here.
 */
#include "app/ui/screenshots/DeviceScreenRow.h"

#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/PublishManifest.h"
#include "app/publish/ImageFiles.h"
#include "app/publish/ScreenshotImport.h"
#include "app/ui/kit/Haptics.h"

#include <QCoreApplication>

namespace {

// The class is no QObject, so it has no tr of its own; the context given here is the one its
// translations are filed under.
QString tr(const char *text)
{
    return QCoreApplication::translate("DeviceScreenRow", text);
}

// Decides between two ways of treating orientation: these platforms get the warning and no picker,
// the others the picker and no warning.
bool keepsOrientation(TargetPlatform platform)
{
    return platform == TargetPlatform::watchos || platform == TargetPlatform::visionos;
}

} // namespace

// The size is read from m_existing, not from the parameter, which has been moved from by then.
// This relies on m_existing being declared before m_pixelSize.
DeviceScreenRow::DeviceScreenRow(DeviceSlot slot, std::shared_ptr<Project> project, LocaleCode locale, int screenIndex,
    std::optional<QString> existingURL, std::function<void()> onChange, std::function<void(const QString &)> onError)
    : m_slot(std::move(slot))
    , m_project(std::move(project))
    , m_locale(std::move(locale))
    , m_screenIndex(screenIndex)
    , m_existing(std::move(existingURL))
    , m_pixelSize(m_existing ? ImageFiles::imagePixelSize(*m_existing) : std::nullopt)
    , m_onChange(std::move(onChange))
    , m_onError(std::move(onError))
{ }

QString DeviceScreenRow::projectFolder() const
{
    return ProfileStore::projectFolder(*m_project);
}

QString DeviceScreenRow::title() const
{
    const QString name = displayName(m_slot.platform);
    if (name == m_slot.baseSize.label)
        return name;
    return name + QStringLiteral(" \u2014 ") + m_slot.baseSize.label;
}

QString DeviceScreenRow::requiredSizeText() const
{
    return tr("%1\u00D7%2 px").arg(m_slot.orientedSize.width).arg(m_slot.orientedSize.height);
}

QString DeviceScreenRow::orientationText() const
{
    return m_slot.orientation == Orientation::landscape ? tr("Landscape") : tr("Portrait");
}

QString DeviceScreenRow::orientationSymbol() const
{
    return m_slot.orientation == Orientation::landscape ? QStringLiteral("rectangle")
                                                        : QStringLiteral("rectangle.portrait");
}

// True only for a size that was read and differs, such as 2796×1290 in a 1290×2796 slot. With no
// readable size it is false, although mark still flags such a file.
bool DeviceScreenRow::isWrongShape() const
{
    const auto size = filePixelSize();
    return size && (size->width() != m_slot.orientedSize.width || size->height() != m_slot.orientedSize.height);
}

DeviceScreenRow::Mark DeviceScreenRow::mark() const
{
    if (!hasFile())
        return Mark::none;
    return fitsSlot(filePixelSize(), m_slot) ? Mark::ready : Mark::flagged;
}

bool DeviceScreenRow::fitsSlot(const std::optional<QSize> &size, const DeviceSlot &slot)
{
    return size && size->width() == slot.orientedSize.width && size->height() == slot.orientedSize.height;
}

bool DeviceScreenRow::showsOrientationWarning() const
{
    if (!keepsOrientation(m_slot.platform))
        return false;
    const auto size = filePixelSize();
    if (!size)
        return false;
    // A square counts as portrait on both sides, since neither comparison holds for equal edges.
    const bool fileLandscape = size->width() > size->height();
    const bool slotLandscape = m_slot.orientedSize.height < m_slot.orientedSize.width;
    return fileLandscape != slotLandscape;
}

QString DeviceScreenRow::orientationWarning()
{
    return tr("Wrong shape for this device. Add the original screenshot again.");
}

bool DeviceScreenRow::hasOrientationPicker() const
{
    return !keepsOrientation(m_slot.platform);
}

Orientation DeviceScreenRow::orientation() const
{
    return ProjectPlatforms::orientation(*m_project, m_slot.platform);
}

// Writes to the project only; m_slot and the texts made from it stay as they are until a new row
// replaces this one.
void DeviceScreenRow::setOrientation(Orientation orientation)
{
    ProjectPlatforms::setOrientation(*m_project, orientation, m_slot.platform);
}

std::optional<QString> DeviceScreenRow::uploadedText() const
{
    const auto size = filePixelSize();
    if (!size)
        return std::nullopt;
    return tr("Uploaded: %1\u00D7%2 px").arg(size->width()).arg(size->height());
}

QCoro::Task<bool> DeviceScreenRow::importImage(QString file) const
{
    // Copied into the coroutine before it waits, because the row, and its members with it, may be
    // gone when the import ends.
    const auto onChange = m_onChange;
    const auto onError = m_onError;
    const bool stored = co_await ScreenshotImport::importScreenshotsInBackground(
        file, m_project, projectFolder(), m_slot, m_locale, m_screenIndex, [onError](const QString &message) {
            if (onError)
                onError(message);
        });
    // Felt after a failed import too; onChange below is reserved for a stored picture.
    Haptics::perform();
    if (stored && onChange)
        onChange();
    co_return stored;
}

void DeviceScreenRow::removeFile()
{
    if (!m_existing)
        return;
    try {
        ScreenshotImport::removeMediaFile(*m_existing);
    } catch (const std::exception &) {
        // The manifest and the tab still follow: the row shows what is left on disk.
    }
    // Runs even when the removal threw, so the manifest doesn't depend on how the deletion went.
    PublishManifest::mark(projectFolder(), m_slot.platform, m_locale);
    Haptics::perform();
    if (m_onChange)
        m_onChange();
}
