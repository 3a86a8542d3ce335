#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class SymbolIcon;
class QPushButton;
class SaveNotice;

// The notice at the foot of the main window while changes cannot be saved: the warning symbol,
// "Changes not saved" with the cause under it, and Retry, on a glass panel like the kit's alerts.
// Hidden while saving works. A save that dropped changes is told once by an alert over the window.
class SaveNoticeWidget : public QWidget
{
    Q_OBJECT
public:
    // The look every notice at the window's foot shares: a glass panel with the warning symbol, a
    // title and a selectable message; `row` takes what the notice adds at its end.
    struct Shell
    {
        QHBoxLayout *row;
        QLabel *title;
        QLabel *message;
        SymbolIcon *symbol;
    };
    static Shell buildShell(QWidget *host, const QString &title, const QString &name);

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
