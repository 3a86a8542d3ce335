#pragma once

#include <QStringList>
#include <QFrame>

class BrandSecondaryButton;
class CreativeAssetSection;
class FillWithAIButton;
class FoldableTitle;
class QBoxLayout;
class QLabel;
class SymbolLabel;

// The header and search images section on screen: title with the fold switch, intro, the AI
// buttons with their questions, and the two cards side by side (stacked when narrow).
class CreativeAssetSectionWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CreativeAssetSectionWidget(CreativeAssetSection *model, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void askReplace();
    void askApplyAll();

    CreativeAssetSection *m_model;
    FoldableTitle *m_title;
    QLabel *m_caption;
    QWidget *m_body;
    FillWithAIButton *m_generate;
    BrandSecondaryButton *m_apply;
    QLabel *m_applyCaption;
    SymbolLabel *m_error;
    QBoxLayout *m_cards;
};
