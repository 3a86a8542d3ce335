#pragma once

#include "app/compose/InterfaceSymbols.h"

#include <QList>

// The icons of the screenshots tab, the store media sections and the device list (platforms,
// files, previews, creative images); SymbolCatalog looks names up here after the interface's.
namespace MediaSymbols {

const QList<InterfaceSymbols::Entry> &table();

} // namespace MediaSymbols
