#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The first-run introduction: five pages moved through with Back and Next, skippable at any
// time. It only reports that the user is done (`onFinish`); remembering that is the presenter's
// business, and the view never closes itself.
class TutorialView : public QObject
{
    Q_OBJECT
public:
    struct Page
    {
        QString symbol;
        QString title;
        QString body;
    };
    static const QList<Page> &pages();
    static int pageCount() { return 5; }

    explicit TutorialView(std::function<void()> onFinish, QObject *parent = nullptr);

    int index() const { return m_index; }
    const Page &page() const { return pages().at(m_index); }
    bool isLastPage() const { return m_index == pageCount() - 1; }
    bool canGoBack() const { return m_index > 0; }
    // Skip is hidden (and does nothing) on the last page.
    bool canSkip() const { return !isLastPage(); }
    // "Next", or "Get Started" on the last page.
    QString nextTitle() const;
    // "Page 2 of 5".
    QString dotsLabel() const;

    void back();
    void next();
    void skip();

Q_SIGNALS:
    void changed();

private:
    std::function<void()> m_onFinish;
    int m_index = 0;
};
