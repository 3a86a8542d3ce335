/*
 * Builds a table that pairs icon names with complete SVG documents held in memory. Each entry's
 * path data goes through one of two helpers, one for outlines and one for solid shapes, and both
 * wrap it in the same opening and closing tags. The table is put together on the first call and
 * shared by later calls. The helpers read the two tag constants while it is built, so that first
 * call must come after this file's globals are initialised, not from another file's static
 * initialiser.
 */
#include "app/compose/EditorSymbols.h"

namespace {

// No width or height is given, so the renderer picks the size and the viewBox scales the shape to
// it. Strokes reach half their width beyond the path: a circle of radius 10 around 12 with a
// stroke of 2 spans 1 to 23, just inside the 24 units.
const QByteArray head = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)";
const QByteArray tail = "</svg>";

// Outlined shapes: `d` stroked 2 wide with round ends; `extra` is further SVG inside.
QByteArray stroke(const char *d, const char *extra = "", const char *width = "2")
{
    // The sum must start with a QByteArray, as two plain character pointers cannot be added.
    // `width` applies to the path alone; elements in `extra` carry their own stroke, or come out
    // solid black without one. For ellipsis.circle the path is 2.6 wide, so its 0.01 long segments
    // become round dots of about 2.6, while the ring stays at 2. Arguments go in unescaped, so `d`
    // must hold no double quote.
    return head + R"(<path d=")" + d + R"(" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width=")"
        + width + R"("/>)" + extra + tail;
}

// Filled shapes (even-odd holes).
QByteArray fill(const char *d, const char *extra = "")
{
    // With even-odd, a point inside two outlines is a hole whichever way they are drawn. In
    // circle.lefthalf.filled, (16,12) lies in both the disc and the inner half disc and stays
    // empty, while (8,12) lies in the disc alone and is filled.
    return head + R"(<path fill-rule="evenodd" d=")" + d + R"("/>)" + extra + tail;
}

} // namespace

