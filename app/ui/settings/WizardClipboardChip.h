#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The clipboard offer of a wizard page: when the clipboard holds something that looks like store
// key material (a .p8 private key, a service-account JSON key, an Issuer ID or a Key ID) it offers
// to paste it, naming what it found; the owner decides whether the text fits. The same rules
// classify text the user pastes into the wizard. Main thread; the clipboard goes through the kit's
// seam.
class WizardClipboardChip : public QObject
{
    Q_OBJECT
public:
    struct Detection
    {
        enum class Kind { p8, serviceJSON, issuerID, keyID };
        Kind kind;
        QString text; // trimmed

        // ".p8 private key", "service-account JSON", "Issuer ID", "Key ID"
        QString label() const;
        static QString label(Kind kind);
    };

    // Recognises trimmed `text`; none for anything else. No side effects.
    static std::optional<Detection> detect(const QString &text);

    using OnUse = std::function<bool(const QString &text)>;
    explicit WizardClipboardChip(OnUse onUse, QObject *parent = nullptr);

    bool isVisible() const { return m_visible; }
    const std::optional<QString> &detectedLabel() const { return m_detectedLabel; }
    const std::optional<QString> &missMessage() const { return m_missMessage; }
    // "Paste detected " and the label.
    QString buttonTitle() const;
    static QString missText(); // "Nothing usable on the clipboard."

    // Looks at the clipboard again: shows or hides the offer, and drops a miss note.
    void refresh();
    // The offer's click: hands the clipboard's text, as it is, to the owner.
    void use();

Q_SIGNALS:
    void changed();

private:
    OnUse m_onUse;
    std::optional<QString> m_detectedLabel;
    bool m_visible = false;
    std::optional<QString> m_missMessage;
};

// The offer's capsule button, or the miss note, or nothing (taking no space). It looks again
// whenever the application becomes active and whenever the clipboard changes while it does.
class WizardClipboardChipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WizardClipboardChipWidget(WizardClipboardChip *model, QWidget *parent = nullptr);

    WizardClipboardChip *model() const { return m_model; }
    QPushButton *button() const { return m_button; }
    QLabel *missLabel() const { return m_miss; }

private:
    void sync();

    WizardClipboardChip *m_model;
    QPushButton *m_button;
    QLabel *m_miss;
};
