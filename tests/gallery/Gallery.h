#pragma once

// The screen gallery: every screen and state of the application, opened offscreen over a small
// sample profile and saved as a PNG. Each area registers its screens in its own file:
//
//     BREVANO_GALLERY_SCREEN(kitSampler, {"kit.sampler", {900, 1400}, [](gallery::Context &c) { ... }});
//
// The builder returns a top-level widget (the gallery sizes, shows and grabs it, then deletes it).

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Project;
class ProfileStore;
class QWidget;

namespace gallery {

struct Context
{
    ProfileStore &profiles;
    std::shared_ptr<Project> project; // "Sample App", saved in the active profile
    QString scratchFolder; // an empty temporary folder for the screen's own files
    // A project the screen adds to the profile is removed when the screen is done.
};

struct Screen
{
    QString name; // "<area>.<screen>[.<state>]", the PNG's file name
    QSize size; // the window size the screen is grabbed at
    std::function<QWidget *(Context &context)> build;
    // Runs after the widget is shown and laid out, before the grab (to press a button, open a
    // sheet, fill in a field …).
    std::function<void(QWidget *shown)> afterShow = {};
    // For a screen that loads something on its own (a repository scan over the loopback peer):
    // the grab waits until this holds, so every run shows the same state.
    std::function<bool(QWidget *shown)> ready = {};
};

bool add(Screen screen);
// Runs the event loop until the work handed to the shared thread pool (decoded pictures, rendered
// cards) is done and its results have arrived.
void settleWork();
const std::vector<Screen> &screens();

// A window of `size` on the application background holding `content` (for components and
// sheets that are not windows of their own).
QWidget *onBackground(QWidget *content, int margin = 24);
// The same, with `content` in a scroll area, as the screens that hold these components show them:
// a window smaller than the content scrolls instead of growing.
QWidget *onScrollingBackground(QWidget *content, int margin = 24);

} // namespace gallery

#define BREVANO_GALLERY_SCREEN(id, ...) [[maybe_unused]] static const bool galleryScreen_##id = gallery::add(__VA_ARGS__)
