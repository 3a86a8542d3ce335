#pragma once

#include "app/ui/releases/ReleaseEditor.h"
#include "app/ui/releases/ReleaseEditorWidget.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ReleasesTab;

// The What's New tab: the releases list at the leading side (240 wide), a hairline, and the
// editor of the selected release (or "Pick a release") filling the rest.
class ReleasesTabWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes the model as its child.
    explicit ReleasesTabWidget(ReleasesTab *model, ReleaseEditor::Services editorServices = {}, QWidget *parent = nullptr);

    ReleasesTab *model() const { return m_model; }
    ReleaseEditorWidget *editor() const { return m_editor; }
    // The context menu of a row, as the list shows it.
    QMenu *rowMenu(const std::shared_ptr<Release> &release, QWidget *parent);
    void confirmDelete(const std::shared_ptr<Release> &release);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void rebuildRows();

    ReleasesTab *m_model;
    ReleaseEditor::Services m_editorServices;
    QStackedWidget *m_listStack;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QStackedWidget *m_detail;
    QWidget *m_pick;
    QPointer<ReleaseEditorWidget> m_editor;
    QList<QUuid> m_rowIDs;
    std::optional<QUuid> m_rowSelection;
};
