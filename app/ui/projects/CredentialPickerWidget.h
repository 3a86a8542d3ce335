#pragma once

#include <QWidget>

class CredentialPicker;
class QComboBox;
class QLabel;
class QPushButton;
class SymbolIcon;
class KitButton;

// The credential picker on screen: the "Credential" menu with badges, Verify and Delete for the
// selected credential, "New…", and the status line under them.
class CredentialPickerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CredentialPickerWidget(CredentialPicker *model, QWidget *parent = nullptr);

    CredentialPicker *model() const { return m_model; }
    QComboBox *menu() const { return m_menu; }
    KitButton *verifyButton() const { return m_verify; }
    QWidget *deleteButton() const { return m_delete; }
    QLabel *statusLabel() const { return m_status; }

private:
    void sync();
    void askDelete(const QString &name);

    CredentialPicker *m_model;
    QComboBox *m_menu;
    KitButton *m_verify;
    QWidget *m_delete;
    QWidget *m_statusRow;
    SymbolIcon *m_statusSymbol;
    QLabel *m_status;
};
