#pragma once

#include "app/model/LocaleCode.h"

#include <QSet>

class Project;

// The project's languages as the language picker sees them: a set read from the stored list, and
// a new set written back sorted by name with the default language kept inside it.
namespace LanguagesEditor {

QSet<LocaleCode> selection(const Project &project);
// Writes the set sorted by display name; a default that left the set becomes the first of the new
// list (an empty set leaves the default alone).
void setSelection(Project &project, const QSet<LocaleCode> &selection);

} // namespace LanguagesEditor
