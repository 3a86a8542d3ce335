/*
 * Declares the wizard sheet as a thin view: what the user enters lives in the model, while the
 * members here are mostly pointers to widgets that sync refreshes. The accessors hand out those
 * pointers without giving up ownership.
 */
#pragma once

#include "app/ui/projects/ProjectAreaParts.h"

#include <QWidget>

#include "app/ui/kit/BrandButton.h"
class ImageImporter;
class ImageTile;
class NewProjectWizard;
class PlatformPicker;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ThemePickerWidget;
class WizardHeader;

// The new-project sheet: the header with its step line, the page of the current step, and the
// footer with Cancel, Back and Next (Create Project on the last page).
class NewProjectWizardWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes over the model by becoming its parent, so the caller must not delete it afterwards or
    // pass null.
    NewProjectWizardWidget(NewProjectWizard *model, ProjectAreaParts parts, QWidget *parent = nullptr);

    NewProjectWizard *model() const { return m_model; }
    WizardHeader *header() const { return m_header; }
    // Returning a BrandButton as a QPushButton needs the full class, so its header is included
    // above instead of a forward declaration.
    QPushButton *nextButton() const { return m_next; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *domainField() const { return m_domain; }
    QWidget *currentPage() const;
    ThemePickerWidget *themePicker() const { return m_themes; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *basicsPage();
    QWidget *platformsPage();
    QWidget *localesPage();
    QWidget *identifiersPage();
    QWidget *stylePage();
    // Safe to call repeatedly, but only after all page builders have filled the pointers below.
    void sync();

    NewProjectWizard *m_model;
    ProjectAreaParts m_parts;
    WizardHeader *m_header;
    // Page indexes equal the numeric values of the model's steps.
    QStackedWidget *m_pages;
    QPushButton *m_cancel;
    QPushButton *m_back;
    BrandButton *m_next;
    // Basics
    QLineEdit *m_name = nullptr;
    ImageTile *m_logo = nullptr;
    QLabel *m_logoName = nullptr;
    QPushButton *m_chooseLogo = nullptr;
    QPushButton *m_removeLogo = nullptr;
    QPlainTextEdit *m_brief = nullptr;
    QLabel *m_briefPlaceholder = nullptr;
    ImageImporter *m_importer = nullptr;
    // Platforms, languages, identifiers, style
    PlatformPicker *m_platforms = nullptr;
    QLabel *m_localeSummary = nullptr;
    QWidget *m_appleSection = nullptr;
    QWidget *m_googleSection = nullptr;
    QLineEdit *m_bundle = nullptr;
    QLineEdit *m_package = nullptr;
    QLineEdit *m_domain = nullptr;
    QWidget *m_urlPreview = nullptr;
    // Same order as the list returned by prefillURLs.
    QList<QLabel *> m_urlLabels;
    ThemePickerWidget *m_themes = nullptr;
};
