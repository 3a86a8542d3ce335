#pragma once

#include "app/ui/kit/GlassCard.h"

#include <QPointer>

class BrandButton;
class BrandInputField;
class BrandSecondaryButton;
class CardHeader;
class ChipFlow;
class FoldableTitle;
class KitButton;
class QLabel;
class QMenu;
class QuickDesignCard;
class QVBoxLayout;

namespace quickdesign {
class DropZone;
class StatusRow;
class StagedGrid;
class ScreensStrip;
} // namespace quickdesign

// The Quick Design card as the screenshots tab shows it: header with fold and start-over menu,
// the drop zone, the staged grid, the action row, the status row, the strip of composed screens
// and the restyle controls, each shown in the modes the model's state gives. The card owns its
// model; hosting it takes one line:
//
//     layout->addWidget(new QuickDesignCardWidget(new QuickDesignCard(project, &context, inputs)));
class QuickDesignCardWidget : public GlassCard
{
    Q_OBJECT
public:
    explicit QuickDesignCardWidget(QuickDesignCard *model, QWidget *parent = nullptr);

    QuickDesignCard *model() const { return m_model; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void sync();
    void syncPresentations();
    void pickFiles();
    void askStartOver();

    QuickDesignCard *m_model;
    CardHeader *m_plainHeader;
    FoldableTitle *m_foldable;
    BrandSecondaryButton *m_startOver;
    QMenu *m_startOverMenu;
    QLabel *m_summary;
    QLabel *m_intro;
    quickdesign::DropZone *m_dropZone;
    quickdesign::StagedGrid *m_grid;
    QWidget *m_actionRow;
    BrandButton *m_replace;
    BrandSecondaryButton *m_cancelReplace;
    BrandButton *m_design;
    BrandSecondaryButton *m_justAdd;
    QLabel *m_unsortedHint;
    quickdesign::StatusRow *m_status;
    quickdesign::ScreensStrip *m_strip;
    QWidget *m_restyle;
    BrandInputField *m_refineField;
    BrandButton *m_apply;
    quickdesign::StatusRow *m_restyleStatus;
    ChipFlow *m_chips;
    BrandSecondaryButton *m_anotherStyle;
    BrandSecondaryButton *m_headlines;
    BrandSecondaryButton *m_undo;
    QList<BrandSecondaryButton *> m_chipButtons;
    QLabel *m_note;
    QPointer<QWidget> m_viewer;
};
