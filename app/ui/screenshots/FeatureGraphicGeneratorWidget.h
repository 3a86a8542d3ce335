#pragma once

#include "app/model/LocaleCode.h"

#include <QWidget>
#include <functional>
#include <memory>

class AIErrorHint;
class Project;
class BrandButton;
class FeatureGraphicGenerator;
class QComboBox;
class SegmentedPicker;
class QLabel;
class QSlider;
class SymbolLabel;

// The feature graphic sheet: live preview, background and logo controls, and "Generate & Save".
// `done` asks the host to close the sheet (after a save, Cancel, Escape or the close button).
class FeatureGraphicGeneratorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FeatureGraphicGeneratorWidget(FeatureGraphicGenerator *model, QWidget *parent = nullptr);
    // Opens the sheet over `over`'s window for the project's language; `onWritten` follows a save.
    static void open(QWidget *over, std::shared_ptr<Project> project, LocaleCode locale, std::function<void()> onWritten);

Q_SIGNALS:
    void done();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    FeatureGraphicGenerator *m_model;
    QWidget *m_preview;
    SegmentedPicker *m_mode;
    QLabel *m_colorLabel;
    QWidget *m_primary;
    QWidget *m_endRow;
    QWidget *m_secondary;
    QWidget *m_directionRow;
    QComboBox *m_direction;
    QLabel *m_sizeLabel;
    QSlider *m_size;
    SymbolLabel *m_error;
    AIErrorHint *m_hint;
    SymbolLabel *m_noIcon;
    BrandButton *m_save;
};
