#pragma once

#include "app/ui/core/RootViewScreens.h"
#include "app/ui/settings/AISettingsTab.h"
#include "app/ui/settings/SettingsHome.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ModelContext;
class ProfileStore;

// What the settings screens reach outside through; empty members use the real services. Tests
// and the gallery fill them.
struct SettingsServices
{
    SettingsHome::Services home;
    std::function<bool()> googleEnabled;
    AISettingsTab::Services ai;
};

// The sheet of one settings section: its title with "Done" (Return), a rule, and the section's
// page made afresh.
class SettingsSectionSheet : public QWidget
{
    Q_OBJECT
public:
    SettingsSectionSheet(SettingsSection section, ModelContext &context, ProfileStore &profiles,
        SettingsServices services, std::function<void()> onClose, QWidget *parent = nullptr);
    SettingsSection section() const { return m_section; }
    QWidget *page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsSection m_section;
    QWidget *m_page;
};

// The settings view: the home, and one section sheet at a time over it. Reported to telemetry as
// the settings screen while shown.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    SettingsView(ModelContext &context, ProfileStore &profiles, SettingsServices services = {}, QWidget *parent = nullptr);

    SettingsHomeWidget *home() const { return m_home; }
    const std::optional<SettingsSection> &section() const { return m_section; }
    SettingsSectionSheet *sectionSheet() const { return m_sheet; }
    void open(SettingsSection section);
    // The line of a token save that waits for the keyring with its page closed.
    QWidget *waitingSaveLine() const { return m_waitingSave; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ModelContext &m_context;
    ProfileStore &m_profiles;
    SettingsServices m_services;
    SettingsHomeWidget *m_home;
    QWidget *m_waitingSave;
    std::optional<SettingsSection> m_section;
    QPointer<SettingsSectionSheet> m_sheet;
};

// The whole settings view in the main window's sheet: "Settings", the view, and "Done" (Return).
class SettingsWindowChrome : public QWidget
{
    Q_OBJECT
public:
    SettingsWindowChrome(ModelContext &context, ProfileStore &profiles, std::function<void()> onDone,
        SettingsServices services = {}, QWidget *parent = nullptr);
    SettingsView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsView *m_view;
};

// The root view's settings sheet: the chrome over the root view's store.
QWidget *makeSettingsWindowChrome(const RootViewScreens::Context &context, std::function<void()> onDone);
