/*
 * Both setters compare with the stored value before they store and announce, so a listener that
 * writes the same value back from `changed` ends there instead of looping.
 */
#include "app/ui/listing/LocaleSelection.h"

LocaleSelection::LocaleSelection(QSet<LocaleCode> selection, LocaleCode defaultLocale, QObject *parent)
    : QObject(parent)
    , m_selection(std::move(selection))
    , m_default(std::move(defaultLocale))
{ }

void LocaleSelection::setSelection(QSet<LocaleCode> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    Q_EMIT changed();
}

void LocaleSelection::setDefaultLocale(LocaleCode code)
{
    if (code == m_default)
        return;
    m_default = std::move(code);
    Q_EMIT changed();
}
