#include "app/compose/ProjectSymbols.h"

// Drawn on a 24 × 24 grid in black; painting tints them, so the marks inside filled shapes are holes.
#define SVG_OPEN R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
#define SVG_CLOSE "</svg>"
#define LINE R"( fill="none" stroke="#000" stroke-linecap="round" stroke-linejoin="round" stroke-width="2")"

namespace ProjectSymbols {

const QList<InterfaceSymbols::Entry> &table()
{
    static const QList<InterfaceSymbols::Entry> entries {
        {"chevron.right", SVG_OPEN R"(<path d="M9 5l7 7-7 7")" LINE "/>" SVG_CLOSE},
        {"chevron.left", SVG_OPEN R"(<path d="M15 5l-7 7 7 7")" LINE "/>" SVG_CLOSE},
        {"app.dashed", SVG_OPEN R"(<rect x="3.5" y="3.5" width="17" height="17" rx="5" stroke-dasharray="3 2.6")" LINE
                                "/>" SVG_CLOSE},
        {"gearshape",
            SVG_OPEN R"(<circle cx="12" cy="12" r="3.2")" LINE R"(/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1")" LINE
                     R"(/><circle cx="12" cy="12" r="6.5")" LINE "/>" SVG_CLOSE},
        {"square.and.arrow.down",
            SVG_OPEN R"(<path d="M8 10H6a2 2 0 0 0-2 2v7a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-7a2 2 0 0 0-2-2h-2M12 3v12M8 11l4 4 4-4")" LINE
                "/>" SVG_CLOSE},
        {"icloud.and.arrow.down",
            SVG_OPEN R"(<path d="M7 18H6a4 4 0 0 1-.6-8A6 6 0 0 1 17 8.5a4.8 4.8 0 0 1 1 9.5h-1M12 11v9M9 17l3 3 3-3")" LINE
                "/>" SVG_CLOSE},
        {"arrow.down.doc",
            SVG_OPEN R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8zM14 3v5h5M12 10.5v7M9 14.5l3 3 3-3")" LINE
                "/>" SVG_CLOSE},
        {"arrow.up.doc.fill",
            SVG_OPEN R"(<path fill-rule="evenodd" d="M14 2.5H7A2.5 2.5 0 0 0 4.5 5v14A2.5 2.5 0 0 0 7 21.5h10a2.5 2.5 0 0 0 2.5-2.5V8zM11 18V13.2L9.4 14.8L8 13.4L12 9.4L16 13.4L14.6 14.8L13 13.2V18z"/>)" SVG_CLOSE},
        {"iphone", SVG_OPEN R"(<rect x="6.5" y="2" width="11" height="20" rx="2.6")" LINE
                            R"(/><path d="M10.5 4.8h3")" LINE "/>" SVG_CLOSE},
        {"rectangle.split.2x1", SVG_OPEN R"(<rect x="2.5" y="5" width="19" height="14" rx="2.5")" LINE
                                         R"(/><path d="M12 5v14")" LINE "/>" SVG_CLOSE},
        {"ipad", SVG_OPEN R"(<rect x="4" y="2" width="16" height="20" rx="2.4")" LINE
                          R"(/><circle cx="12" cy="19" r=".9"/>)" SVG_CLOSE},
        {"macbook", SVG_OPEN R"(<rect x="4.5" y="4.5" width="15" height="10.5" rx="1.6")" LINE
                             R"(/><path d="M2 19h20")" LINE "/>" SVG_CLOSE},
        {"applewatch", SVG_OPEN R"(<rect x="6.5" y="6" width="11" height="12" rx="3")" LINE
                                R"(/><path d="M9 6l.6-3.5h4.8L15 6M9 18l.6 3.5h4.8L15 18")" LINE "/>" SVG_CLOSE},
        {"appletv", SVG_OPEN R"(<rect x="2.5" y="4" width="19" height="13" rx="1.8")" LINE
                             R"(/><path d="M8 20.5h8")" LINE "/>" SVG_CLOSE},
        {"visionpro", SVG_OPEN R"(<path d="M3 10.5C3 7.5 6 6.5 12 6.5s9 1 9 4v1.5c0 3-1.8 5.3-4.4 5.3-2 0-3-1.6-4.6-1.6s-2.6 1.6-4.6 1.6C4.8 17.3 3 15 3 12z")" LINE
                               "/>" SVG_CLOSE},
        {"smartphone", SVG_OPEN R"(<rect x="6.5" y="2" width="11" height="20" rx="2")" LINE
                                R"(/><circle cx="12" cy="18.5" r=".9"/>)" SVG_CLOSE},
        {"ipad.landscape", SVG_OPEN R"(<rect x="2" y="4" width="20" height="16" rx="2.4")" LINE
                                    R"(/><circle cx="19" cy="12" r=".9"/>)" SVG_CLOSE},
        {"laptopcomputer", SVG_OPEN R"(<path d="M5 16V6.5A1.5 1.5 0 0 1 6.5 5h11A1.5 1.5 0 0 1 19 6.5V16M2.5 16h19l-1 2.5h-17z")" LINE
                                    "/>" SVG_CLOSE},
        {"checkmark.circle.fill",
            SVG_OPEN R"(<path fill-rule="evenodd" d="M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20zM6.8 12.3L8.7 10.4L10.7 12.4L15.3 7.8L17.2 9.7L10.7 16.2z"/>)" SVG_CLOSE},
        {"circle", SVG_OPEN R"(<circle cx="12" cy="12" r="9.5")" LINE "/>" SVG_CLOSE},
        {"link", SVG_OPEN R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1.2 1.2M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1.2-1.2")" LINE
                          "/>" SVG_CLOSE},
        {"info.circle", SVG_OPEN R"(<circle cx="12" cy="12" r="9.5")" LINE R"(/><path d="M12 11v6")" LINE
                                 R"(/><circle cx="12" cy="7.5" r="1.2"/>)" SVG_CLOSE},
        {"exclamationmark.triangle.fill",
            SVG_OPEN R"(<path fill-rule="evenodd" d="M10.3 3.3a2 2 0 0 1 3.4 0l8.5 15a2 2 0 0 1-1.7 3H3.5a2 2 0 0 1-1.7-3zM11 8.5h2v6h-2zM12 16.3a1.2 1.2 0 1 0 0 2.4a1.2 1.2 0 1 0 0-2.4z"/>)" SVG_CLOSE},
        {"checkmark.shield", SVG_OPEN R"(<path d="M12 2.5l8 3v6c0 5-3.4 8.7-8 10-4.6-1.3-8-5-8-10v-6z")" LINE
                                      R"(/><path d="M8.5 12l2.5 2.5 4.5-5")" LINE "/>" SVG_CLOSE},
        {"xmark.octagon.fill",
            SVG_OPEN R"(<path fill-rule="evenodd" d="M8 2h8l6 6v8l-6 6H8l-6-6V8zM8.2 9.6L9.6 8.2L12 10.6L14.4 8.2L15.8 9.6L13.4 12L15.8 14.4L14.4 15.8L12 13.4L9.6 15.8L8.2 14.4L10.6 12z"/>)" SVG_CLOSE},
        {"questionmark.circle", SVG_OPEN R"(<circle cx="12" cy="12" r="9.5")" LINE
                                         R"(/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.7v.5")" LINE
                                         R"(/><circle cx="12" cy="17.3" r="1.1"/>)" SVG_CLOSE},
        {"bolt.badge.automatic", SVG_OPEN R"(<path d="M11 2L4 13h6l-1 9 7-11h-6z")" LINE
                                          R"(/><circle cx="19" cy="18" r="3.5")" LINE "/>" SVG_CLOSE},
        {"list.number", SVG_OPEN R"(<path d="M10 6h11M10 12h11M10 18h11M4 4.5l1.5-1V8M3.5 10.5a1.5 1.5 0 1 1 2.5 1.2L3.5 14H6.5M3.5 16.5H6l-1.5 2a1.4 1.4 0 1 1-1 2.3")" LINE
                                 "/>" SVG_CLOSE},
        {"arrow.triangle.branch", SVG_OPEN R"(<path d="M6 3v18M6 14c0-4 12-2 12-9M18 5h-3M18 5v3")" LINE
                                           R"(/><circle cx="6" cy="19.5" r="1.5"/>)" SVG_CLOSE},
        {"tag.fill", SVG_OPEN R"(<path d="M3 4a1 1 0 0 1 1-1h7.6a2 2 0 0 1 1.4.6l8.4 8.4a2 2 0 0 1 0 2.8l-6.6 6.6a2 2 0 0 1-2.8 0L3.6 13A2 2 0 0 1 3 11.6zM8 6.2a1.8 1.8 0 1 0 0 3.6 1.8 1.8 0 1 0 0-3.6z" fill-rule="evenodd"/>)" SVG_CLOSE},
        {"bolt.fill", SVG_OPEN R"(<path d="M13 1.5L3.5 13.5H11l-1.5 9 10-12.5H12z"/>)" SVG_CLOSE},
        {"doc.text", SVG_OPEN R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8zM14 3v5h5M9 13h6M9 17h6")" LINE
                              "/>" SVG_CLOSE},
    };
    return entries;
}

} // namespace ProjectSymbols
