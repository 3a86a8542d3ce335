#pragma once

#include "app/ui/kit/MediaParts.h"
#include "app/ui/screenshots/DeviceScreenRow.h"

class IconButton;
class ImageImporter;
class QLabel;
class SymbolIcon;
class SymbolLabel;

// One device's drop well for the selected screen: tile, texts, orientation, buttons. The tab
// keeps one per device and hands it a new row when the screen, the language, the orientation or
// the file changes; the well updates in place, so focus and hover stay.
class DeviceScreenRowWidget : public DropWell
{
    Q_OBJECT
public:
    explicit DeviceScreenRowWidget(DeviceScreenRow row, QWidget *parent = nullptr);

    const DeviceScreenRow &row() const { return m_row; }
    // Shows `row`, which is of the same device. When it is of another screen, language or
    // orientation, a file chosen or an import started for the old one no longer touches the well.
    void setRow(DeviceScreenRow row);
    // Takes `file` as if it were dropped on the well (a drop on the editor's canvas).
    void importFile(const QString &file);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void sync();
    void pick();
    void startImport(const QString &file);

    DeviceScreenRow m_row;
    // Counts the rows of another screen, language or orientation handed to the well: a pick or
    // an import answers only while it is the one it started under.
    int m_generation = 0;
    int m_pickGeneration = 0;
    bool m_busy = false;
    ImageImporter *m_importer;

    QWidget *m_tile;
    SymbolIcon *m_tileIcon;
    QLabel *m_title;
    QLabel *m_size;
    SymbolLabel *m_orientation;
    QLabel *m_dropHint;
    QLabel *m_file;
    QLabel *m_uploaded;
    QLabel *m_warning;
    QList<IconButton *> m_segments; // portrait, landscape; none where the device keeps its orientation
    IconButton *m_choose;
    IconButton *m_reveal;
    IconButton *m_remove;
};
