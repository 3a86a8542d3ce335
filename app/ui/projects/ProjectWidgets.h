#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// Small pieces the project screens share: hints, headed sections and the centred
// scrolling column of the wizard's pages.
namespace ProjectWidgets {

// A caption in the secondary colour that wraps, with an optional symbol before it.
QWidget *hint(const QString &text, const QString &symbol = {}, QWidget *parent = nullptr);
// `content`, at most `maxWidth` wide, centred in whatever width the holder gets.
QWidget *centred(QWidget *content, int maxWidth, int sideMargin = 0);
// Asks before a destructive step: Cancel and `action`. One of the two calls runs on the answer,
// and neither once `over` is gone.
void confirm(QWidget *over, const QString &title, const QString &message, const QString &action,
    std::function<void()> onConfirm, std::function<void()> onCancel);
// A headline-font heading in the primary colour.
QLabel *heading(const QString &text, QWidget *parent = nullptr);
// A vertical scroll area over `content` that lets the window's background show through.
QScrollArea *scrollArea(QWidget *content, QWidget *parent = nullptr);
// `content` in a vertical scroll area without a background of its own, inset by `margin`.
QWidget *scrolled(QWidget *content, int margin);

// A scrolling page whose sections stand 24 apart in a column at most 560 wide, centred.
struct ColumnPage
{
    explicit ColumnPage(const QString &name);
    // A heading (when given), the control and a hint (when given), 8 apart; returns the section.
    QWidget *addSection(const QString &heading, QWidget *control, QWidget *hint = nullptr);

    QWidget *widget;
    QVBoxLayout *column;
};

} // namespace ProjectWidgets
