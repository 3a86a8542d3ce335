#pragma once

#include "app/ui/listing/MediaFileJob.h"
#include <QAbstractButton>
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

// The project logo ("icon.png" of the project folder, 1024 × 1024, no alpha): set from a picture
// (picked or dropped) or removed. Decoding and writing run off the main thread; the project's
// fields change on it. A changed logo asks for the project's vault upload.
class AppStoreIconCard : public QObject
{
    Q_OBJECT
public:
    AppStoreIconCard(std::shared_ptr<Project> project, QString projectFolder,
        std::function<void(const std::shared_ptr<Project> &)> scheduleVault = {}, QObject *parent = nullptr);

    int refreshToken() const { return m_files.refreshToken; }
    const std::optional<QString> &lastError() const { return m_files.lastError; }
    std::optional<QString> logoFile() const;
    std::optional<QSize> pixelSize() const;
    bool isReady() const;
    QString statusText() const;

    QCoro::Task<void> setLogo(QString picture);
    void removeLogo();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Project> m_project;
    QString m_folder;
    std::function<void(const std::shared_ptr<Project> &)> m_scheduleVault;
    MediaFileState m_files;
};

// The Google Play icon ("play-icon/icon.png", 512 × 512 with alpha), made from the logo or from a
// chosen picture; a logo-made icon follows the logo when the logo is newer. A new or removed icon
// asks for the project's vault upload.
class PlayIconCard : public QObject
{
    Q_OBJECT
public:
    PlayIconCard(std::shared_ptr<Project> project, QString projectFolder,
        std::function<void(const std::shared_ptr<Project> &)> scheduleVault = {}, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }

    int refreshToken() const { return m_files.refreshToken; }
    const std::optional<QString> &lastError() const { return m_files.lastError; }
    std::optional<QString> iconFile() const;
    bool isFromLogo() const;
    std::optional<QString> logoFile() const;

    QCoro::Task<void> useLogo();
    QCoro::Task<void> useCustomPicture(QString picture);
    void remove();
    // On showing and on every change of the project: re-makes a logo-made icon from a newer logo.
    QCoro::Task<void> keepInStepWithLogo();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> makeIcon(QString picture, bool fromLogo);
    void scheduleVault();

    std::shared_ptr<Project> m_project;
    QString m_folder;
    std::function<void(const std::shared_ptr<Project> &)> m_scheduleVault;
    MediaFileState m_files;
};

// The Play icon card's source choice: a capsule of a symbol and a title, violet when selected.
class IconSourceChip : public QAbstractButton
{
    Q_OBJECT
public:
    IconSourceChip(const QString &title, const QString &systemImage, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_selected = false;
};

class AppStoreIconCardWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AppStoreIconCardWidget(AppStoreIconCard *model, QWidget *parent = nullptr);
    void sync();
    KitButton *chooseButton() const { return m_choose; }
    KitButton *removeButton() const { return m_remove; }
    PictureWell *well() const { return m_well; }
    QLabel *statusLabel() const { return m_status; }
    SymbolIcon *readyMark() const { return m_readyMark; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    AppStoreIconCard *m_model;
    PictureWell *m_well;
    QLabel *m_status;
    SymbolIcon *m_readyMark;
    KitButton *m_choose;
    KitButton *m_remove;
    QWidget *m_error;
    QLabel *m_errorText;
    ImageImporter *m_importer;
    bool m_dropTargeted = false;
};

class PlayIconCardWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PlayIconCardWidget(PlayIconCard *model, QWidget *parent = nullptr);
    void sync();
    IconSourceChip *logoChip() const { return m_logoChip; }
    IconSourceChip *customChip() const { return m_customChip; }
    KitButton *removeButton() const { return m_remove; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PlayIconCard *m_model;
    PictureWell *m_well;
    QLabel *m_status;
    IconSourceChip *m_logoChip;
    IconSourceChip *m_customChip;
    KitButton *m_remove;
    QWidget *m_error;
    QLabel *m_errorText;
    ImageImporter *m_importer;
};
