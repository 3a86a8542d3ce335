#pragma once

#include "app/model/Profile.h"

#include <QList>
#include <optional>
#include <QWidget>

class ManageProfilesSheet;
class ProfileSheetChrome;
class QLabel;
class QProgressBar;
class IconButton;
class QVBoxLayout;

// The profile list with edit and delete buttons per row, the main-profile note and "New Profile".
// The rows are made again only when the list itself changes; everything else is updated in place.
class ManageProfilesSheetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ManageProfilesSheetWidget(ManageProfilesSheet *model, QWidget *parent = nullptr);

    ManageProfilesSheet *model() const { return m_model; }
    QSize sizeHint() const override { return {600, 560}; }
    QSize minimumSizeHint() const override { return {600, 480}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row
    {
        Profile profile;
        QLabel *inUse;
        QLabel *unconfirmed;
        IconButton *remove;
    };
    void sync();
    void rebuildRows();

    ManageProfilesSheet *m_model;
    ProfileSheetChrome *m_chrome;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QLabel *m_mainNote;
    QLabel *m_keyringNote;
    QLabel *m_keyringWait;
    QLabel *m_error;
    QLabel *m_note;
    QWidget *m_busy;
    QList<Profile> m_built;
    std::optional<Profile> m_builtWaiting;
    QList<Row> m_rowWidgets;
};
