#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class AddScreenButton;
class AIErrorHint;
class AppPreviewSection;
class CreativeAssetSection;
class FoldableTitle;
class QComboBox;
class QFrame;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class ScreenChipWidget;
class ScreenshotsTab;
class SymbolLabel;

// The Screenshots tab on screen. The Quick Design card, the screen editor, the publish bar and
// the Play video field belong to other areas: the tab takes a factory for each and leaves its
// place empty while a factory is not set.
class ScreenshotsTabWidget : public QWidget
{
    Q_OBJECT
public:
    struct Hosted
    {
        std::function<QWidget *(ScreenshotsTab &tab)> quickDesignCard;
        std::function<QWidget *(ScreenshotsTab &tab)> screenEditor;
        std::function<QWidget *(ScreenshotsTab &tab)> publishFooter;
        std::function<QWidget *(AppPreviewSection &section)> playVideoField;
    };

    explicit ScreenshotsTabWidget(ScreenshotsTab *model, Hosted hosted = {}, QWidget *parent = nullptr);
    ~ScreenshotsTabWidget() override;

    AppPreviewSection *previews() const { return m_previews; }
    CreativeAssetSection *creativeAssets() const { return m_creative; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void sync();
    void syncChips();
    void syncRows();
    void askRename();
    void askDelete();

    QPointer<ScreenshotsTab> m_model; // the host may end the tab before its widget
    Hosted m_hosted;
    AppPreviewSection *m_previews;
    CreativeAssetSection *m_creative;
    QComboBox *m_language;
    SymbolLabel *m_lockNotice;
    QFrame *m_editorBlock;
    QGraphicsOpacityEffect *m_dim;
    bool m_dimmed = false;
    FoldableTitle *m_screensTitle;
    QLabel *m_foldedCount;
    QWidget *m_chipStrip;
    QHBoxLayout *m_chips;
    QList<ScreenChipWidget *> m_chipWidgets; // one per screen, in order
    int m_revealedScreen = 0; // the screen whose chip the strip last brought into view
    AddScreenButton *m_addScreen;
    QWidget *m_screensBody;
    SymbolLabel *m_playNotice;
    QWidget *m_picturesCard;
    QLabel *m_picturesTitle;
    QLabel *m_picturesCount;
    QVBoxLayout *m_rows;
    // The device wells by slot id and the family headings ("apple", "google") above them.
    QHash<QString, QWidget *> m_rowWidgets;
    QWidget *m_marketingNotice;
    QLabel *m_marketingTitle;
    SymbolLabel *m_error;
    AIErrorHint *m_hint;
    QStringList m_builtRows;
};