namespace EditorSymbols {

const QList<Entry> &table()
{
    // Initialised once even when several threads make the first call together. A stroke width can
    // only follow `extra`, hence the empty string in chevron.left.
    static const QList<Entry> entries {
        {"arrow.uturn.backward", stroke("M9 5L4 10l5 5M4 10h10a6 6 0 0 1 0 12h-3")},
        {"arrow.uturn.forward", stroke("M15 5l5 5-5 5M20 10H10a6 6 0 0 0 0 12h3")},
        {"arrow.uturn.backward.circle",
            stroke("M10 8L7 11l3 3M7 11h6.5a3 3 0 0 1 0 6H12", R"(<circle cx="12" cy="12" r="10" fill="none" stroke="#000" stroke-width="2"/>)")},
        {"arrow.left", stroke("M20 12H4M10 6l-6 6 6 6")},
        {"arrow.up", stroke("M12 20V4M6 10l6-6 6 6")},
        {"arrow.down", stroke("M12 4v16M6 14l6 6 6-6")},
        {"arrow.left.and.right", stroke("M3 12h18M7 8l-4 4 4 4M17 8l4 4-4 4")},
        {"arrow.up.and.down", stroke("M12 3v18M8 7l4-4 4 4M8 17l4 4 4-4")},
        {"arrow.counterclockwise", stroke("M4 4v5h5M5 9a8 8 0 1 1-1 6")},
        {"arrow.up.left.and.arrow.down.right", stroke("M4 10V4h6M4 4l6.5 6.5M20 14v6h-6M20 20l-6.5-6.5")},
        {"arrow.triangle.2.circlepath", stroke("M4 11a8 8 0 0 1 14-5l2 2M20 4v4h-4M20 13a8 8 0 0 1-14 5l-2-2M4 20v-4h4")},
        {"square.stack.3d.down.right",
            stroke("M3 3h11v11H3zM17 7h2v12H7v-2M21 11v10H11")},
        {"doc.on.doc", stroke("M8 7V4.5A1.5 1.5 0 0 1 9.5 3h9A1.5 1.5 0 0 1 20 4.5v11a1.5 1.5 0 0 1-1.5 1.5H16M4 8.5A1.5 1.5 0 0 1 5.5 7h9A1.5 1.5 0 0 1 16 8.5v11a1.5 1.5 0 0 1-1.5 1.5h-9A1.5 1.5 0 0 1 4 19.5z")},
        {"chevron.left", stroke("M15 5l-7 7 7 7", "", "2.8")},
        {"textformat.size.larger", stroke("M2 19L8 5l6 14M4.5 14h7M15 19l4-9 4 9M16.3 16h5.4")},
        {"textformat", stroke("M3 19L9 5l6 14M5.5 14h7M16 11h5M18.5 11v8")},
        {"text.aligncenter", stroke("M4 6h16M7 10h10M4 14h16M7 18h10")},
        {"text.alignright", stroke("M4 6h16M10 10h10M4 14h16M10 18h10")},
        {"square.fill", fill("M6 3h12a3 3 0 0 1 3 3v12a3 3 0 0 1-3 3H6a3 3 0 0 1-3-3V6a3 3 0 0 1 3-3z")},
        {"square.dashed", stroke("M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4M11 4h2M11 20h2M4 11v2M20 11v2")},
        {"number", stroke("M9 3L7 21M17 3l-2 18M4 8h17M3 16h17")},
        {"square.on.square.dashed", stroke("M9 3h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H9a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2zM3 9v2M3 14v2M3 19a2 2 0 0 0 2 2M8 21h2M13 21h2")},
        {"sun.min", stroke("M12 2.5v1M12 20.5v1M2.5 12h1M20.5 12h1M5.3 5.3l.7.7M18 18l.7.7M5.3 18.7l.7-.7M18 6l.7-.7", R"(<circle cx="12" cy="12" r="4" fill="none" stroke="#000" stroke-width="2"/>)")},
        {"sun.max", stroke("M12 1.5v3M12 19.5v3M1.5 12h3M19.5 12h3M4.6 4.6l2.1 2.1M17.3 17.3l2.1 2.1M4.6 19.4l2.1-2.1M17.3 6.7l2.1-2.1", R"(<circle cx="12" cy="12" r="4.5"/>)")},
        {"drop", stroke("M12 2.5C9 7 6 10.5 6 14.5a6 6 0 0 0 12 0C18 10.5 15 7 12 2.5z")},
        {"drop.fill", fill("M12 2.5C9 7 6 10.5 6 14.5a6 6 0 0 0 12 0C18 10.5 15 7 12 2.5z")},
        {"circle.lefthalf.filled", fill("M12 2a10 10 0 1 1 0 20a10 10 0 0 1 0-20zM12 4v16a8 8 0 0 0 0-16z")},
        {"minus.magnifyingglass", stroke("M15.5 15.5L21 21M7 10.5h7", R"(<circle cx="10.5" cy="10.5" r="7" fill="none" stroke="#000" stroke-width="2"/>)")},
        {"plus.magnifyingglass", stroke("M15.5 15.5L21 21M7 10.5h7M10.5 7v7", R"(<circle cx="10.5" cy="10.5" r="7" fill="none" stroke="#000" stroke-width="2"/>)")},
        {"wand.and.stars.inverse", fill("M3.3 18.9L15.5 6.7l1.8 1.8L5.1 20.7zM17 2l.8 2.2L20 5l-2.2.8L17 8l-.8-2.2L14 5l2.2-.8zM20.5 10l.5 1.5 1.5.5-1.5.5-.5 1.5-.5-1.5L18.5 12l1.5-.5zM9 2.5l.5 1.5 1.5.5-1.5.5L9 6.5 8.5 5 7 4.5 8.5 4z")},
        {"eyedropper.halffull", stroke("M14 6l4 4M16.5 3.5a2.1 2.1 0 0 1 3 3L8 18l-4 2 2-4z", R"(<path d="M5 17l5-5 2 2-5 5z"/>)")},
        {"checklist", stroke("M10 6h10M10 12h10M10 18h10M3.5 6l1.2 1.2L7 5M3.5 12l1.2 1.2L7 11M3.5 18l1.2 1.2L7 17")},
        {"arrow.triangle.merge", stroke("M6 3.5V9l6 6v6M18 3.5V9l-6 6M3.5 6L6 3.5 8.5 6M15.5 6L18 3.5 20.5 6")},
        {"icloud.and.arrow.up", stroke("M7.5 18H6.5a4.5 4.5 0 0 1-.7-8.9A6.5 6.5 0 0 1 18 8.2a4.9 4.9 0 0 1-.5 9.8h-1M12 21v-8.5M9 15.5l3-3 3 3")},
        {"ellipsis.circle", stroke("M8 12h.01M12 12h.01M16 12h.01", R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="#000" stroke-width="2"/>)", "2.6")},
        {"arrow.triangle.2.circlepath.circle.fill",
            fill("M12 2a10 10 0 1 1 0 20a10 10 0 0 1 0-20zM6.2 10.6A6 6 0 0 1 16.4 8l1.6-1.3.6 5.1-5-.9 1.6-1.3a4.2 4.2 0 0 0-7.1 1.6z"
                 "M17.8 13.4A6 6 0 0 1 7.6 16l-1.6 1.3-.6-5.1 5 .9-1.6 1.3a4.2 4.2 0 0 0 7.1-1.6z")},
    };
    return entries;
}

} // namespace EditorSymbols
