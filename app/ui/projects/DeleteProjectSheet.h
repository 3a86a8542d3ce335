#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// Asks before a project is deleted and whether its copy in the vault folder goes too (unticked each
// time it opens). It deletes nothing itself: Delete calls `onDelete` with the box's state.
class DeleteProjectSheet : public QWidget
{
    Q_OBJECT
public:
    DeleteProjectSheet(const QString &name, std::function<void(bool alsoVault)> onDelete, std::function<void()> onCancel,
        QWidget *parent = nullptr);

    QCheckBox *alsoVault() const { return m_alsoVault; }
    QLabel *caption() const { return m_caption; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }
    static QString captionText(bool alsoVault);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCheckBox *m_alsoVault;
    QLabel *m_caption;
    QPushButton *m_delete;
    QPushButton *m_cancel;
};
