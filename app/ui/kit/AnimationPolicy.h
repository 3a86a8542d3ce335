#pragma once

#include <QObject>
#include <optional>

// Whether the kit animates: the sweeping highlight and pulsing glow of shining buttons, spinners,
// confetti, springs. Off under the offscreen platform (tests, the screen gallery) and when the
// desktop's animation switch is off (read once through the settings portal, without blocking).
// Drawing code asks `enabled()` on every frame, so a change takes effect at the next frame.
class AnimationPolicy : public QObject
{
    Q_OBJECT
public:
    static AnimationPolicy &instance();

    static bool enabled();
    // Forces animations on or off; nullopt returns to the platform's and the desktop's answer.
    static void setOverride(std::optional<bool> enabled);

Q_SIGNALS:
    void changed();

private:
    AnimationPolicy();
    void readDesktopSwitch();

    std::optional<bool> m_override;
    bool m_desktopAllows = true;
    bool m_offscreen = false;
};
