#pragma once

#include "app/model/Profile.h"

#include <QString>
#include <functional>
#include <optional>

class ProfileStore;
class QWidget;

// Opens the profile sheets over a window: the profile editor (a new profile when none is given)
// and the manage-profiles sheet, whose "New Profile" closes it and opens the editor.
namespace ProfileSheets {

void presentEditor(QWidget *window, ProfileStore &store, std::optional<Profile> profile);
void presentManage(QWidget *window, ProfileStore &store);

} // namespace ProfileSheets
