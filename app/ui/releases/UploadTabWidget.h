#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>

class BrandMenuField;
class Project;
class QStackedWidget;
class QVBoxLayout;
class Release;
class UploadTab;

// The upload screen: the header with the version picker above the Git pane of the target release,
// or "Nothing to upload yet". The pane is made by the host (it needs the store and the GitHub
// flows) and made afresh whenever the target release changes.
class UploadTabWidget : public QWidget
{
    Q_OBJECT
public:
    using GitPaneFactory = std::function<QWidget *(std::shared_ptr<Project>, std::shared_ptr<Release>)>;

    // Takes the model as its child.
    UploadTabWidget(UploadTab *model, GitPaneFactory gitPane, QWidget *parent = nullptr);

    UploadTab *model() const { return m_model; }
    BrandMenuField *versionPicker() const { return m_picker; }
    QWidget *gitPane() const { return m_pane; }

private:
    void sync();

    UploadTab *m_model;
    GitPaneFactory m_gitPaneFactory;
    QStackedWidget *m_stack;
    QWidget *m_page;
    QVBoxLayout *m_column;
    BrandMenuField *m_picker;
    QPointer<QWidget> m_pane;
    QUuid m_paneRelease;
};
