#pragma once

#include "app/model/LocaleCode.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

#include "app/ui/listing/LocaleSelection.h"

// The language picker: the chosen languages with search, the default starred on top, removal
// after a question, and the add-language sheet for more. It writes nothing but its selection;
// what a change means for a project is the host's business.
class LocalePickerView : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        LocaleCode locale;
        bool isDefault = false;
        bool canDelete = false;
        QString id() const { return locale.allListID(); }
    };
    struct Question
    {
        QString title;
        QString message;
    };

    explicit LocalePickerView(LocaleSelection &selection, QObject *parent = nullptr);

    LocaleSelection &selection() const { return *m_selection; }

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    bool showsClearSearch() const { return !m_search.isEmpty(); }

    // The default first when it is chosen, then the rest by name.
    QList<LocaleCode> orderedSelection() const;
    // Those of them matching the search, in the same order.
    QList<LocaleCode> filteredSelection() const;
    QList<Row> rows() const;
    // The text shown in place of rows: nothing chosen, or no match; empty when rows show.
    QString emptyText() const;
    // "3 selected · Default: <flag> <name>".
    QString footerText() const;

    // Makes the code the default.
    void star(const LocaleCode &code);

    // Removal: asks first (`deleteQuestionRequested`, once while the question waits);
    // `confirmDelete` removes, `cancelDelete` forgets the question.
    void askDelete(const LocaleCode &code);
    const std::optional<LocaleCode> &pendingDelete() const { return m_pendingDelete; }
    std::optional<Question> deleteQuestion() const;
    void confirmDelete();
    void cancelDelete();

    bool showingAddSheet() const { return m_showingAddSheet; }
    void setShowingAddSheet(bool showing);

    static bool canDelete(int selected) { return selected >= 2; }

Q_SIGNALS:
    void changed();
    // A removal waits for its question to be put (`deleteQuestion`).
    void deleteQuestionRequested();

private:
    QPointer<LocaleSelection> m_selection;
    QString m_search;
    std::optional<LocaleCode> m_pendingDelete;
    bool m_showingAddSheet = false;
};
