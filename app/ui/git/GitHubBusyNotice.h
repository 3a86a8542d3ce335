#pragma once

#include "app/github/GitHubStatus.h"

#include <QWidget>
#include <optional>

class QLabel;

// An orange card telling that GitHub itself has trouble with Actions: GitHub's headline, its
// latest update, what that means for a release, and a link to GitHub's status page. Without a
// notice it is hidden and takes no room.
class GitHubBusyNotice : public QWidget
{
    Q_OBJECT
public:
    explicit GitHubBusyNotice(std::optional<GitHubStatus::Notice> notice = std::nullopt, QWidget *parent = nullptr);

    void setNotice(std::optional<GitHubStatus::Notice> notice);
    const std::optional<GitHubStatus::Notice> &notice() const { return m_notice; }
    static QString explanation();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<GitHubStatus::Notice> m_notice;
    QLabel *m_title;
    QLabel *m_detail;
};
