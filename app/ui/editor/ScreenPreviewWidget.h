#pragma once

#include "app/ui/editor/ScreenPreview.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class ImageImporter;
class QAction;
class KitButton;
class ModelContext;
class Project;
class QAbstractButton;
class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ScreenCanvasWidget;
class SegmentedPicker;
class WorkButton;

// The screen editor's view over a ScreenPreview: the toolbar row (title, undo and redo, moving the
// screen, apply to all, copy and paste style, the device picker), then the live canvas beside the
// inspector (regular or marketing switch, the folding sections and panels, the screen reset).
// Built once; every control is updated from the model with its signals blocked.
//
// The Screenshots tab makes one editor and keeps it while the selected screen, language or device
// rows change, passing them with `model()->setInputs(...)`:
//
//     auto *editor = ScreenPreviewWidget::make(project, &context, inputs, {}, parent);
//
// `context` is the model context whose undo stack the toolbar drives (the project's own when
// null). The composition root hosts it in the Screenshots tab (`screenEditorForTab`, AppScreens.h).
// Dialogs, file panels, colour panels and alerts go through the kit's seams (FilePicker,
// ColorPanel, AlertPresenter, SheetHost), so tests and the gallery replace them.
class ScreenPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenPreviewWidget(ScreenPreview *model, QWidget *parent = nullptr);
    static ScreenPreviewWidget *make(std::shared_ptr<Project> project, ModelContext *context,
        ScreenPreview::Inputs inputs, EditorServices services, QWidget *parent = nullptr);

    ScreenPreview *model() const { return m_model; }
    ScreenCanvasWidget *canvas() const { return m_canvas; }
    // The editor's commands, made once and kept in step with the model: the toolbar's buttons run
    // them, and a menu can show the same actions.
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    QAction *moveLeftAction() const { return m_moveLeftAction; }
    QAction *moveRightAction() const { return m_moveRightAction; }
    QAction *applyToAllAction() const { return m_applyToAllAction; }
    QAction *copyStyleAction() const { return m_copyStyleAction; }
    // Opens the full-size viewer in a sheet over the window.
    void openLightbox();
    // Re-reads every control from the model.
    void sync();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    QWidget *buildToolbar();
    QWidget *buildInspector();
    QWidget *buildRegularSections();
    QWidget *buildMarketingPanel();
    // Section and group cards.
    QWidget *foldingCard(const QString &name, const QString &symbol, const QString &title,
        std::function<bool()> isOpen, std::function<void()> toggle, std::optional<ScreenPreview::AIJob> job,
        std::function<std::optional<bool>()> switchRead, std::function<void(bool)> switchWrite,
        std::function<QWidget *()> body);
    KitButton *aiJobButton(ScreenPreview::AIJob job, QWidget *parent);
    void fillHeadlinePanel(class InspectorRows &rows);
    void fillHeadlineStyle(class InspectorRows &rows);
    void fillFramePanel(class InspectorRows &rows);
    void fillEffectsPanel(class InspectorRows &rows);
    void fillBackgroundPanel(class InspectorRows &rows);
    QWidget *candidateGrid(std::function<QList<MarketingCandidate>()> candidates, bool templates);
    void confirmApplyToAll();
    void pickBackgroundImage();
    void followScroll();

    ScreenPreview *m_model;
    QList<std::function<void()>> m_syncs;
    ScreenCanvasWidget *m_canvas = nullptr;
    QWidget *m_canvasColumn = nullptr;
    QWidget *m_inspector = nullptr;
    QPointer<QScrollArea> m_scrollArea;
    QPointer<QWidget> m_lightbox;
    ImageImporter *m_backgroundImporter = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_moveLeftAction = nullptr;
    QAction *m_moveRightAction = nullptr;
    QAction *m_applyToAllAction = nullptr;
    QAction *m_copyStyleAction = nullptr;
};
