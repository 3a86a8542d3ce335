#pragma once

#include "app/model/TargetPlatform.h"

#include <QAbstractButton>
#include <QSet>
#include <functional>

class AdaptiveGrid;
class QLabel;
class QVBoxLayout;

// One platform as a chip: its symbol and name, and a check mark while chosen.
class PlatformChip : public QAbstractButton
{
    Q_OBJECT
public:
    PlatformChip(TargetPlatform platform, QWidget *parent = nullptr);
    TargetPlatform platform() const { return m_platform; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TargetPlatform m_platform;
    bool m_selected = false;
};

// The target platforms as chips in two groups: "Apple" always, "Android" while the remote switch
// "enable_google" is on. It never changes the selection itself: each click calls `onToggle` once,
// and the owner passes the new selection back with `setSelection`.
class PlatformPicker : public QWidget
{
    Q_OBJECT
public:
    PlatformPicker(std::function<void(TargetPlatform)> onToggle, QWidget *parent = nullptr);

    void setSelection(const QSet<TargetPlatform> &selection);
    const QSet<TargetPlatform> &selection() const { return m_selection; }
    // The chips shown (reads the remote switch afresh).
    QList<PlatformChip *> chips() const;
    // Rebuilds the groups, reading the remote switch again.
    void rebuild();

    static QList<TargetPlatform> appleGroup();
    static QList<TargetPlatform> androidGroup();

private:
    std::function<void(TargetPlatform)> m_onToggle;
    QSet<TargetPlatform> m_selection;
    QVBoxLayout *m_column;
    QList<PlatformChip *> m_chips;
    bool m_showsGoogle = false;
};
