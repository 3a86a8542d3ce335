#pragma once

#include "app/ui/projects/ProjectAreaParts.h"
#include "app/ui/projects/ProjectEditorView.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class TelemetryScreenBinding;

// The project editor on screen: a back button and the project's name, the tab bar, and the tab
// shown. Each tab is made the first time it is chosen and kept while the editor is open.
class ProjectEditorViewWidget : public QWidget
{
    Q_OBJECT
public:
    ProjectEditorViewWidget(ProjectEditorView *model, ProjectAreaParts parts, std::function<void()> goBack,
        QWidget *window, QWidget *parent = nullptr);

    ProjectEditorView *model() const { return m_model; }
    QLabel *titleLabel() const { return m_title; }
    QAbstractButton *tabButton(ProjectEditorView::EditorTab tab) const { return m_buttons.value(tab); }
    QWidget *tabPage(ProjectEditorView::EditorTab tab) const { return m_pages.value(tab); }
    TelemetryScreenBinding *telemetry() const { return m_telemetry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    QWidget *makePage(ProjectEditorView::EditorTab tab);

    ProjectEditorView *m_model;
    ProjectAreaParts m_parts;
    QPointer<QWidget> m_window;
    QLabel *m_title;
    QStackedWidget *m_stack;
    QHash<ProjectEditorView::EditorTab, QAbstractButton *> m_buttons;
    QHash<ProjectEditorView::EditorTab, QWidget *> m_pages;
    TelemetryScreenBinding *m_telemetry;
    bool m_makingPage = false;
};
