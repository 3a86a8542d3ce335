#pragma once

#include "app/ui/kit/TextStyle.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>

class QHBoxLayout;
class QVBoxLayout;

// Small pieces the setup card's sections are drawn with.
namespace GitSetupCardParts {

// A caption above a kit field; edits go straight to `edited`. The field's object name is
// `key`, so a rebuild can give the focus back to it.
QWidget *field(const QString &key, const QString &caption, const QString &text, const QString &placeholder,
    std::function<void(const QString &)> edited, QWidget *parent, bool secret = false, bool paste = false);
// A symbol and a wrapping text.
QWidget *line(const QString &symbol, const QColor &color, const QString &text, TextStyle style, QWidget *parent);
// One line of text, shortened in the middle when it does not fit.
QLabel *middleElided(const QString &text, TextStyle style, const QColor &color, QWidget *parent,
    std::optional<QFont::Weight> weight = std::nullopt);
// A spinner and a line of text: work under way.
QWidget *busyLine(const QString &text, TextStyle style, QWidget *parent);
// `widget` at the leading edge of a row of its own.
QWidget *leading(QWidget *widget, QWidget *parent);
// A row layout without margins.
QHBoxLayout *row(QWidget *owner, int spacing);
QVBoxLayout *column(QWidget *owner, int spacing);

} // namespace GitSetupCardParts
