#pragma once

#include "app/ui/listing/MediaFileJob.h"
#include "app/model/LocaleCode.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ImageImporter;
class KitButton;
class PictureWell;
class Project;
class QLabel;
class SymbolIcon;

// The Google Play feature graphic of one language: a file of the project folder, chosen from a
// picture, generated from the app icon, or removed. The size is only warned about. Every change
// of the file asks for the project's vault upload.
class FeatureGraphicCard : public QObject
{
    Q_OBJECT
public:
    FeatureGraphicCard(std::shared_ptr<Project> project, LocaleCode locale, QString projectFolder,
        std::function<void(const std::shared_ptr<Project> &)> scheduleVault = {}, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    const LocaleCode &locale() const { return m_locale; }
    int refreshToken() const { return m_files.refreshToken; }
    const std::optional<QString> &lastError() const { return m_files.lastError; }

    std::optional<QString> graphicFile() const;
    std::optional<QSize> pixelSize() const;
    bool sizeMismatch() const;
    // "1024×500 px"; empty without a size.
    QString sizeText() const;

    // The chosen picture is copied in (off the main thread) as the language's only graphic.
    QCoro::Task<void> importPicture(QString file);
    void remove();
    // The generator wrote a new graphic.
    void generated();

Q_SIGNALS:
    void changed();

private:
    void scheduleVault();

    std::shared_ptr<Project> m_project;
    LocaleCode m_locale;
    QString m_folder;
    std::function<void(const std::shared_ptr<Project> &)> m_scheduleVault;
    MediaFileState m_files;
};

// Opens the feature-graphic generator over `over` for a project and language; `onWritten` runs
// after it wrote a graphic. Empty until the generator is there (the button is then left out).
using FeatureGraphicGeneratorOpener = std::function<void(QWidget *over, std::shared_ptr<Project> project,
    LocaleCode locale, std::function<void()> onWritten)>;

class FeatureGraphicCardWidget : public QWidget
{
    Q_OBJECT
public:
    FeatureGraphicCardWidget(FeatureGraphicCard *model, FeatureGraphicGeneratorOpener generator = {},
        QWidget *parent = nullptr);

    void sync();
    KitButton *chooseButton() const { return m_choose; }
    KitButton *generateButton() const { return m_generate; }
    KitButton *removeButton() const { return m_remove; }
    PictureWell *thumbnail() const { return m_well; }

private:
    void choose();

    FeatureGraphicCard *m_model;
    FeatureGraphicGeneratorOpener m_generator;
    PictureWell *m_well;
    QLabel *m_size;
    QWidget *m_mismatch;
    KitButton *m_choose;
    KitButton *m_generate;
    KitButton *m_remove;
    QWidget *m_error;
    QLabel *m_errorText;
    ImageImporter *m_importer;
};
