#pragma once

#include <QColor>

class QApplication;

// The application's look: a dark colour scheme with the brand violet as the accent.
namespace BrandPalette {

inline const QColor brandViolet {0x8B, 0x5C, 0xF6};
inline const QColor brandBlue {0x3B, 0x82, 0xF6};

void apply(QApplication &app);

} // namespace BrandPalette
