#include "app/ui/kit/CapsuleLayout.h"

#include "app/ui/kit/KitButton.h"

#include <QCoreApplication>
#include <QEvent>

namespace CapsuleLayout {

void byCapsule(KitButton *button)
{
    button->setProperty("kitLayoutByCapsule", true);
    // The button reads its layout margins from the style again on a style change.
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(button, &changed);
}

} // namespace CapsuleLayout
