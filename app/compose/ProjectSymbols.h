#pragma once

#include "app/compose/InterfaceSymbols.h"

// The icons of the project screens (browser, wizard, settings, restore, automation) and of the
// ten platforms; SymbolCatalog looks names up here too.
namespace ProjectSymbols {

const QList<InterfaceSymbols::Entry> &table();

} // namespace ProjectSymbols
