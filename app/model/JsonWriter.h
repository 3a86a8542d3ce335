#pragma once

#include <QByteArray>
#include <QJsonValue>

// Writes JSON whose bytes are fixed (files other programs or later runs compare byte for byte):
// object members in sorted order of their names, and the layout chosen by the options. Qt's own
// writer keeps its own indentation and member order, which such files cannot follow.
namespace JsonWriter {

struct Options
{
    // Two-space indentation, one member or element per line, and a blank on each side of the
    // colon ("version" : 1). Compact output has no whitespace at all.
    bool pretty = false;
    // "/" written as "\/".
    bool escapeSlashes = false;
};

// UTF-8 text of the value. Integers are written as integers; other numbers in their shortest
// exact form. Members are sorted by their names in UTF-16 code unit order.
QByteArray write(const QJsonValue &value, const Options &options = {});

} // namespace JsonWriter
