#pragma once

#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"

#include <QCoroTask>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Project;

// One device's source screenshot for one screen and language: the drop well of the pictures
// card. The file in the project folder is the only record; after a change the row calls
// `onChange` and the tab hands its row widgets fresh rows.
class DeviceScreenRow
{
public:
    DeviceScreenRow(DeviceSlot slot, std::shared_ptr<Project> project, LocaleCode locale, int screenIndex,
        std::optional<QString> existingURL, std::function<void()> onChange,
        std::function<void(const QString &)> onError);

    const DeviceSlot &slot() const { return m_slot; }
    const LocaleCode &locale() const { return m_locale; }
    int screenIndex() const { return m_screenIndex; }
    const std::optional<QString> &existingURL() const { return m_existing; }
    bool hasFile() const { return m_existing.has_value(); }

    // "Mac — Mac (Retina)", or the display name alone when it equals the size's label.
    QString title() const;
    // "1290×2796 px".
    QString requiredSizeText() const;
    QString orientationText() const;
    QString orientationSymbol() const;
    // The file's pixel size; none without a file or when it cannot be read.
    const std::optional<QSize> &filePixelSize() const { return m_pixelSize; }
    bool isWrongShape() const;
    // The tile's mark. The seal stands only for a file the store takes as it is (its size read
    // and exactly the slot's); any other file is flagged, so a refusal never reads as success.
    enum class Mark { none, ready, flagged };
    Mark mark() const;
    // Whether a picture of `size` is one the store takes in the slot as it is (read, and exactly
    // the slot's size).
    static bool fitsSlot(const std::optional<QSize> &size, const DeviceSlot &slot);
    // Only Watch and Vision Pro keep their orientation whatever the picture: their rows warn.
    bool showsOrientationWarning() const;
    static QString orientationWarning();
    bool hasOrientationPicker() const;
    Orientation orientation() const;
    void setOrientation(Orientation orientation);
    // "Uploaded: 1290×2796 px".
    std::optional<QString> uploadedText() const;

    // Stores the picture as this screen's source for the device (conformed on the thread pool);
    // true on success. Touches nothing of the row after it starts waiting, so the row may go.
    QCoro::Task<bool> importImage(QString file) const;
    // Removes the file at once and drops the manifest entries of the platform and language.
    void removeFile();

private:
    QString projectFolder() const;

    DeviceSlot m_slot;
    std::shared_ptr<Project> m_project;
    LocaleCode m_locale;
    int m_screenIndex;
    std::optional<QString> m_existing;
    // Read once: the row stands for the file as it was when the row was made.
    std::optional<QSize> m_pixelSize;
    std::function<void()> m_onChange;
    std::function<void(const QString &)> m_onError;
};
