#pragma once

#include "app/model/Listing.h"
#include "app/model/TargetPlatform.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Project;

// What differs per store in the listing tab's forms and icon cards: the two identity rows each
// form opens with, and which files an icon card's Remove deletes. The forms and cards build
// their rows and buttons from these.
namespace StoreFormWiring {

enum class Form { appStore, playStore };
enum class IconCard { appStore, play };

// The stored properties of one identity row (a LocalizedFieldRow), in their order; the
// locale, default locale and listing binding come from the form itself.
struct IdentityRow
{
    Listing::Field field = Listing::Field::name;
    PlatformFamily family = PlatformFamily::apple;
    bool bothStores = false;
    bool multiline = false;
    int minHeight = 30;
    std::optional<QString> hint;
    bool dictation = true;
    bool followsDefaultLanguage = true;

    friend bool operator==(const IdentityRow &, const IdentityRow &) = default;
};

// Row 1 and row 2 of the form's identity card.
QList<IdentityRow> identityRows(Form form, const Project &project);

// An icon card's view state that its actions change.
struct IconCardState
{
    int refreshToken = 0;
    bool isImporting = false;
};

// Remove: the App Store card deletes the project's icon file (inside the project folder only)
// and clears the icon path; the Play card empties the "play-icon" folder. Never fails; the card
// reloads in every case.
void removeIcon(IconCard card, Project &project, const QString &projectFolder, IconCardState &state,
    const QDateTime &now = QDateTime::currentDateTimeUtc());
// Import: presents the card's image importer.
void importIcon(IconCardState &state);

} // namespace StoreFormWiring
