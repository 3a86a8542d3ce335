/*
 * Builds a fixed list of named icons as SVG text, assembled at compile time from three macros that
 * hold the repeated markup. An entry opens the document, adds its shapes and closes it, with the
 * outline attributes inserted into the shapes that are stroked. The list is created on the first
 * call and shared by reference afterwards.
 */
#include "app/compose/ProjectSymbols.h"

// Drawn on a 24 × 24 grid in black; painting tints them, so the marks inside filled shapes are holes.
#define SVG_OPEN R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
// These macros expand to string literals, so they work only next to other literals, which the
// compiler joins into one string.
#define SVG_CLOSE "</svg>"
// The leading space separates these attributes from the one before. The element is left open, so
// an entry must add its own closing slash and bracket: chevron.left becomes a path from (15, 5)
// through (8, 12) to (15, 19), then these attributes, then the close.
#define LINE R"( fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2")"

namespace ProjectSymbols {

const QList<InterfaceSymbols::Entry> &table()
{
    // Shapes without LINE fall back to SVG's solid black fill, as in bolt.fill and the dot of
    // questionmark.circle. In tag.fill the even-odd rule turns the inner circle, of radius 1.8
    // around (8, 8), into a hole that survives tinting. A shape that takes LINE must not set fill
    // or stroke itself, since a repeated attribute makes the XML invalid; app.dashed adds only a
    // dash pattern.
    static const QList<InterfaceSymbols::Entry> entries {
        {"chevron.left", SVG_OPEN R"(<path d="M15 5l-7 7 7 7")" LINE "/>" SVG_CLOSE},
        {"app.dashed", SVG_OPEN R"(<rect x="3.5" y="3.5" width="17" height="17" rx="5" stroke-dasharray="3 2.6")" LINE
                                "/>" SVG_CLOSE},
        {"gearshape",
            SVG_OPEN R"(<circle cx="12" cy="12" r="3.2")" LINE R"(/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1")" LINE
                     R"(/><circle cx="12" cy="12" r="6.5")" LINE "/>" SVG_CLOSE},
        {"icloud.and.arrow.down",
            SVG_OPEN R"(<path d="M7 18H6a4 4 0 0 1-.6-8A6 6 0 0 1 17 8.5a4.8 4.8 0 0 1 1 9.5h-1M12 11v9M9 17l3 3 3-3")" LINE
                "/>" SVG_CLOSE},
        {"arrow.down.doc",
            SVG_OPEN R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8zM14 3v5h5M12 10.5v7M9 14.5l3 3 3-3")" LINE
                "/>" SVG_CLOSE},
        {"link", SVG_OPEN R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1.2 1.2M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1.2-1.2")" LINE
                          "/>" SVG_CLOSE},
        {"checkmark.shield", SVG_OPEN R"(<path d="M12 2.5l8 3v6c0 5-3.4 8.7-8 10-4.6-1.3-8-5-8-10v-6z")" LINE
                                      R"(/><path d="M8.5 12l2.5 2.5 4.5-5")" LINE "/>" SVG_CLOSE},
        {"questionmark.circle", SVG_OPEN R"(<circle cx="12" cy="12" r="9.5")" LINE
                                         R"(/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7v.5")" LINE
                                         R"(/><circle cx="12" cy="17.3" r="1.1"/>)" SVG_CLOSE},
        // A solid bolt with a solid badge: drawn in outline at a caption's size the pair read as "4%".
        {"bolt.badge.automatic", SVG_OPEN R"(<path d="M10.5 1.5L3.5 13h6l-1 9.5 7.5-12h-6z"/>)"
                                          R"(<circle cx="19.5" cy="18.5" r="3.5"/>)" SVG_CLOSE},
        {"number.square", SVG_OPEN R"(<rect x="3" y="3" width="18" height="18" rx="4")" LINE
                                   R"(/><path d="M10 7.5l-1 9M15 7.5l-1 9M7.5 10h10M6.5 14h10")" LINE "/>" SVG_CLOSE},
        {"paperplane", SVG_OPEN R"(<path d="M21.5 2.5L2.5 10.5l7.5 3.5 3.5 7.5zM10 14l11.5-11.5")" LINE "/>" SVG_CLOSE},
        {"list.number", SVG_OPEN R"(<path d="M10 6h11M10 12h11M10 18h11M4 4.5l1.5-1V8M3.5 10.5a1.5 1.5 0 1 1 2.5 1.2L3.5 14H6.5M3.5 16.5H6l-1.5 2a1.4 1.4 0 1 1-1 2.3")" LINE
                                 "/>" SVG_CLOSE},
        {"arrow.triangle.branch", SVG_OPEN R"(<path d="M6 3v18M6 14c0-4 12-2 12-9M18 5h-3M18 5v3")" LINE
                                           R"(/><circle cx="6" cy="19.5" r="1.5"/>)" SVG_CLOSE},
        {"tag.fill", SVG_OPEN R"(<path d="M3 4a1 1 0 0 1 1-1h7.6a2 2 0 0 1 1.4.6l8.4 8.4a2 2 0 0 1 0 2.8l-6.6 6.6a2 2 0 0 1-2.8 0L3.6 13A2 2 0 0 1 3 11.6zM8 6.2a1.8 1.8 0 1 0 0 3.6 1.8 1.8 0 1 0 0-3.6z" fill-rule="evenodd"/>)" SVG_CLOSE},
        {"bolt.fill", SVG_OPEN R"(<path d="M13 1.5L3.5 13.5H11l-1.5 9 10-12.5H12z"/>)" SVG_CLOSE},
        {"doc.text", SVG_OPEN R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8zM14 3v5h5M9 13h6M9 17h6")" LINE
                              "/>" SVG_CLOSE},
    };
    // Entries point at literals that last for the whole program, so copies of them remain valid.
    return entries;
}

} // namespace ProjectSymbols
