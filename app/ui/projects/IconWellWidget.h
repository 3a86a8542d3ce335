#pragma once

#include "app/ui/projects/ImageTile.h"

class IconButton;
class IconWell;
class ImageImporter;

// The icon well on screen: a 48-point rounded square showing the icon (or a dashed app), an
// accent outline and "Upload" while hovered, Replace and Remove buttons over an icon while
// hovered, a click or a drop to import, and "Remove Icon" in the context menu.
class IconWellWidget : public ImageTile
{
    Q_OBJECT
public:
    explicit IconWellWidget(IconWell *model, QWidget *parent = nullptr);

    IconWell *model() const { return m_model; }
    IconButton *replaceButton() const { return m_replace; }
    IconButton *removeButton() const { return m_remove; }
    void openPanel();

protected:
    void paintOverlay(QPainter &painter) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void sync();

    IconWell *m_model;
    ImageImporter *m_importer;
    IconButton *m_replace;
    IconButton *m_remove;
};
