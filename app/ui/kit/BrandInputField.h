#pragma once

#include "app/ui/kit/IconButton.h"

#include <QWidget>
#include <chrono>
#include <memory>

class Clock;
class QLineEdit;

// The paste button of a brand field: replaces the field's whole text with the clipboard's text
// (exactly, blanks and line breaks included) and shows a green check mark for 1.4 s. An empty
// clipboard, or one without text, changes nothing.
class PasteIconButton : public IconButton
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds checkMarkTime {1400};

    explicit PasteIconButton(std::shared_ptr<Clock> clock = {}, QWidget *parent = nullptr);

    bool showsPasted() const { return m_pasted; }
    // Reads the clipboard; returns whether it pasted.
    bool paste();

Q_SIGNALS:
    void pasted(const QString &text);

private:
    void setPasted(bool pasted);

    std::shared_ptr<Clock> m_clock;
    bool m_pasted = false;
};

struct BrandInputFieldOptions
{
    bool secret = false;
    bool paste = false;
    bool monospaced = false;
};

// A one-line text field of the brand look: lavender fill, glass outline, optional secret mode
// with a reveal button and an optional paste button, in that order after the text. The text
// belongs to the screen: `setText` shows it (without echo), `textEdited` reports typing and pastes.
class BrandInputField : public QWidget
{
    Q_OBJECT
public:
    using Options = BrandInputFieldOptions;

    BrandInputField(const QString &placeholder, Options options = {}, QWidget *parent = nullptr,
        std::shared_ptr<Clock> clock = {});

    QString text() const;
    // Shows `text` unless the field already holds it; emits nothing.
    void setText(const QString &text);
    Options options() const { return m_options; }
    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);

    QLineEdit *lineEdit() const { return m_edit; }
    IconButton *revealButton() const { return m_reveal; }
    PasteIconButton *pasteButton() const { return m_paste; }

Q_SIGNALS:
    // The user typed or pasted.
    void textEdited(const QString &text);
    // Return was pressed in the field.
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncReveal();

    Options m_options;
    bool m_revealed = false;
    QLineEdit *m_edit;
    IconButton *m_reveal = nullptr;
    PasteIconButton *m_paste = nullptr;
};
