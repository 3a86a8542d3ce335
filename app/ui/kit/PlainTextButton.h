#pragma once

#include "app/ui/kit/TextStyle.h"

#include <QAbstractButton>
#include <QColor>

// A button drawn as its text alone (no bezel, no background), in a given style and colour, with
// an optional symbol before the text: "Try again", "Explain again", documentation links.
class PlainTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    PlainTextButton(const QString &text, TextStyle style, const QColor &color,
        std::optional<QFont::Weight> weight = std::nullopt, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_symbol;
};
