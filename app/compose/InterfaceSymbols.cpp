/*
 * Supplies the interface's icons as SVG text built into the program, so drawing one needs no file
 * at run time. All of the content sits in one list that table() creates on its first call and
 * hands out by reference. An entry pairs a dotted symbol name with a complete SVG document, which
 * can be parsed on its own. Shapes are black or unfilled, so the shape alone carries the meaning
 * and a tint can replace the colour. Adding an icon means adding an entry to the list.
 */
#include "app/compose/InterfaceSymbols.h"

namespace InterfaceSymbols {

// Our own icons for the interface, drawn on a 24 × 24 grid in black; painting tints them.
const QList<Entry> &table()
{
    // Adjacent raw strings are joined with nothing between them, and the cuts fall anywhere, even
    // inside a word or a number: "12." followed by "00" reads 12.00. When editing, keep spaces at
    // the ends of pieces, and never let the text contain a closing parenthesis directly followed
    // by a quote, which ends a raw string. Strokes reach half their width beyond the path: a
    // circle of radius 9.5 with stroke 2 ends 10.5 from the centre, at 1.5 and 22.5 on the grid.
    // Filled icons with cut-out marks need fill-rule="evenodd", or the mark may fill in.
    static const QList<Entry> entries {
        {"visionpro",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 10c0-2.2 2-3.5 9-3.5s9 1.3 9)"
            R"( 3.5v2.5c0 2.5-2 4-4.5 4-2 0-3-2-4.5-2s-2.5 2-4.5 2C5 16.5 3 15 3 12.5z" fill="none" stroke="#000" s)"
            R"(troke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"xmark.octagon.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M8 2h8l6 6v)"
            R"(8l-6 6H8l-6-6V8zM8.5 7.1 7.1 8.5l3.5 3.5-3.5 3.5 1.4 1.4 3.5-3.5 3.5 3.5 1.4-1.4-3.5-3.5 3.5-3.5-1.4)"
            R"(-1.4-3.5 3.5z"/></svg>)"},
        {"checkmark",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 12.5l5 5L20 6.5" fill="none")"
            R"( stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.6"/></svg>)"},
        {"checkmark.seal.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" stroke="#000" )"
            R"(stroke-width="1.2" stroke-linejoin="round" d="M12.00 0.80 L14.43 2.92 L17.60 2.30 L18.65 5.35 L21.70)"
            R"( 6.40 L21.08 9.57 L23.20 12.00 L21.08 14.43 L21.70 17.60 L18.65 18.65 L17.60 21.70 L14.43 21.08 L12.)"
            R"(00 23.20 L9.57 21.08 L6.40 21.70 L5.35 18.65 L2.30 17.60 L2.92 14.43 L0.80 12.00 L2.92 9.57 L2.30 6.)"
            R"(40 L5.35 5.35 L6.40 2.30 L9.57 2.92zM6.8 12.3L8.7 10.4L10.7 12.4L15.3 7.8L17.2 9.7L10.7 16.2z"/></sv)"
            R"(g>)"},
        {"doc.on.clipboard",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="5" y="4" width="14" height="18")"
            R"( rx="2.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/)"
            R"(><rect x="8.5" y="2" width="7" height="4.2" rx="1.5"/><path d="M8.5 11.5h7M8.5 15.5h5" fill="none" s)"
            R"(troke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1.8"/></svg>)"},
        {"eye",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M1.8 12C4.3 7.2 7.9 4.8 12 4.8S)"
            R"(19.7 7.2 22.2 12C19.7 16.8 16.1 19.2 12 19.2S4.3 16.8 1.8 12z" fill="none" stroke="#000" stroke-line)"
            R"(cap="round" stroke-linejoin="round" stroke-width="2"/><circle cx="12" cy="12" r="3.5"/></svg>)"},
        {"eye.slash",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M1.8 12C4.3 7.2 7.9 4.8 12 4.8S)"
            R"(19.7 7.2 22.2 12C19.7 16.8 16.1 19.2 12 19.2S4.3 16.8 1.8 12z" fill="none" stroke="#000" stroke-line)"
            R"(cap="round" stroke-linejoin="round" stroke-width="2"/><circle cx="12" cy="12" r="3.5"/><path d="M4 2)"
            R"(.5l16 19" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.2)"
            R"("/></svg>)"},
        {"chevron.down",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M5 8.5l7 7 7-7" fill="none" str)"
            R"(oke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.8"/></svg>)"},
        {"chevron.up.chevron.down",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M7 9.5l5-5 5 5M7 14.5l5 5 5-5" )"
            R"(fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.8"/></svg>)"},
        {"plus",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 4v16M4 12h16" fill="none" s)"
            R"(troke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.6"/></svg>)"},
        {"xmark",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6 6l12 12M18 6L6 18" fill="non)"
            R"(e" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.6"/></svg>)"},
        {"trash",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 6.5h16M9.5 6.5V4.5a1 1 0 0 1)"
            R"( 1-1h3a1 1 0 0 1 1 1v2M6.5 6.5l1 13a2 2 0 0 0 2 1.8h5a2 2 0 0 0 2-1.8l1-13M10 10.5v7M14 10.5v7" fill)"
            R"(="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"square.and.pencil",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M11 4H6a2 2 0 0 0-2 2v12a2 2 0 )"
            R"(0 0 2 2h12a2 2 0 0 0 2-2v-5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round)"
            R"(" stroke-width="2"/><path d="M18.5 3.5a2.1 2.1 0 0 1 3 3L13 15l-4 1 1-4z" fill="none" stroke="#000" )"
            R"(stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"person.2",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="9" cy="8" r="3.5" fill="none)"
            R"(" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M2.5 20c0-)"
            R"(3.6 2.9-6 6.5-6s6.5 2.4 6.5 6" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="rou)"
            R"(nd" stroke-width="2"/><circle cx="17" cy="9" r="2.8" fill="none" stroke="#000" stroke-linecap="round)"
            R"(" stroke-linejoin="round" stroke-width="1.8"/><path d="M17.8 14.2c2.3.4 3.8 2.3 3.8 4.8" fill="none")"
            R"( stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1.8"/></svg>)"},
        {"person.2.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="9" cy="8" r="3.8"/><path d="M)"
            R"(2 20.5c0-4 3.1-6.8 7-6.8s7 2.8 7 6.8z"/><circle cx="17.2" cy="8.8" r="3"/><path d="M17.6 13.8c2.6.3 4)"
            R"(.4 2.6 4.4 5.6v1.1h-4.2c-.1-2.6-1-4.9-2.7-6.4z"/></svg>)"},
        {"tray.and.arrow.up.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M2.5 13.5h5.2l1.3 2.5h6l1.3-2.5h)"
            R"(5.2V19a2.5 2.5 0 0 1-2.5 2.5H5A2.5 2.5 0 0 1 2.5 19z"/><path d="M12 12.5V3M8 7l4-4 4 4" fill="none" st)"
            R"(roke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.2"/></svg>)"},
        {"square.stack.3d.up.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 2.5l9 4.5-9 4.5-9-4.5z"/><pa)"
            R"(th d="M3 11.5l9 4.5 9-4.5M3 16l9 4.5 9-4.5" fill="none" stroke="#000" stroke-linecap="round" stroke-l)"
            R"(inejoin="round" stroke-width="2"/></svg>)"},
        {"person.badge.plus",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="9.5" cy="8" r="3.8" fill="no)"
            R"(ne" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M2.5 20c0)"
            R"(-3.9 3.1-6.5 7-6.5s7 2.6 7 6.5M19 8v6M16 11h6" fill="none" stroke="#000" stroke-linecap="round" str)"
            R"(oke-linejoin="round" stroke-width="2"/></svg>)"},
        {"person.crop.circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10" fill="non)"
            R"(e" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><circle cx="12" cy)"
            R"(="9.5" r="3.5"/><path d="M5.5 18.5c1.5-2.5 3.8-3.8 6.5-3.8s5 1.3 6.5 3.8" fill="none" stroke="#000" )"
            R"(stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"exclamationmark.triangle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 3.2L21.8 20.3H2.2z" fill="n)"
            R"(one" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M12 9.5)"
            R"(v5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.2"/><ci)"
            R"(rcle cx="12" cy="17.3" r="1.2"/></svg>)"},
        {"arrow.down.app.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M6 2h12a4 4)"
            R"( 0 0 1 4 4v12a4 4 0 0 1-4 4H6a4 4 0 0 1-4-4V6a4 4 0 0 1 4-4zM11 5.5h2v7.7l2.6-2.6 1.4 1.4-5 5-5-5 1.)"
            R"(4-1.4 2.6 2.6z"/></svg>)"},
        {"square.grid.2x2.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3" y="3" width="8" height="8" r)"
            R"(x="2"/><rect x="13" y="3" width="8" height="8" rx="2"/><rect x="3" y="13" width="8" height="8" rx="2)"
            R"("/><rect x="13" y="13" width="8" height="8" rx="2"/></svg>)"},
        {"key.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M7.5 6.5a5.)"
            R"(5 5.5 0 1 1 0 11a5.5 5.5 0 1 1 0-11zM5.7 10.2a1.8 1.8 0 1 0 0 3.6a1.8 1.8 0 1 0 0-3.6z"/><path d="M1)"
            R"(2 10.7h9.5v2.6h-1.6v3h-2.6v-3H12z"/></svg>)"},
        {"wand.and.stars",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3.5 20.5l11-11" fill="none" st)"
            R"(roke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.6"/><path d="M17 2l1 2.5 )"
            R"(2.5 1-2.5 1-1 2.5-1-2.5-2.5-1 2.5-1z"/><path d="M20.5 11l.7 1.5 1.5.7-1.5.7-.7 1.5-.7-1.5-1.5-.7 1.5)"
            R"(-.7z"/><path d="M9 2.5l.7 1.5 1.5.7-1.5.7L9 6.9l-.7-1.5-1.5-.7 1.5-.7z"/></svg>)"},
        {"photo.on.rectangle.angled",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M5.5 4.8l11-2.3a1.5 1.5 0 0 1 1)"
            R"(.8 1.2l.5 2.3" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width)"
            R"(="1.8"/><rect x="3" y="7.5" width="16.5" height="13" rx="2" fill="none" stroke="#000" stroke-linecap)"
            R"(="round" stroke-linejoin="round" stroke-width="2"/><path d="M4.2 18.5l4.5-4.5 3 3 2-2 4.5 4.5" fill=)"
            R"("none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1.8"/><circle cx=")"
            R"(14.8" cy="11.5" r="1.6"/></svg>)"},
        {"sparkles",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M11 3c.9 4.6 3.4 7.1 8 8-4.6.9-)"
            R"(7.1 3.4-8 8-.9-4.6-3.4-7.1-8-8 4.6-.9 7.1-3.4 8-8z"/><circle cx="19.5" cy="19" r="2"/><circle cx="19)"
            R"(" cy="4.5" r="1.4"/></svg>)"},
        {"mic.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="8.5" y="2" width="7" height="12)"
            R"(.5" rx="3.5"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M8.5 21.5h7" fill="none" stroke="#000" s)"
            R"(troke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"mic.slash",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="8.5" y="2" width="7" height="12)"
            R"(.5" rx="3.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width=")"
            R"(2"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M8.5 21.5h7M3.5 3l17 18" fill="none" stroke="#000")"
            R"( stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"stop.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="5" y="5" width="14" height="14")"
            R"( rx="2.5"/></svg>)"},
        {"apple.logo",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="2.5" width="19" height=)"
            R"("19" rx="5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1)"
            R"(.8"/><path d="M7.5 17.5L12 6.5l4.5 11M9.1 13.6h5.8" fill="none" stroke="#000" stroke-linecap="round")"
            R"( stroke-linejoin="round" stroke-width="2.1"/></svg>)"},
        {"smartphone",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="6" y="2" width="12" height="20")"
            R"( rx="2.8" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/)"
            R"(><path d="M10.5 18.5h3" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" str)"
            R"(oke-width="2"/></svg>)"},
        {"square.on.square",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="8" y="8" width="13" height="13")"
            R"( rx="2.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/)"
            R"(><path d="M16 5.5V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v9a2 2 0 0 0 2 2h.5" fill="none" stroke="#000" stro)"
            R"(ke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"chevron.right",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M9 5l7 7-7 7" fill="none" strok)"
            R"(e="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.8"/></svg>)"},
        {"square.and.arrow.down",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 9.5H6.5a2 2 0 0 0-2 2V19a2 2)"
            R"( 0 0 0 2 2h11a2 2 0 0 0 2-2v-7.5a2 2 0 0 0-2-2H16M12 2.5v12M8.5 11l3.5 3.5 3.5-3.5" fill="none" stro)"
            R"(ke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"app.badge",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3" y="5" width="16" height="16")"
            R"( rx="4" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><)"
            R"(circle cx="19" cy="5" r="3.5"/></svg>)"},
        {"info.circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9.5" fill="no)"
            R"(ne" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M12 11v6)"
            R"(" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.2"/><circ)"
            R"(le cx="12" cy="7.5" r="1.4"/></svg>)"},
        {"exclamationmark.triangle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M10.3 3.2a2)"
            R"( 2 0 0 1 3.4 0l8.6 15.2a2 2 0 0 1-1.7 3H3.4a2 2 0 0 1-1.7-3zM11 8.5h2v6.5h-2zM12 16.3a1.3 1.3 0 1 1 )"
            R"(0 2.6 1.3 1.3 0 0 1 0-2.6z"/></svg>)"},
        {"checkmark.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 2a10 10)"
            R"( 0 1 1 0 20 10 10 0 0 1 0-20zM6.6 12.3l1.6-1.6 2.6 2.6 5-5 1.6 1.6-6.6 6.6z"/></svg>)"},
        {"arrow.up.forward.square",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3" y="3" width="18" height="18")"
            R"( rx="4" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><)"
            R"(path d="M9 15l6.5-6.5M10 8.5h5.5V14" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoi)"
            R"(n="round" stroke-width="2"/></svg>)"},
        // Links out of the application and notes under a card.
        {"arrow.up.right.square",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3" y="3" width="18" height="18")"
            R"( rx="4" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><)"
            R"(path d="M9 15l6-6M10 9h5v5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round")"
            R"( stroke-width="2"/></svg>)"},
        // The publish sheet and the listing editor.
        // The listing editor and the publish sheet.
        {"arrow.triangle.branch",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6 21V13c0-3 2-5 5-5h7M15 5l3 3)"
            R"(-3 3M6 13c0-3-1-5-3-6" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stro)"
            R"(ke-width="2"/></svg>)"},
        {"link",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M10 14a4 4 0 0 0 5.7 0l3.5-3.5a)"
            R"(4 4 0 0 0-5.7-5.7L12 6.3M14 10a4 4 0 0 0-5.7 0l-3.5 3.5a4 4 0 0 0 5.7 5.7l1.5-1.5" fill="none" strok)"
            R"(e="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"text.alignleft",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 6h16M4 10h11M4 14h16M4 18h9")"
            R"( fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        // The listing editor and the publish sheet.
        {"tag",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 12.5V4a1 1 0 0 1 1-1h8.5L21 )"
            R"(11.5 12.5 20z" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width)"
            R"(="2"/><circle cx="7.5" cy="7.5" r="1.6"/></svg>)"},
        {"shippingbox",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 7.5 12 3l9 4.5v9L12 21l-9-4.)"
            R"(5zM3 7.5 12 12l9-4.5M12 12v9M7.5 5.2l9 4.6" fill="none" stroke="#000" stroke-linecap="round" stroke-)"
            R"(linejoin="round" stroke-width="1.8"/></svg>)"},
        {"play.rectangle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="4.5" width="19" height=)"
            R"("15" rx="3" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2)"
            R"("/><path d="M10 9v6l5-3z"/></svg>)"},
        {"paintpalette",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 3a9 9 0 0 0 0 18c1.5 0 2-1 )"
            R"(1.5-2s0-2.5 1.5-2.5H18a3 3 0 0 0 3-3C21 7 17 3 12 3z" fill="none" stroke="#000" stroke-linecap="roun)"
            R"(d" stroke-linejoin="round" stroke-width="2"/><circle cx="7.5" cy="11" r="1.4"/><circle cx="10.5" cy=)"
            R"("7" r="1.4"/><circle cx="15.5" cy="7.5" r="1.4"/></svg>)"},
        {"text.append",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 5h16M4 9.5h16M4 14h8M17 13v7)"
            R"(M13.5 16.5h7" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width=)"
            R"("2"/></svg>)"},
        {"key",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="8" cy="12" r="4.5" fill="non)"
            R"(e" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M12.5 12H)"
            R"(21M18 12v3.5M15.5 12v2.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" s)"
            R"(troke-width="2"/></svg>)"},
        {"megaphone",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 10v4h3l8 4V6L6 10zM17 9a4 4 )"
            R"(0 0 1 0 6M6 14l1.5 5h2.5l-1-4.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="r)"
            R"(ound" stroke-width="2"/></svg>)"},
        {"plus.rectangle.on.folder",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 )"
            R"(0 0 1 2 2v9a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2zM12 10.5v6M9 13.5h6" fill="none" stroke="#000" stroke-line)"
            R"(cap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"lightbulb",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M9 18h6M10 21h4M12 3a6 6 0 0 0-)"
            R"(3.5 10.9c.6.5 1 1.2 1 2.1h5c0-.9.4-1.6 1-2.1A6 6 0 0 0 12 3z" fill="none" stroke="#000" stroke-linec)"
            R"(ap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"checkmark.seal",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 1.8l2.3 2 3-.5 1 2.9 2.9 1-)"
            R"(.5 3 2 2.3-2 2.3.5 3-2.9 1-1 2.9-3-.5-2.3 2-2.3-2-3 .5-1-2.9-2.9-1 .5-3-2-2.3 2-2.3-.5-3 2.9-1 1-2.9)"
            R"( 3 .5z" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1.8"/)"
            R"(><path d="M8 12.3l3 3 5.2-5.8" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="rou)"
            R"(nd" stroke-width="2"/></svg>)"},
        {"text.badge.checkmark",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 6h12M3 10.5h12M3 15h7" fill=)"
            R"("none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M13 1)"
            R"(7l2.5 2.5L21 14" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-wid)"
            R"(th="2"/></svg>)"},
        {"largecircle.fill.circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9.5" fill="no)"
            R"(ne" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><circle cx="12" c)"
            R"(y="12" r="5"/></svg>)"},
        {"rectangle.on.rectangle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="7" y="3" width="14" height="11")"
            R"( rx="2" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><)"
            R"(path d="M17 17v1.5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V11a2 2 0 0 1 2-2h1" fill="none" stroke="#000" strok)"
            R"(e-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"arrow.down.circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9.5" fill="no)"
            R"(ne" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M12 7v9.)"
            R"(5M8 12.5l4 4 4-4" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-wi)"
            R"(dth="2"/></svg>)"},
        {"checkmark.square.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M6 3h12a3 3)"
            R"( 0 0 1 3 3v12a3 3 0 0 1-3 3H6a3 3 0 0 1-3-3V6a3 3 0 0 1 3-3zM16.8 8.2l-6.3 6.3-3.3-3.3-1.4 1.4 4.7 4)"
            R"(.7 7.7-7.7z"/></svg>)"},
        {"square",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3.5" y="3.5" width="17" height=)"
            R"("17" rx="3" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2)"
            R"("/></svg>)"},
        {"arrow.right.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 2a10 10)"
            R"( 0 1 0 0 20 10 10 0 0 0 0-20zM12.8 7.2l4.8 4.8-4.8 4.8-1.4-1.4 2.4-2.4H7v-2h6.8l-2.4-2.4z"/></svg>)"},
        {"checkmark.circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9.5" fill="no)"
            R"(ne" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M7.5 12.)"
            R"(5l3 3 6-6.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width=")"
            R"(2"/></svg>)"},        {"hand.raised",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 12V5.5a1.5 1.5 0 0 1 3 0V11M)"
            R"(11 11V4a1.5 1.5 0 0 1 3 0v7M14 11V5.5a1.5 1.5 0 0 1 3 0V14c0 4-2.5 7-6.5 7-3 0-4.5-2-6-5l-1.3-2.6a1.)"
            R"(4 1.4 0 0 1 2.4-1.4L8 14" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" s)"
            R"(troke-width="1.8"/></svg>)"},
        {"arrow.clockwise",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3")"
            R"( fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.2"/><path )"
            R"(d="M20.5 3v6.5H14z"/></svg>)"},
        {"folder",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 6.5A2.5 2.5 0 0 1 5.5 4H9l2 )"
            R"(2.5h7.5A2.5 2.5 0 0 1 21 9v8.5a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17.5z" fill="none" stroke=")"
            R"(#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"paperplane.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M21.5 2.5L2.5 10.3l7.3 3.2L21.5)"
            R"( 2.5 9.8 13.5v7.3l3.6-4.7 4.6 2.4z"/></svg>)"},
        {"globe",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9.5" fill="no)"
            R"(ne" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1.8"/><ellipse cx="12)"
            R"(" cy="12" rx="4" ry="9.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" s)"
            R"(troke-width="1.8"/><path d="M2.5 12h19M4 7.2h16M4 16.8h16" fill="none" stroke="#000" stroke-linecap=)"
            R"("round" stroke-linejoin="round" stroke-width="1.6"/></svg>)"},
        // The Quick Design card: its actions and the device rows.
        {"square.and.arrow.down.on.square",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 8.5H6.5A2.5 2.5 0 0 0 4 11v8)"
            R"(.5A2.5 2.5 0 0 0 6.5 22h11a2.5 2.5 0 0 0 2.5-2.5V11a2.5 2.5 0 0 0-2.5-2.5H16M12 2v13M8 11l4 4 4-4" f)"
            R"(ill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"xmark.circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9.5" fill="no)"
            R"(ne" stroke="#000" stroke-width="2"/><path d="M8.5 8.5l7 7M15.5 8.5l-7 7" fill="none" stroke="#000" s)"
            R"(troke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"plus.rectangle.on.rectangle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6 4.5h11.5A2.5 2.5 0 0 1 20 7v)"
            R"(9M4 8h12a2 2 0 0 1 2 2v9.5a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V10a2 2 0 0 1 2-2zM10 11.5v6M7 14.5h6" fill=)"
            R"("none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"arrow.counterclockwise",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4)"
            R"(.5 9" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><pa)"
            R"(th d="M4.5 4v5h5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-wi)"
            R"(dth="2"/></svg>)"},
        {"arrow.triangle.2.circlepath",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 11a8 8 0 0 1 14-4.5M20 13a8 )"
            R"(8 0 0 1-14 4.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-widt)"
            R"(h="2"/><path d="M18.5 2.5v4.2h-4.2M5.5 21.5v-4.2h4.2" fill="none" stroke="#000" stroke-linecap="roun)"
            R"(d" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"text.cursor",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 3h2.5a1.5 1.5 0 0 1 1.5 1.5V)"
            R"(19.5A1.5 1.5 0 0 1 10.5 21H8M16 3h-2.5A1.5 1.5 0 0 0 12 4.5M16 21h-2.5a1.5 1.5 0 0 1-1.5-1.5M9.5 12h)"
            R"(5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"arrow.uturn.backward",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M9 14.5L4 9.5l5-5M4 9.5h10a6 6 )"
            R"(0 0 1 0 12h-3" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width)"
            R"(="2"/></svg>)"},
        {"questionmark.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 1.5a10.)"
            R"(5 10.5 0 1 0 0 21a10.5 10.5 0 1 0 0-21zM12 15.6a1.4 1.4 0 1 0 0 2.8a1.4 1.4 0 1 0 0-2.8zM8.4 9.4a3.6)"
            R"( 3.6 0 1 1 5.3 3.2c-.7.4-.9.7-.9 1.4v.3h-1.8V14c0-1.4.6-2.1 1.6-2.7a1.8 1.8 0 1 0-2.4-1.9z"/></svg>)"},
        {"arrow.up.left.and.arrow.down.right",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 10V4h6M4 4l6.5 6.5M20 14v6h-)"
            R"(6M20 20l-6.5-6.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-wi)"
            R"(dth="2"/></svg>)"},
        {"chevron.left",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M15.5 5l-7 7 7 7" fill="none" s)"
            R"(troke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.8"/></svg>)"},
        // Upload board and screen review.
        {"circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="none)"
            R"(" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"minus.circle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="none)"
            R"(" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/><path d="M7.5 12h9")"
            R"( fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.2"/></svg>)"},
        {"exclamationmark.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 2.5a9.5)"
            R"( 9.5 0 1 0 0 19a9.5 9.5 0 1 0 0-19zM10.9 6.5h2.2l-.3 7.5h-1.6zM12 15.6a1.3 1.3 0 1 0 0 2.6a1.3 1.3 0)"
            R"( 1 0 0-2.6z"/></svg>)"},
        {"chevron.up",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M5 15.5l7-7 7 7" fill="none" st)"
            R"(roke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.8"/></svg>)"},
        {"play.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M7 4.5v15l12.5-7.5z"/></svg>)"},
        {"film",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="3.5" y="3.5" width="17" height=)"
            R"("17" rx="2.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width=)"
            R"("1.8"/><path d="M7.5 3.5v17M16.5 3.5v17M3.5 8h4M3.5 12h4M3.5 16h4M16.5 8h4M16.5 12h4M16.5 16h4" fill)"
            R"(="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1.6"/></svg>)"},
        {"hand.raised",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 12V5.5a1.5 1.5 0 0 1 3 0V11M)"
            R"(11 10.5V4a1.5 1.5 0 0 1 3 0v6.5M14 10.5V5.5a1.5 1.5 0 0 1 3 0V14a7 7 0 0 1-7 7h-.5a6 6 0 0 1-4.6-2.2)"
            R"(L3.6 15.2a1.5 1.5 0 0 1 2.3-1.9L8 15.5V8a1.5 1.5 0 0 1 3 0" fill="none" stroke="#000" stroke-linecap)"
            R"(="round" stroke-linejoin="round" stroke-width="1.6"/></svg>)"},
        {"photo.on.rectangle",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="6.5" y="6.5" width="15" height=)"
            R"("12" rx="2" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1)"
            R"(.7"/><path d="M3 15V5.5A2.5 2.5 0 0 1 5.5 3H17M8 17l4-4.5 3 3 2-2 3 3.5" fill="none" stroke="#000" s)"
            R"(troke-linecap="round" stroke-linejoin="round" stroke-width="1.7"/></svg>)"},
        {"rectangle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="6" width="19" height="1)"
            R"(2" rx="2.5"/></svg>)"},
        {"app",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="4" y="4" width="16" height="16")"
            R"( rx="4.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/)"
            R"(></svg>)"},
        {"arrow.right",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 12h15M13 6l6 6-6 6" fill="no)"
            R"(ne" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.2"/></svg>)"},
        {"ipad.landscape",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="5" width="19" height="1)"
            R"(4" rx="2.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1)"
            R"(.8"/><path d="M18.5 11v2" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" s)"
            R"(troke-width="1.8"/></svg>)"},
        {"laptopcomputer",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="4.5" y="5" width="15" height="1)"
            R"(0.5" rx="1.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width=)"
            R"("1.8"/><path d="M2 18.5h20" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round")"
            R"( stroke-width="2"/></svg>)"},
        {"applewatch",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="6.5" y="6.5" width="11" height=)"
            R"("11" rx="3" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1)"
            R"(.8"/><path d="M9 6.5l.6-3.5h4.8l.6 3.5M9 17.5l.6 3.5h4.8l.6-3.5" fill="none" stroke="#000" stroke-li)"
            R"(necap="round" stroke-linejoin="round" stroke-width="1.6"/></svg>)"},
        {"rectangle.split.2x1",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2.5" y="5" width="19" height="1)"
            R"(4" rx="2.5" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1)"
            R"(.8"/><path d="M12 5v14" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" str)"
            R"(oke-width="1.8"/></svg>)"},
        // Settings and the credential wizard.
        {"xmark.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 1.5a10.)"
            R"(5 10.5 0 1 1 0 21a10.5 10.5 0 1 1 0-21zM8.2 6.8L6.8 8.2 10.6 12l-3.8 3.8 1.4 1.4 3.8-3.8 3.8 3.8 1.4)"
            R"(-1.4-3.8-3.8 3.8-3.8-1.4-1.4-3.8 3.8z"/></svg>)"},
        {"info.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 1.5a10.)"
            R"(5 10.5 0 1 1 0 21a10.5 10.5 0 1 1 0-21zM10.9 10v7.5h2.2V10zM12 5.8a1.4 1.4 0 1 0 0 2.8a1.4 1.4 0 1 0)"
            R"( 0-2.8z"/></svg>)"},
        {"arrow.down.doc.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M6 1.5h8l6 )"
            R"(6V20a2.5 2.5 0 0 1-2.5 2.5h-11A2.5 2.5 0 0 1 4 20V4A2.5 2.5 0 0 1 6 1.5zM11 9v6.2l-2.6-2.6-1.4 1.4 5)"
            R"( 5 5-5-1.4-1.4-2.6 2.6V9z"/></svg>)"},
        {"arrow.up.doc",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6.5 2h7.5l5.5 5.5v12A2.5 2.5 0)"
            R"( 0 1 17 22H6.5A2.5 2.5 0 0 1 4 19.5v-15A2.5 2.5 0 0 1 6.5 2z" fill="none" stroke="#000" stroke-linec)"
            R"(ap="round" stroke-linejoin="round" stroke-width="1.9"/><path d="M11.8 18v-8M8.5 13l3.3-3.3 3.3 3.3" )"
            R"(fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"chevron.left.forwardslash.chevron.right",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M7 6.5L1.8 12 7 17.5M17 6.5l5.2)"
            R"( 5.5-5.2 5.5M14 4.5l-4 15" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" )"
            R"(stroke-width="2.2"/></svg>)"},
        {"person.crop.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 1.5a10.)"
            R"(5 10.5 0 1 1 0 21a10.5 10.5 0 1 1 0-21zM12 5.5a3.8 3.8 0 1 0 0 7.6a3.8 3.8 0 1 0 0-7.6zM5.4 18.3c1.5)"
            R"( 1.9 3.9 3.2 6.6 3.2s5.1-1.3 6.6-3.2c-1.3-2-3.8-3.3-6.6-3.3s-5.3 1.3-6.6 3.3z"/></svg>)"},
        {"icloud",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M7 19h10.5a4.5 4.5 0 0 0 .6-8.9)"
            R"(6A6 6 0 0 0 6.6 9.2 5 5 0 0 0 7 19z" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoi)"
            R"(n="round" stroke-width="2"/></svg>)"},
        {"key.icloud",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M7 17h10.5a4 4 0 0 0 .5-7.96A5.)"
            R"(5 5.5 0 0 0 7.3 8.2 4.5 4.5 0 0 0 7 17z" fill="none" stroke="#000" stroke-linecap="round" stroke-lin)"
            R"(ejoin="round" stroke-width="1.9"/><circle cx="9.5" cy="12.5" r="1.6" fill="none" stroke="#000" strok)"
            R"(e-linecap="round" stroke-linejoin="round" stroke-width="1.6"/><path d="M11.1 12.5h4.4M14 12.5v1.6" f)"
            R"(ill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="1.6"/></svg>)"},
        {"square.and.arrow.up",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 9.5H6.5A1.5 1.5 0 0 0 5 11v9)"
            R"(a1.5 1.5 0 0 0 1.5 1.5h11A1.5 1.5 0 0 0 19 20v-9a1.5 1.5 0 0 0-1.5-1.5H16M12 14.5V2.5M8.3 6L12 2.3 1)"
            R"(5.7 6" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></)"
            R"(svg>)"},
        {"graduationcap.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 3L.8 9 12 15l9-4.8V16h2V9zM)"
            R"(5.5 13.6v3.6c0 1.6 2.9 3.3 6.5 3.3s6.5-1.7 6.5-3.3v-3.6L12 17.1z"/></svg>)"},
        {"hand.raised.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 4.2a1.5 1.5 0 0 1 3 0V11h.6V)"
            R"(2.8a1.5 1.5 0 0 1 3 0V11h.6V4.3a1.5 1.5 0 0 1 3 0v9.6l1.1-2.2a1.6 1.6 0 0 1 2.8 1.5l-3 6.3A6.5 6.5 0)"
            R"( 0 1 13.2 23h-1.4A6.8 6.8 0 0 1 5 16.2V7.3a1.5 1.5 0 0 1 3 0V12h.0z"/></svg>)"},
        {"doc.text.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M6 1.5h8l6 )"
            R"(6V20a2.5 2.5 0 0 1-2.5 2.5h-11A2.5 2.5 0 0 1 4 20V4A2.5 2.5 0 0 1 6 1.5zM8 11v1.8h8V11zM8 14.8v1.8h8)"
            R"(v-1.8zM8 18.6v1.6h5v-1.6z"/></svg>)"},
        {"envelope.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M2 6.2A2.2 2.2 0 0 1 4.2 4h15.6)"
            R"(A2.2 2.2 0 0 1 22 6.2v.4l-10 6.3L2 6.6zM2 8.9l10 6.2 10-6.2v8.9a2.2 2.2 0 0 1-2.2 2.2H4.2A2.2 2.2 0 )"
            R"(0 1 2 17.8z"/></svg>)"},
        {"arrow.up.right",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6 18L18 6M8.5 6H18v9.5" fill=")"
            R"(none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2.4"/></svg>)"},
        {"plus.circle.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M12 1.5a10.)"
            R"(5 10.5 0 1 1 0 21a10.5 10.5 0 1 1 0-21zM10.9 6.5v4.4H6.5v2.2h4.4v4.4h2.2v-4.4h4.4v-2.2h-4.4V6.5z"/><)"
            R"(/svg>)"},
        {"cpu",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="5.5" y="5.5" width="13" height=)"
            R"("13" rx="2" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2)"
            R"("/><rect x="9.2" y="9.2" width="5.6" height="5.6" rx="1"/><path d="M9 2v3.5M15 2v3.5M9 18.5V22M15 18)"
            R"(.5V22M2 9h3.5M2 15h3.5M18.5 9H22M18.5 15H22" fill="none" stroke="#000" stroke-linecap="round" stroke)"
            R"(-linejoin="round" stroke-width="1.8"/></svg>)"},
        {"checklist",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 6.5l1.6 1.6L8 4.8M3 13.5l1.6 1.)"
            R"(6L8 11.8M11 6.5h10M11 13.5h10M11 19.5h10M4 19.5h2" fill="none" stroke="#000" stroke-linecap="round")"
            R"( stroke-linejoin="round" stroke-width="1.9"/></svg>)"},
        {"circle.dashed",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="none")"
            R"( stroke="#000" stroke-linecap="round" stroke-width="2" stroke-dasharray="3.2 3.87"/></svg>)"},
        {"wrench.and.screwdriver",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M14.5 3.5a4.5 4.5 0 0 0-4.2 6.1L)"
            R"(3.6 16.3a1.9 1.9 0 0 0 2.7 2.7l6.7-6.7a4.5 4.5 0 0 0 6.1-4.2l-2.6 2.6-2.8-.6-.6-2.8zM14 15l4.5 4.5M)"
            R"(16 13l4.5 4.5-2 2L14 15" fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" st)"
            R"(roke-width="1.8"/></svg>)"},
        {"exclamationmark.octagon.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="M8 2h8l6 6v)"
            R"(8l-6 6H8l-6-6V8zM10.9 6.5h2.2l-.3 7.5h-1.6zM12 15.6a1.3 1.3 0 1 0 0 2.6a1.3 1.3 0 1 0 0-2.6z"/></svg>)"},
        {"shippingbox.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 2.6l8.6 4.3L12 11.2 3.4 6.9z)"
            R"(M2.8 8.4l8.4 4.2v8.8l-8.4-4.2zM21.2 8.4v8.8l-8.4 4.2v-8.8z"/></svg>)"},
        {"folder.fill",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 6.5A2.5 2.5 0 0 1 5.5 4H9l2 )"
            R"(2.5h7.5A2.5 2.5 0 0 1 21 9v8.5a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17.5z"/></svg>)"},
        {"folder.badge.plus",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 20H5.5A2.5 2.5 0 0 1 3 17.5v)"
            R"(-11A2.5 2.5 0 0 1 5.5 4H9l2 2.5h7.5A2.5 2.5 0 0 1 21 9v2.5M18.5 14.5v6.5M15.25 17.75h6.5" fill="none")"
            R"( stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2"/></svg>)"},
        {"gearshape.2",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="9" cy="10" r="2.3" fill="none)"
            R"(" stroke="#000" stroke-width="1.8"/><circle cx="9" cy="10" r="5" fill="none" stroke="#000" stroke-wid)"
            R"(th="1.8"/><path d="M9 2.5v2.5M9 15v2.5M1.5 10H4M14 10h2.5M3.7 4.7l1.8 1.8M12.5 13.5l1.8 1.8M3.7 15.3)"
            R"(l1.8-1.8M12.5 6.5l1.8-1.8" fill="none" stroke="#000" stroke-linecap="round" stroke-width="1.8"/><circ)"
            R"(le cx="17.5" cy="17.5" r="2.6" fill="none" stroke="#000" stroke-width="1.6"/><path d="M17.5 13.3v1.6M)"
            R"(17.5 20.1v1.6M13.3 17.5h1.6M20.1 17.5h1.6" fill="none" stroke="#000" stroke-linecap="round" stroke-w)"
            R"(idth="1.6"/></svg>)"},
    };
    // The list is built once, even if several threads make the first call together, and is
    // constant afterwards, so the reference stays valid until the program exits and callers
    // needn't copy it. A dash pattern in an entry has to divide its outline evenly:
    // "circle.dashed" has a circumference of 2π × 9 = 56.55 and a period of 3.2 + 3.87 = 7.07,
    // which gives eight dashes without a seam. Changing its radius means changing the pattern too.
    // The round caps add 1 at each end, so a dash shows as 5.2 and a gap as 1.87.
    return entries;
}

} // namespace InterfaceSymbols
