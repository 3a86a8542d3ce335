#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SaveNotice;

// The notice at the foot of the main window while changes cannot be saved: the warning symbol,
// "Changes not saved" with the cause under it, and Retry, on a glass panel like the kit's alerts.
// Hidden while saving works. A save that dropped changes is told once by an alert over the window.
class SaveNoticeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SaveNoticeWidget(SaveNotice *model, QWidget *parent = nullptr);

    SaveNotice *model() const { return m_model; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    SaveNotice *m_model;
    QLabel *m_message;
    QPushButton *m_retry;
};
