/*
 * Keeps one handler for the whole process in a function-local static; setHandler() swaps it, and
 * open() runs it or reports that none is set.
 */
#include "app/ui/kit/AISettingsOpener.h"

namespace {

AISettingsOpener::Handler &handler()
{
    static AISettingsOpener::Handler current;
    return current;
}

} // namespace

namespace AISettingsOpener {

Handler setHandler(Handler replacement)
{
    Handler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

bool open()
{
    if (!handler())
        return false;
    handler()();
    return true;
}

} // namespace AISettingsOpener
