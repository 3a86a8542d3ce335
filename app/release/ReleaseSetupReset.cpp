#include "app/release/ReleaseSetupReset.h"

#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReset, "brevano.release.reset")

namespace ReleaseSetupReset {

namespace {

template <typename T> QList<std::shared_ptr<T>> fetchAll(ModelContext &context)
{
    try {
        return context.fetch<T>();
    } catch (const std::exception &) {
        return {};
    }
}

// Whether the target's keystore is safely kept under its project: copied there (or already
// there, the same one) and read back equal. A different keystore already kept for the project
// is never replaced.
bool keptForProject(const ReleaseTarget &target)
{
    const auto read = ReleaseKeystore::read(target.id());
    if (!read.isFound() || !read.value().isComplete() || !target.projectID())
        return false;
    const ReleaseKeystore &keystore = read.value();
    const QUuid project = *target.projectID();
    const auto existing = ReleaseKeystore::read(project);
    if (existing.isFound()) {
        if (existing.value() == keystore)
            return true;
        qCWarning(lcReset) << "the project already keeps another upload keystore; the target's stays in place";
        return false;
    }
    // What the keyring cannot show under the project may be a keystore, and one that cannot be read is
    // still kept: neither is written over.
    if (existing.cannotTell() || existing.isDamaged())
        return false;
    try {
        keystore.save(project);
    } catch (const std::exception &) {
        return false;
    }
    const auto readBack = ReleaseKeystore::read(project);
    return readBack.isFound() && readBack.value() == keystore;
}

void deleteSecret(const QUuid &id)
{
    try {
        CredentialSync::deleteSecret(id);
    } catch (const std::exception &) {
        // The reset goes on; a leftover keyring item harms nothing.
    }
}

} // namespace

Summary summary(ModelContext &context)
{
    Summary counts;
    counts.repositories = int(fetchAll<ReleaseTarget>(context).size());
    counts.folders = int(fetchAll<LocalReleaseSource>(context).size());
    for (const auto &credential : fetchAll<CredentialSet>(context))
        counts.accounts += credential->type() == CredentialType::github ? 1 : 0;
    return counts;
}

void run(ModelContext &context)
{
    for (const auto &target : fetchAll<ReleaseTarget>(context)) {
        if (target->platformRaw() == u"android") {
            // An upload keystore is deleted only once a copy is safely kept for its project.
            if (keptForProject(*target))
                deleteSecret(target->id());
        } else {
            deleteSecret(target->id());
        }
        context.remove(target.get());
    }
    for (const auto &source : fetchAll<LocalReleaseSource>(context))
        context.remove(source.get());
    for (const auto &credential : fetchAll<CredentialSet>(context)) {
        if (credential->type() != CredentialType::github)
            continue;
        deleteSecret(credential->id());
        context.remove(credential.get());
    }
    try {
        context.save();
    } catch (const std::exception &) {
    }
}

} // namespace ReleaseSetupReset
