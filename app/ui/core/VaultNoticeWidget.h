#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class VaultSync;

// The notice at the foot of the main window while any project's copy to the vault folder failed:
// the warning symbol, "Backup failed" with the projects and the cause under it, and Retry, on a
// glass panel like the save notice; Choose Vault Folder… when choosing the folder again goes on
// (`chooseFolderRequested`), with Retry as the secondary answer beside it where trying again can
// help too (a drive that may come back), and alone where it cannot (a damaged mark, an item at
// the mark's name, a folder that proves nothing). Hidden once every failed project's copy has succeeded,
// and while the backup is off.
class VaultNoticeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VaultNoticeWidget(VaultSync &vault, QWidget *parent = nullptr);

    static QString title();
    bool shown() const;
    QLabel *messageLabel() const { return m_message; }
    // The Retry in use (the one beside Choose Vault Folder…, or the one alone).
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *chooseButton() const { return m_choose; }

Q_SIGNALS:
    void chooseFolderRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    VaultSync &m_vault;
    QLabel *m_message;
    QPushButton *m_retry = nullptr;
    QPushButton *m_retryBeside;
    QPushButton *m_retryAlone;
    QPushButton *m_choose;
};
