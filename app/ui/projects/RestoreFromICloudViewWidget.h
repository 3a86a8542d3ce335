#pragma once

#include "app/ui/projects/RestoreFromICloudView.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class AIErrorHint;
class QLabel;
class QPushButton;
class QStackedWidget;
class Spinner;
class SymbolIcon;

// The restore sheet on screen: the header, the list of backups with a notice of those that could
// not be read (or the status panel while reading or restoring and after), and the footer of the
// current phase.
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
    // "Try Again" of the footer (after a failed read or restore), of the notice beside the list
    // (backups that could not be read) and after a partial restore.
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QPushButton *readAgainButton() const { return m_readAgain; }
    QPushButton *retryFailedButton() const { return m_retryFailed; }
    QList<QPushButton *> rows() const { return m_rows; }
    QLabel *headerLine() const { return m_headerLine; }
    QWidget *notice() const { return m_notice; }
    QLabel *noticeText() const { return m_noticeText; }
    QLabel *statusText() const { return m_statusText; }
    // The backups that could not be read, named one by one: beside the list, and in the panel
    // of a read that found nothing else.
    QWidget *noticeEntries() const { return m_noticeEntries; }
    QWidget *statusEntries() const { return m_statusEntries; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void buildRows();
    void showEntries(QWidget *into, Qt::Alignment alignment);

    RestoreFromICloudView *m_model;
    QLabel *m_headerLine;
    QWidget *m_notice;
    QLabel *m_noticeText;
    QWidget *m_noticeEntries;
    QList<RestoreFromICloudView::UnreadableEntry> m_shownEntries;
    QWidget *m_noticeHolder;
    QPushButton *m_readAgain;
    QStackedWidget *m_body;
    QWidget *m_list;
    QList<QUuid> m_rowIDs;
    QList<QPushButton *> m_rows;
    QList<SymbolIcon *> m_marks;
    Spinner *m_bigSpinner;
    SymbolIcon *m_statusSymbol;
    QLabel *m_statusTitle;
    QLabel *m_statusText;
    QWidget *m_statusEntries;
    AIErrorHint *m_hint;
    QWidget *m_hintView;
    QPushButton *m_cancel;
    QPushButton *m_restore;
    Spinner *m_smallSpinner;
    QPushButton *m_back;
    QPushButton *m_continue;
    QPushButton *m_close;
    QPushButton *m_tryAgain;
    QPushButton *m_retryFailed;
};
