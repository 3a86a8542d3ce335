#pragma once

#include <QLabel>

// The caption above a form field: caption style, semibold, secondary text colour, plain text.
class BrandFieldLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BrandFieldLabel(const QString &text, QWidget *parent = nullptr);
};
