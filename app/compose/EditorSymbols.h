#pragma once

#include <QByteArray>
#include <QList>

// The screen editor's icons (toolbar, inspector rows, lightbox), drawn on a 24 × 24 grid in black;
// SymbolCatalog looks names up here after its other tables.
namespace EditorSymbols {

struct Entry
{
    const char *name;
    QByteArray svg;
};

const QList<Entry> &table();

} // namespace EditorSymbols
