#pragma once

#include "app/ui/projects/ProjectAreaParts.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class BrandEmptyState;
#include "app/ui/projects/DeleteProjectSheet.h"
class KitButton;
class ProjectBrowserView;
class ProjectRow;
class ProfileStore;
class QLabel;
class QMenu;
class QVBoxLayout;

// The project browser on screen: the title with the Add menu and Settings, the "Projects" header
// with the profile switcher, then the rows (or the empty state), and the deletion sheet while the
// model asks for it.
class ProjectBrowserViewWidget : public QWidget
{
    Q_OBJECT
public:
    ProjectBrowserViewWidget(ProjectBrowserView *model, ProfileStore &profiles, ProjectAreaParts parts,
        QWidget *window, QWidget *parent = nullptr);

    ProjectBrowserView *model() const { return m_model; }
    QMenu *addMenu() const { return m_addMenu; }
    QList<ProjectRow *> rows() const { return m_rows; }
    BrandEmptyState *emptyState() const { return m_empty; }
    DeleteProjectSheet *deleteSheet() const { return m_sheet; }
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void importLocalBackup();
    void syncRows();
    void syncSheet();

    ProjectBrowserView *m_model;
    ProfileStore &m_profiles;
    ProjectAreaParts m_parts;
    QPointer<QWidget> m_window;
    QMenu *m_addMenu;
    BrandEmptyState *m_empty;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QList<ProjectRow *> m_rows;
    QList<QUuid> m_shownIDs;
    QPointer<DeleteProjectSheet> m_sheet;
};
