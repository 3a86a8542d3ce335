#pragma once

#include <QList>
#include <QWidget>

class AIErrorHint;
class QLabel;
class QPushButton;
class QStackedWidget;
class RestoreFromICloudView;
class Spinner;
class SymbolIcon;

// The restore sheet on screen: the header, the list of backups (or the status panel while and
// after restoring), and the footer of the current phase.
class RestoreFromICloudViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RestoreFromICloudViewWidget(RestoreFromICloudView *model, QWidget *parent = nullptr);

    RestoreFromICloudView *model() const { return m_model; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *closeButton() const { return m_close; }
    QList<QPushButton *> rows() const { return m_rows; }
    QLabel *statusText() const { return m_statusText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    RestoreFromICloudView *m_model;
    QStackedWidget *m_body;
    QList<QPushButton *> m_rows;
    QList<SymbolIcon *> m_marks;
    Spinner *m_bigSpinner;
    SymbolIcon *m_statusSymbol;
    QLabel *m_statusTitle;
    QLabel *m_statusText;
    AIErrorHint *m_hint;
    QWidget *m_hintView;
    QPushButton *m_cancel;
    QPushButton *m_restore;
    Spinner *m_smallSpinner;
    QPushButton *m_back;
    QPushButton *m_continue;
    QPushButton *m_close;
};
