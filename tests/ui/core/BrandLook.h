#pragma once

#include "app/ui/kit/BrandPalette.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace uitest {

// The program's own look for the life of a test: the kit's style, palette and font on the
// application, as the program runs; the previous ones come back afterwards. Layout that the
// kit's style decides (a button laid out by its capsule) needs it.
class BrandLook
{
public:
    BrandLook()
        : m_palette(QApplication::palette())
        , m_font(QApplication::font())
        , m_styleName(QApplication::style()->name())
    {
        BrandPalette::apply(*qApp);
    }
    ~BrandLook()
    {
        QApplication::setStyle(QStyleFactory::create(m_styleName));
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    BrandLook(const BrandLook &) = delete;
    BrandLook &operator=(const BrandLook &) = delete;

private:
    QPalette m_palette;
    QFont m_font;
    QString m_styleName;
};

// Runs the event loop until the layouts have settled: the kit widens a container that would cut a
// button's glow once the button is placed, and each such change takes another layout pass.
inline void settleLayouts()
{
    for (int round = 0; round < 12; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace uitest
