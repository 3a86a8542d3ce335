#pragma once

#include <QString>
#include <memory>

// Keeps the display and the computer awake while long work runs (imports, restores, exports,
// uploads). Holds nest: the first opens the system's inhibit with its reason, the last closes it.
// Main thread.
class KeepAwake
{
public:
    KeepAwake() = delete;

    // What actually keeps the computer awake. The default asks the desktop's screensaver over the
    // session bus (org.freedesktop.ScreenSaver) and quietly does nothing without one.
    class Inhibitor
    {
    public:
        virtual ~Inhibitor() = default;
        // Returns a cookie for `uninhibit`, or 0 when nothing was inhibited.
        virtual quint32 inhibit(const QString &reason) = 0;
        virtual void uninhibit(quint32 cookie) = 0;
    };

    static void begin(const QString &reason);
    static void end();
    // Holds open now.
    static int count();

    // Replaces the inhibitor (tests); returns the previous one.
    static std::shared_ptr<Inhibitor> setInhibitor(std::shared_ptr<Inhibitor> inhibitor);
    static std::shared_ptr<Inhibitor> desktopInhibitor();
};

inline void beginKeepAwakeActivity(const QString &reason)
{
    KeepAwake::begin(reason);
}

inline void endKeepAwakeActivity()
{
    KeepAwake::end();
}
