/*
 * Declares the form that shows a ProjectSettingsTab and sends edits back to it. The constructor
 * creates the fixed controls, and sync() then brings them in line with the model after each
 * change. The accessors hand out the form's own child widgets, which stay owned by the form.
 */
#pragma once

#include "app/ui/projects/ProjectAreaParts.h"

#include <QPointer>
#include <QWidget>

class BoundLocalePicker;
class CredentialPickerWidget;
class IconWellWidget;
class PlatformPicker;
class PlatformsEditor;
class ProjectSettingsTab;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The project settings form on screen: Project (icon well and name), Target Platforms,
// Identifiers, Google Play Credentials (while shown) and Languages, each with its caption.
class ProjectSettingsTabWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `model`. `window` is where the wizard's sheet is shown; when it is null
    // or gone, the form itself is used.
    ProjectSettingsTabWidget(ProjectSettingsTab *model, ProjectAreaParts parts, QWidget *window, QWidget *parent = nullptr);

    ProjectSettingsTab *model() const { return m_model; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *bundleField() const { return m_bundle; }
    QLineEdit *packageField() const { return m_package; }
    QLineEdit *ascAppIDField() const { return m_ascAppID; }
    QWidget *bundleRow() const { return m_bundleRow; }
    QWidget *packageRow() const { return m_packageRow; }
    QWidget *credentialsSection() const { return m_credentialsSection; }
    // Null until the credentials section has been shown for the first time.
    CredentialPickerWidget *credentialPicker() const { return m_picker; }
    PlatformPicker *platformPicker() const { return m_platforms; }
    PlatformsEditor *platformsEditor() const { return m_platformsEditor; }
    IconWellWidget *iconWell() const { return m_iconWell; }
    QLabel *iconError() const { return m_iconError; }

private:
    // Safe to repeat: it brings the controls in line with the model and opens the wizard if one is
    // asked for.
    void sync();
    void askRemoval();
    void syncWizard();

    ProjectSettingsTab *m_model;
    ProjectAreaParts m_parts;
    QPointer<QWidget> m_window;
    IconWellWidget *m_iconWell;
    QLabel *m_iconError;
    QLineEdit *m_name;
    PlatformPicker *m_platforms;
    PlatformsEditor *m_platformsEditor;
    QWidget *m_bundleRow;
    QWidget *m_packageRow;
    QLineEdit *m_bundle;
    QLineEdit *m_package;
    QLineEdit *m_ascAppID;
    QWidget *m_credentialsSection;
    QVBoxLayout *m_credentialsBox;
    CredentialPickerWidget *m_picker = nullptr;
    BoundLocalePicker *m_languages = nullptr;
    // Turns null by itself when the sheet is deleted, which is what allows the wizard to be opened
    // again.
    QPointer<QWidget> m_wizard;
};
