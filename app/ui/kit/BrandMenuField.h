#pragma once

#include <QAbstractButton>
#include <QWidget>

class BrandFieldLabel;
class QMenu;

// A captioned choice field: the caption, then a row on the lavender surface showing the current
// choice (and an optional detail line), with a violet chevron badge. A click anywhere on the row
// opens the menu, whose items the caller puts into `menu()`.
class BrandMenuField : public QWidget
{
    Q_OBJECT
public:
    // An empty `label` shows no caption.
    explicit BrandMenuField(const QString &label, QWidget *parent = nullptr);

    // The choice shown; `isPlaceholder` draws it dimmer as a prompt to choose.
    void setValue(const QString &value, bool isPlaceholder = false);
    void setDetail(const QString &detail);
    // One of our symbols before the value; empty for none.
    void setIcon(const QString &symbol);
    // A one-line row as tall as a small button, for a picker that stands in a row of them.
    void setCompact(bool compact);

    QString value() const;
    QString detail() const;
    bool isPlaceholder() const;
    QMenu *menu() const { return m_menu; }
    QAbstractButton *row() const { return m_row; }

private:
    BrandFieldLabel *m_label;
    QAbstractButton *m_row;
    QMenu *m_menu;
};
