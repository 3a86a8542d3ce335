#pragma once

#include "app/ui/kit/TextStyle.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

class QLabel;
class SymbolIcon;

// A symbol and a plain text beside it (the text wraps); the label of a notice, a status or an
// error line.
class SymbolLabel : public QWidget
{
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
        std::optional<QFont::Weight> weight = std::nullopt, QWidget *parent = nullptr);
    // The same with the colour first and a bold switch, as the settings screens write it.
    SymbolLabel(const QString &symbol, const QString &text, const QColor &color, TextStyle style, bool bold,
        QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setSymbol(const QString &symbol);
    void setColor(const QColor &color);
    QLabel *label() const { return m_label; }

private:
    SymbolIcon *m_icon;
    QLabel *m_label;
};
