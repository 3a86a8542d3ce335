#pragma once

#include <QPointer>
#include <QWidget>

class RepoPickerSheet;
class QVBoxLayout;

// The repository picker on screen: title and close button, the search field, the note about
// private repositories and one row per repository.
class RepoPickerSheetWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes the model (it becomes the widget's child).
    explicit RepoPickerSheetWidget(RepoPickerSheet *model, QWidget *parent = nullptr);

    RepoPickerSheet *model() const { return m_model; }

private:
    void rebuildList();

    QPointer<RepoPickerSheet> m_model;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_rows = nullptr;
};
