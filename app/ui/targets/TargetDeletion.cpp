/*
 * Handles the deletion of a release target: the wording of the question, the removal itself and
 * the export of the upload keystore beforehand. The keystore lives in the keyring under the
 * target's ID, apart from the target's record, so removing the target leaves it in place unless
 * erasing is asked for. An export has to come before such an erasure.
 */
#include "app/ui/targets/TargetDeletion.h"

#include "app/core/UserFacing.h"
#include "app/github/KeystoreFileDocument.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/targets/TargetSetupView.h"

#include <QCoreApplication>

namespace TargetDeletion {

bool hasKeystore(const QUuid &targetID)
{
    // A keystore the keyring cannot show may be kept: the warning and the export stay offered.
    return !ReleaseKeystore::read(targetID).isNone();
}

QString title(const QString &name)
{
    return QCoreApplication::translate("TargetDeletion", "Delete \"%1\"?").arg(name);
}

QString message(bool hasKeystore)
{
    if (!hasKeystore)
        return QCoreApplication::translate("TargetDeletion", "This removes the deployment from Brevano. Nothing on GitHub changes.");
    return QCoreApplication::translate("TargetDeletion",
        "This removes the deployment from Brevano. Its Android upload keystore stays in the keyring unless you erase it "
        "too: it may be the only copy of your Play upload key, and without it Google Play refuses updates signed with a "
        "new key. Export it first to keep a copy. Nothing on GitHub changes.");
}

// Does nothing for a null or already deleted target, so a repeated call is harmless. The secret is
// erased first and the record removed after it.
void remove(ModelContext &context, const std::shared_ptr<ReleaseTarget> &target, bool eraseKeystore)
{
    if (!target || target->isDeleted())
        return;
    if (eraseKeystore) {
        try {
            CredentialSync::deleteSecret(target->id());
        } catch (const std::exception &) {
            // The target goes regardless.
        }
    }
    context.remove(target.get());
    try {
        // A failed save is not reported to the caller.
        context.save();
    } catch (const std::exception &) {
    }
}

// Returns the text of the error to show, or nullopt once the file is written.
std::optional<QString> exportKeystore(const QUuid &targetID, const QString &path)
{
    const auto read = ReleaseKeystore::read(targetID);
    // An unreadable keyring is kept apart from a missing keystore, so the user sees the keyring's
    // own reason instead of the general text below.
    if (read.cannotTell())
        return read.describe();
    if (!read.isFound())
        return QCoreApplication::translate("TargetDeletion", "The upload keystore could not be read from the keyring.");
    const std::optional<ReleaseKeystore> record = read.value();
    try {
        // The record holds the keystore as Base64 text; the file gets the decoded bytes.
        KeystoreFileDocument {QByteArray::fromBase64(record->jksBase64.toLatin1())}.write(path);
    } catch (const std::exception &error) {
        return UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
    }
    return std::nullopt;
}

QString exportFileName(const ReleaseTarget &target)
{
    return TargetSetupView::keystoreSlugOf(target.repoName()) + QStringLiteral(".jks");
}

} // namespace TargetDeletion
