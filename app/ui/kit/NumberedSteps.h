#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// A numbered list of steps: each text led by its number in a small violet badge, the text
// wrapping beside it. Used by the store-access card, the release needs and the import screens.
class NumberedSteps : public QWidget
{
    Q_OBJECT
public:
    explicit NumberedSteps(const QStringList &steps = {}, QWidget *parent = nullptr);

    QStringList steps() const { return m_steps; }
    void setSteps(const QStringList &steps);

    // The badge's number text for the step at `position` (0-based).
    static QString badgeText(int position);

private:
    QStringList m_steps;
    QVBoxLayout *m_column;
};
