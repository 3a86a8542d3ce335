/*
 * Holds a fixed lookup list in which an icon name is paired with a complete SVG document kept as
 * text. Nothing is parsed, tinted or drawn here: a caller gets the whole list by reference, finds
 * an entry by its name and hands the text to whatever renders it. The list is built on the first
 * call and the same object is returned from then on, so callers share one read-only copy. The
 * names act as keys, and a changed spelling breaks lookups at run time without any compile error.
 */
#include "app/compose/MediaSymbols.h"

namespace MediaSymbols {

// Drawn on a 24 × 24 grid in black; painting tints them.
const QList<InterfaceSymbols::Entry> &table()
{
    // The compiler joins neighbouring raw string pieces with nothing between them, and the pieces
    // break at arbitrary places, even inside a number: the first entry's height ends one piece
    // with 1 and starts the next with 2.5, giving 12.5. A space or line break added at such a seam
    // changes the drawing or damages the markup, and a comma there would end the field early.
    // Shapes drawn as outlines need fill="none", because SVG fills a shape in black by default;
    // shapes without it are meant to be solid. Where fill-rule="evenodd" is set, an inner contour
    // cuts a hole, such as the triangle in play.rectangle.fill.
    static const QList<InterfaceSymbols::Entry> entries {
        {"appletv",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="4" width="19" height="1)"
            R"(2.5" rx="2" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round)"
            R"("/><path d="M8 20h8" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejo)"
            R"(in="round"/></svg>)"},
        {"arrow.turn.down.right",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M5 4v7a4 4 0 0 0 4 4h10M15 11l4)"
            R"( 4-4 4" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><)"
            R"(/svg>)"},
        {"arrow.up.doc.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M6 2h8.4l5.)"
            R"(1 5.1V21a1.5 1.5 0 0 1-1.5 1.5H6A1.5 1.5 0 0 1 4.5 21V3.5A1.5 1.5 0 0 1 6 2zM11 18.2h2v-6l2 2 1.4-1.)"
            R"(4L12 8.4l-4.4 4.4L9 14.2l2-2z"/></svg>)"},
        {"arrow.up.right.square",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3" y="3" width="18" height="18")"
            R"( rx="4" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><)"
            R"(path d="M9.5 14.5l6-6M10 8.5h5.5V14" fill="none" stroke="#000" stroke-width="2" stroke-linecap="roun)"
            R"(d" stroke-linejoin="round"/></svg>)"},
        {"crop",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6 2.5V18h15.5M2.5 6H18v15.5" f)"
            R"(ill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
        {"ellipsis",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="5" cy="12" r="2"/><circle cx)"
            R"(="12" cy="12" r="2"/><circle cx="19" cy="12" r="2"/></svg>)"},
        {"ipad",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="4" y="2.5" width="16" height="1)"
            R"(9" rx="2.5" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round)"
            R"("/><path d="M11 18.5h2" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-lin)"
            R"(ejoin="round"/></svg>)"},
        {"iphone",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="6" y="2" width="12" height="20")"
            R"( rx="3" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><)"
            R"(path d="M10.5 5h3" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin)"
            R"(="round"/></svg>)"},
        {"iphone.gen3",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="6" y="2" width="12" height="20")"
            R"( rx="3" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><)"
            R"(path d="M10.5 5h3" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin)"
            R"(="round"/></svg>)"},
        {"lock.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M7 10V7.5a5)"
            R"( 5 0 0 1 10 0V10h.5a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-11a2 2 0 0 1-2-2v-8a2 2 0 0 1 2-2zM9.2 10h5.6V7.5)"
            R"(a2.8 2.8 0 0 0-5.6 0z"/></svg>)"},
        {"macbook",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="4.5" y="4.5" width="15" height=)"
            R"("11" rx="1.5" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="rou)"
            R"(nd"/><path d="M2 19h20" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-lin)"
            R"(ejoin="round"/></svg>)"},
        {"magnifyingglass",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="10.5" cy="10.5" r="6.5" fill)"
            R"(="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><path d="M15.)"
            R"(5 15.5l5 5" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round)"
            R"("/></svg>)"},
        {"megaphone.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 9.5h3.5L17 4.5v15L6.5 14.5H3)"
            R"(a1 1 0 0 1-1-1v-3a1 1 0 0 1 1-1zM7 15.5l1.6 5h3L10 16.3zM19 9.5h2.5v5H19z"/></svg>)"},
        {"photo.badge.plus",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="5" width="15" height="1)"
            R"(3" rx="2.5" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round)"
            R"("/><path d="M2.5 15l4-4 3.5 3.5 2.5-2.5 5 5" fill="none" stroke="#000" stroke-width="2" stroke-linec)"
            R"(ap="round" stroke-linejoin="round"/><path d="M19.5 2v6M16.5 5h6" fill="none" stroke="#000" stroke-wi)"
            R"(dth="2" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
        {"play.rectangle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M5 3.5h14A3)"
            R"( 3 0 0 1 22 6.5v11a3 3 0 0 1-3 3H5a3 3 0 0 1-3-3v-11a3 3 0 0 1 3-3zM10 8.3v7.4l6-3.7z"/></svg>)"},
        {"rectangle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="5.5" width="19" height=)"
            R"("13" rx="2.5" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="rou)"
            R"(nd"/></svg>)"},
        {"rectangle.fill.on.rectangle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="7" y="3" width="15" height="11")"
            R"( rx="2.5"/><path d="M3.5 8H5v7.5A2.5 2.5 0 0 0 7.5 18H17v.5a2.5 2.5 0 0 1-2.5 2.5h-11A2.5 2.5 0 0 1 )"
            R"(1 18.5v-8A2.5 2.5 0 0 1 3.5 8z"/></svg>)"},
        {"rectangle.portrait",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="5.5" y="2.5" width="13" height=)"
            R"("19" rx="2.5" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="rou)"
            R"(nd"/></svg>)"},
        {"rectangle.topthird.inset.filled",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="4" width="19" height="1)"
            R"(6" rx="3" fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/)"
            R"(><rect x="5" y="6.5" width="14" height="4.5" rx="1"/></svg>)"},
        {"wand.and.rays",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 20L15 9" fill="none" stroke=)"
            R"("#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><path d="M14 4v2.5M18.5 5.5l)"
            R"(-1.8 1.8M20 10h-2.5M18.5 14.5l-1.8-1.8M9.5 5.5l1.8 1.8" fill="none" stroke="#000" stroke-width="2" s)"
            R"(troke-linecap="round" stroke-linejoin="round"/></svg>)"},
    };
    // The reference stays valid until static objects are destroyed at program exit, and
    // initialisation of the local static is thread safe, so a first call from two threads still
    // builds one list. The name and svg pointers refer to string literals, which live as long as
    // the program, so a copied entry stays usable and must not be freed. The entries stand in
    // alphabetical order and their names are distinct, but nothing checks either, so a new entry
    // needs a name that is not taken yet. Two names may carry the same drawing, as iphone and
    // iphone.gen3 do.
    return entries;
}

} // namespace MediaSymbols
