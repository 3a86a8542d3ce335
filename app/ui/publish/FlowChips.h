#pragma once

#include <QColor>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class ChipFlow;

// A small mark after a chip's title: a symbol in a tint, an optional short label, and the
// chip's tooltip.
struct ChipBadge
{
    QString icon;
    QColor tint;
    QString help;
    std::optional<QString> label;

    friend bool operator==(const ChipBadge &, const ChipBadge &) = default;
};

// One chip of a FlowChips: the item's id, title, badge, leading emoji and muted look.
struct FlowChipItem
{
    QString id;
    QString title;
    std::optional<ChipBadge> badge;
    std::optional<QString> leadingEmoji;
    bool muted = false;

    friend bool operator==(const FlowChipItem &, const FlowChipItem &) = default;
};

// The publish sheet's multiple choice: a wrapping grid of toggle chips over a set the caller
// owns. A press reports the item; the caller changes its set and shows it again. Muted chips (an
// item already done) still toggle.
class FlowChips : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumChipWidth = 150;

    explicit FlowChips(QWidget *parent = nullptr);

    void setItems(const QList<FlowChipItem> &items, const QSet<QString> &selected);
    const QList<FlowChipItem> &items() const { return m_items; }
    // The chip of an item, or null.
    class QAbstractButton *chip(const QString &id) const;

    // The set after a press on `id`: removed when it was in, else added.
    static QSet<QString> toggled(QSet<QString> selected, const QString &id);

Q_SIGNALS:
    void toggledItem(const QString &id);

private:
    ChipFlow *m_flow;
    QList<FlowChipItem> m_items;
    QList<class QAbstractButton *> m_chips;
};
