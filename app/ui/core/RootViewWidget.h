#pragma once

#include "app/ui/core/RootViewScreens.h"
#include "app/ui/kit/SheetHost.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class ProfileStore;
class QStackedWidget;
class QWindow;
class RootView;

// The main window's content: the navigation stack (the browser, then one editor per open
// project), the "Checking iCloud…" overlay, and the sheets and alerts the root view's state asks
// for. Built once; `sync` presents and withdraws sheets and alerts as the state changes.
class RootViewWidget : public QWidget
{
    Q_OBJECT
public:
    // The sheets and alerts the root view shows, one at most of each.
    enum class Sheet { newProject, editProject, importProject, settings, restore, tutorial };
    enum class Message { backupFailed, backupSaved, restoreFailed, saveFailed, eraseWaits };

    RootViewWidget(RootView *model, ProfileStore &profiles, RootViewScreens screens, QWidget *parent = nullptr);
    ~RootViewWidget() override;

    RootView *model() const { return m_model; }
    ProfileStore &profiles() const { return m_profiles; }
    // The page on top of the navigation stack (the browser when no project is open).
    QWidget *currentPage() const;
    QWidget *sheet(Sheet sheet) const { return m_sheets.value(sheet); }
    QWidget *checkingOverlay() const { return m_overlay; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void syncStack();
    void syncSheet(Sheet which, bool shown, const std::function<QWidget *()> &make);
    void syncAlert(Message which, const std::optional<QString> &text);
    void syncPicker();
    QWidget *makeDestination(const QUuid &id);
    QWidget *makeProjectSettingsSheet();
    RootViewScreens::Context context(std::function<void()> dismiss = {});
    // Shows a sheet; Escape runs `onEscape` (what the sheet's own way out does).
    void present(QWidget *content, const SheetHost::Size &size, std::function<void()> onEscape);

    RootView *m_model;
    ProfileStore &m_profiles;
    RootViewScreens m_screens;
    QStackedWidget *m_stack;
    QWidget *m_browser;
    QList<QPair<QUuid, QWidget *>> m_pages;
    QWidget *m_overlay;
    QHash<Sheet, QPointer<QWidget>> m_sheets;
    QHash<Message, QString> m_alerts; // the text each shown alert carries
    int m_pickedRequest = 0;
    bool m_started = false;
    QPointer<QWindow> m_exposeWatch; // the window whose first paint the start-up waits for
};
