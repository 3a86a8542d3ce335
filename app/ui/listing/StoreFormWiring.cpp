/*
 * Turns a store form or an icon card into plain data and small state changes, so the choice
 * between the two stores is made in one place.
 */
#include "app/ui/listing/StoreFormWiring.h"

#include "app/model/Project.h"
#include "app/publish/PlayIconStore.h"
#include "app/publish/ScreenshotImport.h"

namespace StoreFormWiring {

QList<IdentityRow> identityRows(Form form, const Project &project)
{
    // True only for a project on both stores' platforms; an Apple-only project gets rows with
    // bothStores false.
    const bool both = project.hasApplePlatforms() && project.hasGooglePlatforms();
    if (form == Form::appStore) {
        return {IdentityRow {Listing::Field::name, PlatformFamily::apple, both, false, 30},
            IdentityRow {Listing::Field::subtitle, PlatformFamily::apple, both, false, 30}};
    }
    return {IdentityRow {Listing::Field::name, PlatformFamily::google, both, false, 30},
        IdentityRow {Listing::Field::shortDescription, PlatformFamily::google, both, true, 70}};
}

void removeIcon(IconCard card, Project &project, const QString &projectFolder, IconCardState &state, const QDateTime &now)
{
    if (card == IconCard::appStore)
        ScreenshotImport::removeProjectIcon(project, projectFolder, now);
    else
        PlayIconStore::remove(projectFolder);
    // A counter and not a flag, so two removals in a row still give two different values, such as
    // 3, then 4.
    ++state.refreshToken;
}

void importIcon(IconCardState &state)
{
    state.isImporting = true;
}

} // namespace StoreFormWiring
