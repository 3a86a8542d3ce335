/*
 * Declares the screen that shows one TargetSetupView, handed in through the constructor and held
 * for the widget's lifetime. The form, the iOS and Android field groups and the progress card are
 * separate widgets next to each other. The controls are kept as members so that private methods
 * such as sync() and syncProgress() can reach them after construction.
 */
#pragma once

#include "app/ui/targets/SetupCompleteOverlay.h"

#include <QPointer>
#include <QWidget>

class BrandInputField;
class BrandMenuField;
class BrandSecondaryButton;
class GlassCard;
class IconButton;
class KitButton;
class QLabel;
class QVBoxLayout;

class Spinner;
class TargetSetupView;

// The target setup screen: the summary, the store credential and the platform's fields, or the
// run's progress once it has started; the complete overlay covers it when the run succeeded.
class TargetSetupViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TargetSetupViewWidget(TargetSetupView *model, QWidget *parent = nullptr);

    TargetSetupView *model() const { return m_model; }
    IconButton *setUpButton() const { return m_setUp; }
    SetupCompleteOverlay *overlay() const { return m_overlay; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void syncProgress();
    void createKeystore();
    void chooseKeystore();
    void offerExport();
    BrandInputField *field(QVBoxLayout *into, const QString &label, const QString &name);
    // Makes two controls at once, so they come back through input and generate while the return
    // value is the row that holds them.
    QWidget *passwordRow(const QString &label, const QString &name, BrandInputField **input, KitButton **generate);

    // A plain pointer, not cleared when the model is destroyed, so the model has to stay alive as
    // long as this widget uses it.
    TargetSetupView *m_model;
    QLabel *m_title;
    IconButton *m_setUp;
    Spinner *m_running;
    QVBoxLayout *m_summary;
    QList<QLabel *> m_summaryValues;
    QWidget *m_form;
    QLabel *m_credentialHeader;
    BrandMenuField *m_credential;
    QLabel *m_credentialFooter;
    QWidget *m_ios;
    QWidget *m_android;
    BrandInputField *m_scheme;
    BrandInputField *m_bundleID;
    BrandInputField *m_teamID;
    BrandInputField *m_xcodeVersion;
    BrandInputField *m_exportMethod;
    BrandInputField *m_packageName;
    BrandInputField *m_module;
    BrandInputField *m_java;
    BrandInputField *m_track;
    BrandInputField *m_keyAlias;
    BrandInputField *m_storePassword;
    BrandInputField *m_keyPassword;
    KitButton *m_generateStore;
    KitButton *m_generateKey;
    QLabel *m_keystoreName;
    QLabel *m_keystoreNone;
    QWidget *m_keystoreButtons;
    KitButton *m_chooseKeystore;
    KitButton *m_unlockKeyring;
    QLabel *m_androidFooter;
    Spinner *m_keystoreSpinner;
    QLabel *m_keystoreError;
    GlassCard *m_progress;
    // Unlike the other members this one turns null by itself when the overlay is destroyed. It
    // also starts out null, so callers of overlay() have to check the result.
    QPointer<SetupCompleteOverlay> m_overlay;
};
