#pragma once

#include "app/ui/releases/ReleaseFieldRow.h"

#include <QPointer>
#include <QWidget>

class BrandInputField;
class DeviceLinkChip;
class FillWithAIButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReleaseEditor;
class StatusMenu;
class BrandSecondaryButton;
class BrandToggleRow;
class QToolButton;

// The release editor pane: the header bar (close, title, status), then the language and store
// row, the version box, What's New and Promotional Text, and the publish bar. The boxes are
// rebuilt when what they show changes (store side, device, language, links); typing only updates
// the values.
class ReleaseEditorWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes the model as its child and starts the first-version lookup.
    explicit ReleaseEditorWidget(ReleaseEditor *model, QWidget *parent = nullptr);

    ReleaseEditor *model() const { return m_model; }

private:
    void sync();
    void rebuild();
    QString structureKey() const;
    QWidget *languageRow(QWidget *parent);
    QWidget *versionBox(bool apple, QWidget *parent);
    QWidget *deviceBox(QWidget *parent);
    QWidget *whatsNewSection(QWidget *parent);
    QWidget *promoSection(QWidget *parent);
    // What the text rows show: the release's texts for the shown store, device and language.
    ReleaseFieldRow::Input whatsNewInput() const;
    ReleaseFieldRow::Input promoInput() const;
    QWidget *sectionHeader(const QString &title, const QString &symbol, QList<QWidget *> trailing, QWidget *parent);
    BrandSecondaryButton *copyButton(int field, QWidget *parent);

    ReleaseEditor *m_model;
    QLabel *m_title;
    QLabel *m_stores;
    StatusMenu *m_status;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column;
    QString m_builtKey;
    // Parts of the current build, updated in place.
    QPointer<BrandInputField> m_version;
    QPointer<BrandInputField> m_build;
    QPointer<ReleaseFieldRow> m_whatsNewRow;
    QPointer<ReleaseFieldRow> m_promoRow;
    QPointer<FillWithAIButton> m_fill;
    QPointer<QToolButton> m_language;
};
