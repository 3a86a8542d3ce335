#pragma once

#include "app/ui/listing/FeatureGraphicCard.h"
#include "app/ui/listing/ListingTab.h"

#include <QPointer>
#include <QWidget>

class AIErrorHint;
class BrandSecondaryButton;
class SymbolIcon;
class QAbstractButton;
class BrandToggleRow;
class FillWithAIButton;
class FormHeader;
class ListingFormWidget;
class PublishFooter;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class StorePicker;

// The AI brief sheet: the project's brief (typed or dictated) and the button that writes the
// whole listing of the language in view.
class AIBriefInput : public QWidget
{
    Q_OBJECT
public:
    explicit AIBriefInput(ListingTab *tab, QWidget *parent = nullptr);

    static bool canGenerate(bool aiReady, bool generating, const QString &brief);
    void sync();
    QPlainTextEdit *editor() const { return m_editor; }
    FillWithAIButton *fillButton() const { return m_fill; }

Q_SIGNALS:
    void closeRequested();

protected:
    // Back from the settings window: a token pasted there counts at once.
    void changeEvent(QEvent *event) override;

private:
    // The tab belongs to the listing screen, which can go while the sheet is still on screen.
    QPointer<ListingTab> m_tab;
    QPlainTextEdit *m_editor;
    QLabel *m_placeholder;
    QWidget *m_notReady;
    SymbolIcon *m_notReadyIcon;
    QLabel *m_notReadyText;
    BrandSecondaryButton *m_keyringAction;
    BrandSecondaryButton *m_settingsAction;
    FillWithAIButton *m_fill;
};

// The Listing tab: header (language menu, store switch), generation error, Apple device card,
// Play note, the store form and the publish bar.
class ListingTabWidget : public QWidget
{
    Q_OBJECT
public:
    // The screens of other areas the tab places, filled at the composition root; the feature
    // graphic card offers no generator when it is left out.
    struct Hosted
    {
        FeatureGraphicGeneratorOpener featureGraphicGenerator;
    };

    ListingTabWidget(ListingTab *model, Hosted hosted = {}, QWidget *parent = nullptr);

    ListingTab *model() const { return m_model; }
    ListingFormWidget *form() const { return m_form; }
    PublishFooter *footer() const { return m_footer; }
    StorePicker *storePicker() const { return m_store; }
    BrandToggleRow *sameAsIPhoneToggle() const { return m_same; }
    QList<QAbstractButton *> deviceSegments() const { return m_segments; }

private:
    void sync();
    void rebuildForm();
    void showBrief();
    void askRegenerate();

    ListingTab *m_model;
    Hosted m_hosted;
    QToolButton *m_language;
    StorePicker *m_store;
    QWidget *m_errorArea;
    QLabel *m_errorText;
    AIErrorHint *m_hint;
    QWidget *m_deviceCard;
    FormHeader *m_deviceHeader;
    QList<QAbstractButton *> m_segments;
    BrandToggleRow *m_same;
    QLabel *m_deviceCaption;
    QWidget *m_playNote;
    QVBoxLayout *m_formHolder;
    ListingFormWidget *m_form = nullptr;
    FillWithAIButton *m_accessory = nullptr;
    PublishFooter *m_footer;
    QString m_formKey;
};
