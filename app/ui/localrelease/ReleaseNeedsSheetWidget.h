#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class BrandButton;
class BrandInputField;
class BrandSecondaryButton;
class ModelContext;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReleaseNeedsSheetModel;
class Spinner;
class SymbolIcon;
class WizardHeader;

// The release needs sheet: header with the step, the page of the current need (a picker of
// stored credentials, or the need's explanation, steps, help link and input panel), and the
// footer with "Not now", "Back" and the primary button. Pages are built when the need changes;
// field texts follow the model.
class ReleaseNeedsSheetWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes `model` as its child. `context` is where the credential wizard saves (none: the
    // sheet's store steps can only pick).
    ReleaseNeedsSheetWidget(ReleaseNeedsSheetModel *model, ModelContext *context, QWidget *parent = nullptr);

    // Presents the sheet over `over`'s window (at least 600 × 480, ideally 640 × 720) and closes
    // it when the model asks.
    static ReleaseNeedsSheetWidget *present(QWidget *over, ReleaseNeedsSheetModel *model, ModelContext *context);

    ReleaseNeedsSheetModel *model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    // `keepPlace`: the same step again, so the scroll position stays.
    void rebuildPage(bool keepPlace);
    QWidget *pickerPage();
    QWidget *needPage();
    QWidget *needPanel();
    QWidget *fileRow(const QString &chooseTitle, bool held, const std::optional<QString> &name,
        std::function<void()> choose);
    // The line under the certificate's password: its try running, or what the try found. Kept up
    // to date in place, so the password field keeps its focus while the user types.
    QWidget *certificateCheckLine(QWidget *parent);
    // `bringIntoView`: a line whose text changed is scrolled into view (the sheet scrolls at small
    // sizes, and the answer belongs beside the field being typed in).
    void syncCertificateCheck(bool bringIntoView = true);
    QWidget *keystorePanel();
    QWidget *keyringPanel();
    // Asks the model's replace question, once, while it is open.
    void askToReplace();
    QWidget *errorLine();
    void chooseFile(const QString &title, const QStringList &filters, std::function<void(const QString &)> loaded);
    void exportKeystore();
    void openWizard();

    ReleaseNeedsSheetModel *m_model;
    ModelContext *m_context;
    WizardHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    BrandSecondaryButton *m_notNow = nullptr;
    BrandSecondaryButton *m_back = nullptr;
    BrandButton *m_primary = nullptr;
    QPointer<QWidget> m_checkRow;
    QString m_shownCheckText;
    QPointer<Spinner> m_checkSpinner;
    QPointer<SymbolIcon> m_checkIcon;
    QPointer<QLabel> m_checkText;
    QString m_pageKey;
    QString m_stepKey;
    bool m_appeared = false;
    bool m_asking = false;
};
