#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BrandButton;
class BrandInputField;
class QLabel;
class QPushButton;
class Spinner;

// The password sheet offered after a local backup export: the password twice, checked, handed to
// the presenter, which writes the keys file and closes the sheet. It stores nothing.
class AddKeysSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumCharacters = 8;

    AddKeysSheet(std::function<void(const QString &password)> onAdd, std::function<void()> onSkip,
        QWidget *parent = nullptr);

    void setError(const std::optional<QString> &error);
    void setWorking(bool working);
    bool isWorking() const { return m_working; }

    // User-perceived characters.
    static int characterCount(const QString &text);
    // Compared as typed (nothing trimmed); canonically equivalent text counts as equal.
    static bool samePassword(const QString &a, const QString &b);
    static bool showsMismatch(const QString &password, const QString &confirmation);
    static bool canAdd(const QString &password, const QString &confirmation, bool working);

    BrandInputField *passwordField() const { return m_password; }
    BrandInputField *confirmationField() const { return m_confirmation; }
    QPushButton *addButton() const;
    QPushButton *skipButton() const { return m_skip; }
    QLabel *noteLabel() const { return m_note; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    std::function<void(const QString &)> m_onAdd;
    std::function<void()> m_onSkip;
    std::optional<QString> m_error;
    bool m_working = false;
    QString m_passwordText;
    QString m_confirmationText;
    BrandInputField *m_password;
    BrandInputField *m_confirmation;
    QLabel *m_note;
    QPushButton *m_skip;
    BrandButton *m_add;
    Spinner *m_spinner;
};

// The password sheet of a backup import that holds store keys: the export password, then
// "Restore keys", or "Skip for now".
class KeyPasswordSheet : public QWidget
{
    Q_OBJECT
public:
    KeyPasswordSheet(std::function<void(const QString &password)> onOpen, std::function<void()> onSkip,
        QWidget *parent = nullptr);

    void setError(const std::optional<QString> &error);
    void setWorking(bool working);
    // Return in the field: opens with a non-empty password, never while a pass runs.
    void submit();

    BrandInputField *passwordField() const { return m_password; }
    QPushButton *restoreButton() const;
    QPushButton *skipButton() const { return m_skip; }
    QLabel *errorLabel() const { return m_error; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    std::function<void(const QString &)> m_onOpen;
    std::function<void()> m_onSkip;
    bool m_working = false;
    QString m_passwordText;
    BrandInputField *m_password;
    QLabel *m_error;
    QPushButton *m_skip;
    BrandButton *m_restore;
    Spinner *m_spinner;
};
