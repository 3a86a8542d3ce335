#pragma once

#include <QWidget>

class QLabel;
class StatusPill;
class SymbolIcon;

// A card's title line: an optional violet symbol, the title in the headline style and, for the
// features still new, an orange "Beta" pill. As wide as its content.
class CardHeader : public QWidget
{
    Q_OBJECT
public:
    CardHeader(const QString &title, const QString &icon = {}, bool beta = false, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }
    StatusPill *betaPill() const { return m_beta; }

    static QString betaTooltip();

private:
    QLabel *m_title;
    SymbolIcon *m_icon = nullptr;
    StatusPill *m_beta = nullptr;
};
