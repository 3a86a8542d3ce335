#pragma once

#include "app/ui/kit/IconButton.h"

// A round icon-only button on a glass circle (the flat form: a faint violet disc with a violet
// ring): a violet symbol in a 34-pt circle. Its label is both its tooltip and accessible name.
class GlassIconButton : public IconButton
{
    Q_OBJECT
public:
    GlassIconButton(const QString &systemImage, const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
