#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/TargetPlatform.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The only-what-changed vocabulary that the Google Play publish steps exchange with the publish
// run: existing-content mode, per-position changes and actions, live screenshots and what a slot
// holds afterwards. The publish area owns the record these values are written to; until it
// provides them, the Play client carries these plain copies and the caller converts at the seam.
namespace PlayScreens {

// What a publish does with content already in the store.
enum class ExistingMode { changedOnly, append, replace };

// A local screenshot compared with the live one at the same position.
enum class ScreenChange { same, changed, newScreen, removed };

// What to do at one position of a slot.
enum class ScreenAction { keep, replace, add, remove, resend, skip };

// One screenshot live in the store.
struct LiveScreenshot
{
    QString id;
    // For Google Play the image's SHA-256 in lower-case hexadecimal.
    std::optional<QString> checksum;
    // A thumbnail of the image.
    std::optional<QUrl> preview;

    friend bool operator==(const LiveScreenshot &, const LiveScreenshot &) = default;
};

// The live screenshots of one store slot, or why they were not read.
struct LiveSet
{
    QList<LiveScreenshot> shots;
    // Set when the slot could not be read; `shots` is then empty.
    std::optional<QString> failure;

    static LiveSet read(QList<LiveScreenshot> shots) { return LiveSet {std::move(shots), std::nullopt}; }
    static LiveSet failed(QString message) { return LiveSet {{}, std::move(message)}; }
    bool isFailed() const { return failure.has_value(); }
};

// Key of a store slot: for Google Play the image type name and the project's locale.
struct StoreSlot
{
    QString slot;
    LocaleCode locale;

    friend bool operator==(const StoreSlot &, const StoreSlot &) = default;
};

inline size_t qHash(const StoreSlot &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.slot, key.locale.rawValue);
}

// One screenshot the store holds after a publish.
struct PublishedShot
{
    QString remoteID;
    QString checksum;

    friend bool operator==(const PublishedShot &, const PublishedShot &) = default;
};

namespace ScreenSync {

// One position of a slot's new order: a live screenshot that stays, or a file that was sent.
struct Slot
{
    enum class Kind { existing, uploaded };
    Kind kind;
    int index;

    static Slot existing(int index) { return Slot {Kind::existing, index}; }
    static Slot uploaded(int index) { return Slot {Kind::uploaded, index}; }
    friend bool operator==(const Slot &, const Slot &) = default;
};

// Ascending positions whose action is replace, add or resend.
QList<int> uploadIndices(const QList<ScreenAction> &actions);
// Ascending positions whose action is replace, remove or resend and whose change is not new.
QList<int> deleteIndices(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes);
// Per position: uploaded for replace, add and resend; existing for keep unless the change is new.
QList<Slot> finalOrder(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes);

} // namespace ScreenSync

// One slot of a screen-sync plan.
struct ScreenChangeGroup
{
    TargetPlatform platform = TargetPlatform::android;
    LocaleCode locale;
    // For Google Play the image type, such as "phoneScreenshots".
    QString slot;
    // Local screenshot files by position.
    QList<QUrl> files;
    QList<ScreenChange> changes;
    QList<ScreenAction> actions;
    // The store's current screenshots in store order.
    QList<LiveScreenshot> live;
};

// What a slot holds after a publish.
struct ScreenChangeOutcome
{
    TargetPlatform platform = TargetPlatform::android;
    LocaleCode locale;
    QString slot;
    QList<PublishedShot> shots;
    QList<ScreenSync::Slot> order;

    friend bool operator==(const ScreenChangeOutcome &, const ScreenChangeOutcome &) = default;
};

} // namespace PlayScreens
