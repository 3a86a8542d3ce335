#pragma once

#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"
#include "app/model/ScreenFiles.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Project;

// The project editor's Screenshots tab: the numbered screens of a project, the tab's language,
// the selected screen and the screen commands. The project and its folder's files are the only
// record: the tab keeps view state and a refresh counter that every file-reading view takes as
// an input. Main thread only.
class ScreenshotsTab : public QObject
{
    Q_OBJECT
public:
    // User-defaults fold switches of the tab and the sections it hosts.
    static QString screensCollapsedKey() { return QStringLiteral("screenshots.screens.collapsed"); }
    static QString quickDesignCollapsedKey() { return QStringLiteral("quickDesign.collapsed"); }
    static QString templatesCollapsedKey() { return QStringLiteral("marketing.templates.collapsed"); }

    // Every member left empty is the real one, filled in by the constructor.
    struct Services
    {
        // Queues the project's vault upload after the tab changed its files (VaultSync).
        std::function<void(const std::shared_ptr<Project> &)> scheduleVault;
        // Folds device folders of earlier layouts into the current ones
        // (ProfileStore::migrateDeviceFolders).
        std::function<void(const Project &)> migrateDeviceFolders;
    };

    explicit ScreenshotsTab(std::shared_ptr<Project> project, Services services = {}, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    const Services &services() const { return m_services; }
    QString projectFolder() const;

    // View state.
    const LocaleCode &locale() const { return m_locale; }
    void setLocale(const LocaleCode &locale);
    int screenIndex() const { return m_screenIndex; }
    int refreshToken() const { return m_refreshToken; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool quickDesignPending() const { return m_quickDesignPending; }
    void setQuickDesignPending(bool pending);
    bool screensCollapsed() const;
    void setScreensCollapsed(bool collapsed);

    // The project's device slots, built afresh.
    QList<DeviceSlot> deviceSlots() const;
    // The languages of the language menu, in the project's order, with their labels.
    QList<LocaleCode> languages() const;
    static QString languageLabel(const LocaleCode &code);

    // Screens.
    int maxScreens() const;
    int highestScreen() const;
    int screenCount() const;
    int firstFreeScreen() const;
    QList<DeviceSlot> uploadSlots() const;
    bool showsPlayLimit() const;
    QString playLimitText() const;
    std::optional<QString> sourceFile(const DeviceSlot &slot, int screen) const;
    bool hasAnyScreenshot(int screen) const;
    // Whether a device's file for the screen is one the store would refuse (see `Chip`).
    bool hasRefusedScreenshot(int screen) const;
    QString screenDisplayName(int screen) const;
    // "1 of 2 added" for the pictures card.
    QString picturesCountText() const;
    // The folder pairs the screen commands move and delete files in: every platform of the
    // project (the Google devices too while their switch is off, so their files keep step with
    // the renumbered texts and styles) and every language of the project.
    QList<ScreenFiles::FolderPair> screenSizes() const;

    // The screen strip: one chip per screen from 1 to the count.
    struct Chip
    {
        int index = 1;
        QString displayName;
        bool selected = false;
        bool hasAny = false;
        // A file of the screen the store would refuse as it is (its size not the slot's, or not
        // readable): the chip then shows no tick, so a refusal never reads as done.
        bool hasRefused = false;
        bool canMoveLeft = false;
        bool canMoveRight = false;
        friend bool operator==(const Chip &, const Chip &) = default;
    };
    QList<Chip> chips() const;

    // Commands.
    void selectScreen(int screen);
    void addScreen();
    bool canAddScreen() const { return screenCount() < maxScreens(); }
    void duplicateScreen(int screen);
    void moveScreen(int screen, int offset);
    void askRename(int screen);
    const std::optional<int> &renamingScreen() const { return m_renamingScreen; }
    const QString &renameDraft() const { return m_renameDraft; }
    void setRenameDraft(const QString &draft);
    void saveRename();
    void cancelRename();
    void askDelete(int screen);
    const std::optional<int> &confirmingDeleteScreen() const { return m_confirmingDelete; }
    void confirmDelete();
    void cancelDelete();
    void deleteScreen(int screen);
    void startOver();
    void refresh();
    void report(const QString &message);
    // A picture dropped on the editor's canvas for a device: the device's row takes it as a drop.
    void dropScreenshot(const QString &slotID, const QString &file);

    // Called each time the tab comes on screen (the editor keeps its pages, hidden, between
    // visits): device folders with older size names move to their current names.
    void enter();
    // Called when the tab goes away: schedules the project's vault upload.
    void leave();

    // Texts of the dialogs.
    QString renameTitle() const;
    static QString renameMessage();
    QString deleteTitle() const;
    static QString deleteMessage();

Q_SIGNALS:
    void changed();
    // A rename or a delete was asked for while none was waiting: its sheet or question is to be
    // shown once.
    void renameRequested();
    void deleteQuestionRequested();
    // A picture for the selected screen and language of the device `slotID`, to be imported.
    void screenshotDropped(const QString &slotID, const QString &file);

private:
    void bump();
    void scheduleVault();
    void onProjectChanged();

    std::shared_ptr<Project> m_project;
    Services m_services;
    LocaleCode m_locale;
    int m_screenIndex = 1;
    int m_refreshToken = 0;
    std::optional<QString> m_lastError;
    std::optional<int> m_renamingScreen;
    QString m_renameDraft;
    std::optional<int> m_confirmingDelete;
    bool m_quickDesignPending = false;
};
