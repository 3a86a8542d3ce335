#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Project;

// The app icon of a project in its settings: shown from the project's single icon file, replaced
// by a chosen or dropped picture (squared to 1024 and stored as "icon.png" by the media layer),
// and removed. The friendly text of a failed import is kept until the next success. Main thread.
class IconWell : public QObject
{
    Q_OBJECT
public:
    explicit IconWell(std::shared_ptr<Project> project,
        std::function<QString(const Project &)> projectFolder = {}, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    // The icon file when the stored path names a file inside the project folder.
    std::optional<QString> iconPath() const;
    bool hasIcon() const { return iconPath().has_value(); }
    QString tooltip() const;
    const std::optional<QString> &importError() const { return m_importError; }
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    // Makes the picture the project's icon; a failure keeps the old icon and sets `importError`.
    void importIcon(const QString &picture);
    // Of dropped files only the first is imported; an empty drop changes nothing.
    void importDropped(const QStringList &files);
    void removeIcon();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Project> m_project;
    std::function<QString(const Project &)> m_folder;
    std::optional<QString> m_importError;
    bool m_hovered = false;
};
