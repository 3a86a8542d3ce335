#include "app/ui/screenshots/StagedShotViewer.h"

#include <QCoreApplication>
#include <cmath>

StagedShotViewer::StagedShotViewer(QList<Shot> shots, QUuid start, std::function<void()> onClose, QObject *parent)
    : QObject(parent)
    , m_shots(std::move(shots))
    , m_start(start)
    , m_onClose(std::move(onClose))
{
}

QString StagedShotViewer::titleText() const
{
    const Shot *shot = current();
    if (!shot)
        return {};
    if (!shot->screen)
        return shot->title;
    return shot->title + QCoreApplication::translate("StagedShotViewer", "Screen %1").arg(*shot->screen);
}

QString StagedShotViewer::sizeText() const
{
    const Shot *shot = current();
    if (!shot || !shot->pixels)
        return {};
    return QString::number(qint64(std::trunc(shot->pixels->width()))) + QChar(0x00D7)
        + QString::number(qint64(std::trunc(shot->pixels->height())));
}

QString StagedShotViewer::counterText() const
{
    return QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_shots.size());
}

void StagedShotViewer::showStart()
{
    m_index = 0;
    for (int i = 0; i < m_shots.size(); ++i) {
        if (m_shots[i].id == m_start) {
            m_index = i;
            break;
        }
    }
    Q_EMIT changed();
}

void StagedShotViewer::back()
{
    if (!canGoBack())
        return;
    --m_index;
    Q_EMIT changed();
}

void StagedShotViewer::forward()
{
    if (!canGoForward())
        return;
    ++m_index;
    Q_EMIT changed();
}

void StagedShotViewer::close()
{
    if (m_onClose)
        m_onClose();
}
