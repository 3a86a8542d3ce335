#pragma once

#include <QWidget>

class KeyringNotice;
class QLabel;
class SymbolIcon;
class QPushButton;

// The notice at the foot of the main window while the keyring keeps Brevano from its profiles:
// the warning symbol, what waits and why, and Try Again, on a glass panel like the save notice.
class KeyringNoticeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KeyringNoticeWidget(KeyringNotice *model, QWidget *parent = nullptr);

    KeyringNotice *model() const { return m_model; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    KeyringNotice *m_model;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_retry;
    SymbolIcon *m_symbol;
};
