#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

// The sheet that shows the Quick Design card's staged screenshots one at a time, as large as the
// sheet allows, with a pager. It only shows, steps and closes; nothing it does changes the
// project or the staged list. StagedShotViewerWidget draws it.
class StagedShotViewer : public QObject
{
    Q_OBJECT
public:
    struct Shot
    {
        QUuid id;
        QImage image; // shown when the file does not read
        QString file; // the full-size picture, when there is one
        std::optional<QSizeF> pixels;
        QString title; // the prefix before the screen number ("iPhone · "); may be empty
        std::optional<int> screen;
    };

    StagedShotViewer(QList<Shot> shots, QUuid start, std::function<void()> onClose, QObject *parent = nullptr);

    const QList<Shot> &shots() const { return m_shots; }
    int index() const { return m_index; }
    bool hasShot() const { return m_index >= 0 && m_index < m_shots.size(); }
    const Shot *current() const { return hasShot() ? &m_shots[m_index] : nullptr; }

    // "iPhone · Screen 3", or the title alone for a shot without a screen.
    QString titleText() const;
    // "1290×2796"; empty without pixels.
    QString sizeText() const;
    // "2 / 5".
    QString counterText() const;
    bool showsPager() const { return m_shots.size() >= 2; }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index < m_shots.size() - 1; }

    // The first shot with the start id (else the first shot); run each time the sheet is shown.
    void showStart();
    void back();
    void forward();
    void close();

Q_SIGNALS:
    void changed();

private:
    QList<Shot> m_shots;
    QUuid m_start;
    std::function<void()> m_onClose;
    int m_index = 0;
};
