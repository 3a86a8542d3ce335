#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "app/model/ReleasePlatform.h"

class LocalReleaseSection;
class QWidget;

// The sheets the local release section raises from its state: the release confirmation, the
// needs sheet of a blocked release and the "Uploaded" celebration. Each is raised once per new
// value of its state and clears that state when it closes by any means. Main thread.
class LocalReleaseSheets : public QObject
{
    Q_OBJECT
public:
    // Lives as long as `over`; follows `model`.
    static LocalReleaseSheets *attach(QWidget *over, LocalReleaseSection *model);

private:
    LocalReleaseSheets(QWidget *over, LocalReleaseSection *model);
    void sync();
    void confirm();
    void collectNeeds();
    void celebrate();

    QWidget *m_over;
    QPointer<LocalReleaseSection> m_model;
    std::optional<ReleasePlatform> m_askedFor;
    QPointer<QWidget> m_needs;
    QPointer<QWidget> m_celebration;
};
