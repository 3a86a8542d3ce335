/*
 * Holds the state of the language picker on top of a LocaleSelection: the search text, the
 * language waiting for a delete answer and whether the add sheet is open. Lists and texts are
 * worked out from the selection on each call, so a listener to changed() just reads them again.
 * Deleting takes two steps: askDelete() stores the code, then confirmDelete() or cancelDelete()
 * clears it.
 */
#include "app/ui/listing/LocalePickerView.h"

#include "app/model/LanguageNames.h"
#include "app/ui/listing/LocaleSelection.h"

#include <QCoreApplication>

LocalePickerView::LocalePickerView(LocaleSelection &selection, QObject *parent)
    : QObject(parent)
    , m_selection(&selection)
{
    connect(&selection, &LocaleSelection::changed, this, &LocalePickerView::changed);
}

void LocalePickerView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    Q_EMIT changed();
}

// Puts the default first and the others by name. With en-US as default and fr and de chosen,
// English names give en-US, fr, de. A default that is not among the chosen languages is left out.
QList<LocaleCode> LocalePickerView::orderedSelection() const
{
    const QSet<LocaleCode> &chosen = m_selection->selection();
    const LocaleCode &defaultLocale = m_selection->defaultLocale();
    QList<LocaleCode> others;
    for (const LocaleCode &code : chosen) {
        if (code != defaultLocale)
            others.append(code);
    }
    // Codes of equal name come from a set; sorting by the raw code first keeps them steady.
    std::sort(others.begin(), others.end());
    LanguageNames::sortLocaleCodesByName(others);
    if (chosen.contains(defaultLocale))
        others.prepend(defaultLocale);
    return others;
}

QList<LocaleCode> LocalePickerView::filteredSelection() const
{
    QList<LocaleCode> out;
    for (const LocaleCode &code : orderedSelection()) {
        if (LanguageNames::matchesLanguageSearch(code, m_search))
            out.append(code);
    }
    return out;
}

QList<LocalePickerView::Row> LocalePickerView::rows() const
{
    // Counts the whole selection, not the search result: with three languages chosen and one
    // matching, the count is still 3.
    const bool deletable = canDelete(int(m_selection->selection().size()));
    QList<Row> out;
    for (const LocaleCode &code : filteredSelection())
        out.append({code, code == m_selection->defaultLocale(), deletable});
    return out;
}

QString LocalePickerView::emptyText() const
{
    // Tested before the search, because an empty selection also has no matches and would get the
    // wrong message.
    if (m_selection->selection().isEmpty())
        return tr("No languages selected yet. Click + Add Language to start.");
    if (filteredSelection().isEmpty())
        return tr("No matches for \"%1\".").arg(m_search);
    return {};
}

QString LocalePickerView::footerText() const
{
    const LocaleCode &code = m_selection->defaultLocale();
    return tr("%1 selected · Default: %2 %3")
        .arg(m_selection->selection().size())
        .arg(LocaleCode::flag(code), LanguageNames::systemLanguageName(code));
}

void LocalePickerView::star(const LocaleCode &code)
{
    m_selection->setDefaultLocale(code);
}

void LocalePickerView::askDelete(const LocaleCode &code)
{
    // A second request while a question is open replaces its language and emits changed(), but
    // does not ask for another question to be opened.
    const bool asking = m_pendingDelete.has_value();
    m_pendingDelete = code;
    Q_EMIT changed();
    if (!asking)
        Q_EMIT deleteQuestionRequested();
}

std::optional<LocalePickerView::Question> LocalePickerView::deleteQuestion() const
{
    if (!m_pendingDelete)
        return std::nullopt;
    return Question {tr("Remove %1?").arg(LanguageNames::systemLanguageName(*m_pendingDelete)),
        tr("This language will no longer be published. Existing translations stay in the project file.")};
}

void LocalePickerView::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    // Copied before the reset destroys the stored value. Clearing it first means that listeners
    // called during the updates below find no open question.
    const LocaleCode code = *m_pendingDelete;
    m_pendingDelete.reset();
    QSet<LocaleCode> chosen = m_selection->selection();
    // The last language stays: the row's button is off then, and a stale question changes nothing.
    if (chosen.contains(code) && !canDelete(int(chosen.size()))) {
        Q_EMIT changed();
        return;
    }
    // Does nothing if the language has already left the selection.
    chosen.remove(code);
    m_selection->setSelection(chosen);
    if (code == m_selection->defaultLocale()) {
        // The new default is the first remaining language by name, not by code: with fr and de
        // left and English names, French comes before German, so fr is chosen.
        QList<LocaleCode> left(chosen.cbegin(), chosen.cend());
        std::sort(left.begin(), left.end());
        LanguageNames::sortLocaleCodesByName(left);
        if (!left.isEmpty())
            m_selection->setDefaultLocale(left.first());
    }
    Q_EMIT changed();
}

void LocalePickerView::cancelDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    Q_EMIT changed();
}

void LocalePickerView::setShowingAddSheet(bool showing)
{
    if (showing == m_showingAddSheet)
        return;
    m_showingAddSheet = showing;
    Q_EMIT changed();
}
