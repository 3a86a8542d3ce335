#pragma once

#include "app/model/ReleasePlatform.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class LocalReleaseSection;
class QVBoxLayout;

// The local release section on screen: the code folders card and the release card with its
// checks and run states, drawn from the model and rebuilt whenever it changes; the
// control with the keyboard and the scroll position carry over to the new page.
class LocalReleaseSectionWidget : public QWidget
{
    Q_OBJECT
public:
    // Takes the model (it becomes the widget's child). It comes on screen with the widget.
    explicit LocalReleaseSectionWidget(LocalReleaseSection *model, QWidget *parent = nullptr);

    LocalReleaseSection *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void openFolderPanel(ReleasePlatform platform, const QString &message, const std::optional<QString> &folder);
    QWidget *foldersCard();
    QWidget *releaseCard();

    QPointer<LocalReleaseSection> m_model;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QTimer m_minuteTimer;
    QTimer m_redraw;
};
