#pragma once

#include <utility>

// The one current handler of a seam (clipboard, alerts, file panels): empty means the system's
// own; tests put theirs in place and put the previous one back. Main thread.
template <typename Handler>
class Seam
{
public:
    static Handler &current()
    {
        static Handler handler;
        return handler;
    }
    static Handler replace(Handler handler) { return std::exchange(current(), std::move(handler)); }
};
