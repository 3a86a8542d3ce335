#pragma once

#include <QWidget>

class ProfileAvatar;
class ProfileEditorSheet;
class ProfileSheetChrome;
class QLabel;
class BrandInputField;
class QPushButton;

// The profile editor: Cancel and Create/Save in the header, the picture row with its preview, the
// name field, and for a new profile the note on what a profile is.
class ProfileEditorSheetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileEditorSheetWidget(ProfileEditorSheet *model, QWidget *parent = nullptr);

    ProfileEditorSheet *model() const { return m_model; }
    QSize sizeHint() const override { return {600, 480}; }
    QSize minimumSizeHint() const override { return {600, 480}; }

Q_SIGNALS:
    // "Choose Picture…": the presenter opens the image picker and hands the choice to the model.
    void pictureRequested();

private:
    void sync();

    ProfileEditorSheet *m_model;
    ProfileSheetChrome *m_chrome;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    ProfileAvatar *m_avatar;
    QPushButton *m_picture;
    QPushButton *m_removePicture;
    QLabel *m_pictureError;
    BrandInputField *m_name;
    QLabel *m_saveError;
    QLabel *m_keyringWait;
};
