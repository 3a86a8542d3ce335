#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class IconButton;
class ImageTile;
class Project;
class QHBoxLayout;
class QLabel;

// One project in the browser's list: its icon, name and platform symbols, the edit and delete
// buttons (each only when its action is given) and a chevron. A click opens the project; the
// context menu carries Edit, Back Up and Delete.
class ProjectRow : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> open;
        std::function<void()> edit;
        std::function<void()> backUp;
        std::function<void()> remove;
    };

    ProjectRow(std::shared_ptr<Project> project, QString projectFolder, Actions actions, QWidget *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    ImageTile *icon() const { return m_icon; }
    IconButton *editButton() const { return m_edit; }
    IconButton *deleteButton() const { return m_delete; }
    // The symbols shown, Apple platforms first in their fixed order.
    QStringList platformSymbols() const;
    // Re-reads the project (name, platforms, icon).
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<Project> m_project;
    QString m_folder;
    Actions m_actions;
    ImageTile *m_icon;
    QLabel *m_name;
    QWidget *m_platforms;
    QHBoxLayout *m_platformLine;
    IconButton *m_edit = nullptr;
    IconButton *m_delete = nullptr;
    QStringList m_shownSymbols;
};
