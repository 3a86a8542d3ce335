#pragma once

#include <QWidget>

class QLabel;
class VaultSync;

// The notice at the foot of the main window while copies to the vault folder keep failing: the
// warning symbol, "Backup failed" with the cause under it, on a glass panel like the save notice.
// Hidden while copies succeed and while the backup is off.
class VaultNoticeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VaultNoticeWidget(VaultSync &vault, QWidget *parent = nullptr);

    static QString title();
    bool shown() const;
    QLabel *messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    VaultSync &m_vault;
    QLabel *m_message;
};
