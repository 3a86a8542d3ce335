#pragma once

#include "app/ui/kit/TextStyle.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;
class SymbolIcon;

// What the wizard reads in key text.
namespace WizardKeyText {

// Both marker lines of an unencrypted PKCS #8 private key in PEM form, anywhere, in either order.
bool hasPKCS8Markers(const QString &text);
// The 36-character textual form of a UUID, letters in either case.
bool isUuid(const QString &text);

} // namespace WizardKeyText

// A capsule of the brand violet (fill 0.16, outline 0.5) with a symbol and a bold label: the
// clipboard offer and the link pills of the wizard. Regular: callout; compact: caption.
class CapsuleButton : public QPushButton
{
    Q_OBJECT
public:
    CapsuleButton(const QString &text, const QString &symbol, bool compact, bool symbolTrailing,
        QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMargins padding() const;

    QString m_symbol;
    bool m_compact;
    bool m_trailing;
};

// A numbered instruction: the number in a small violet circle, then the text, wrapping.
class InstructionRow : public QWidget
{
    Q_OBJECT
public:
    InstructionRow(int number, const QString &text, QWidget *parent = nullptr);
};

// A field's caption in callout bold with a green check mark once the input is complete.
class WizardFieldLabel : public QWidget
{
    Q_OBJECT
public:
    explicit WizardFieldLabel(const QString &caption, QWidget *parent = nullptr);
    void setDone(bool done);
    bool isDone() const;

private:
    SymbolIcon *m_check;
};

// A symbol and a text in one colour and text style (a label with an icon).
class WizardSymbolLabel : public QWidget
{
    Q_OBJECT
public:
    WizardSymbolLabel(const QString &symbol, const QString &text, const QColor &color, TextStyle style, bool bold,
        QWidget *parent = nullptr);
    void setText(const QString &text);
    void setSymbol(const QString &symbol);
    void setColor(const QColor &color);
    QString text() const;
    QLabel *label() const { return m_label; }

private:
    SymbolIcon *m_icon;
    QLabel *m_label;
};

namespace WizardParts {

// A link pill that opens `url` in the browser; its tooltip is the full address.
CapsuleButton *linkPill(const QString &title, const QUrl &url, bool compact, QWidget *parent);
// The offer's capsule (symbol first).
QPushButton *capsuleButton(const QString &text, const QString &symbol, bool compact, QWidget *parent);

} // namespace WizardParts
