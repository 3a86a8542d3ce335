/*
 * Converts between the unordered set a picker edits and the ordered list a project stores, keeping
 * no state between calls.
 */
#include "app/ui/projects/LanguagesEditor.h"

#include "app/model/Project.h"
#include "app/ui/projects/NewProjectWizard.h"

namespace LanguagesEditor {

QSet<LocaleCode> selection(const Project &project)
{
    const QList<LocaleCode> &locales = project.locales();
    return QSet<LocaleCode>(locales.cbegin(), locales.cend());
}

void setSelection(Project &project, const QSet<LocaleCode> &selection)
{
    QList<LocaleCode> sorted(selection.cbegin(), selection.cend());
    sortLocalesByDisplayName(sorted);
    project.setLocales(sorted);
    // The empty check also protects `sorted.first()`, which needs at least one element.
    if (!selection.isEmpty() && !selection.contains(project.defaultLocale()))
        project.setDefaultLocale(sorted.first());
}

} // namespace LanguagesEditor
