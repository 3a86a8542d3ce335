#pragma once

#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class ModelContext;
class ReleaseTarget;

// Deleting a release target from the review list. The Android upload keystore kept under the
// target's id may be the only copy of the Play upload key (generated here, write-only on GitHub),
// so it stays unless the user asks to erase it, and can be exported first.
namespace TargetDeletion {

bool hasKeystore(const QUuid &targetID);
QString title(const QString &name);
QString message(bool hasKeystore);
// Removes the target (and, with `eraseKeystore`, its keystore record); failures of the keyring
// or the save leave the target removed from the context all the same.
void remove(ModelContext &context, const std::shared_ptr<ReleaseTarget> &target, bool eraseKeystore);
// Writes the target's keystore file to `path`; the error text when that failed.
std::optional<QString> exportKeystore(const QUuid &targetID, const QString &path);
// The file name the save panel proposes.
QString exportFileName(const ReleaseTarget &target);

} // namespace TargetDeletion
