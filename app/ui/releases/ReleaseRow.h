#pragma once

#include "app/model/ReleaseStatus.h"
#include "app/ui/kit/StatusPill.h"

#include <QAbstractButton>
#include <functional>
#include <memory>

class QLabel;
class Release;

// The coloured label of a release's status.
class StatusBadge : public StatusPill
{
    Q_OBJECT
public:
    explicit StatusBadge(ReleaseStatus status, QWidget *parent = nullptr);
    void setStatus(ReleaseStatus status);
};

// One row of the releases list: the shipping-box tile, the version, the status badge and the
// build. The selected row carries the violet highlight.
class ReleaseRow : public QAbstractButton
{
    Q_OBJECT
public:
    ReleaseRow(std::shared_ptr<Release> release, bool selected, QWidget *parent = nullptr);
    const std::shared_ptr<Release> &release() const { return m_release; }
    bool isSelected() const { return m_selected; }
    void sync();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<Release> m_release;
    bool m_selected;
    QLabel *m_version;
    StatusBadge *m_badge;
    QLabel *m_build;
};

// The status chooser of the release editor's header: the badge and a chevron; its menu offers
// Draft, Live and Released. `onChange` runs after each choice.
class StatusMenu : public QAbstractButton
{
    Q_OBJECT
public:
    StatusMenu(std::shared_ptr<Release> release, std::function<void()> onChange, QWidget *parent = nullptr);
    void sync();
    // Sets the status as the menu's entry does.
    void choose(ReleaseStatus status);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();
    std::shared_ptr<Release> m_release;
    std::function<void()> m_onChange;
    StatusBadge *m_badge;
};
