#pragma once

#include "app/ui/kit/GlassPanel.h"

class QVBoxLayout;

// A glass panel holding a column of controls, 12 apart, inside `padding` on every side; as wide
// as its container allows. Screens use radius 16 and padding 16. A kit button added with
// `addWidget` is laid out by its capsule.
class GlassCard : public GlassPanel
{
    Q_OBJECT
public:
    explicit GlassCard(double cornerRadius = 16, int padding = 16, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }
    void addWidget(QWidget *widget);

private:
    QVBoxLayout *m_layout;
};
