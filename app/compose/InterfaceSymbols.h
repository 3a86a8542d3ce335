#pragma once

#include <QList>

// The interface's icons (buttons, fields, empty states), kept apart from the composition's own
// symbols; SymbolCatalog looks names up in both.
namespace InterfaceSymbols {

struct Entry
{
    const char *name;
    const char *svg;
};

const QList<Entry> &table();

} // namespace InterfaceSymbols
