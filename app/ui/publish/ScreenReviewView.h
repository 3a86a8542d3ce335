#pragma once

#include "app/model/ScreenAction.h"
#include "app/model/ScreenChange.h"
#include "app/publish/ScreenReview.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;
class QLabel;

// The review of changed screenshots while a publish waits: a card per store, platform and locale
// with the changed screens beside what the store shows now, a badge per screen, a switch on each
// screen the user may leave out, and the send and cancel buttons.
class ScreenReviewView : public QWidget
{
    Q_OBJECT
public:
    ScreenReviewView(std::shared_ptr<ScreenReview> review, std::function<void()> onSend,
        std::function<void()> onCancel, QWidget *parent = nullptr);

    bool showUnchanged() const { return m_showUnchanged; }
    void setShowUnchanged(bool show);

    static QString summary(const ScreenReview &review);
    static QString sendTitle(const ScreenReview &review);
    static QString groupSummary(const ScreenReview::Group &group);
    struct Badge
    {
        QString text;
        QColor color;
    };
    static Badge badge(ScreenAction action, ScreenChange change);
    // The group indices that need the user's eye (changes or a problem) and the unchanged ones.
    static QList<int> needsAttention(const ScreenReview &review);
    static QList<int> unchangedGroups(const ScreenReview &review);

private:
    void sync();
    QWidget *groupCard(int index);

    std::shared_ptr<ScreenReview> m_review;
    std::function<void()> m_onSend;
    std::function<void()> m_onCancel;
    bool m_showUnchanged = false;
    QLabel *m_summary = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QPushButton *m_send = nullptr;
};
