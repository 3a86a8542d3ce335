#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class BrandButton;
class GlassCard;
class IconButton;
class KitButton;
class PlainTextButton;
class QLabel;
class QVBoxLayout;
class StatusPill;
class TargetCard;

// A release target's card. "Set up" asks the host to open the target's setup screen.
class TargetCardWidget : public QWidget
{
    Q_OBJECT
public:
    TargetCardWidget(TargetCard *model, std::function<void()> openSetup, QWidget *parent = nullptr);

    TargetCard *model() const { return m_model; }
    BrandButton *runButton() const { return m_run; }
    KitButton *setUpButton() const { return m_setUp; }
    IconButton *deleteButton() const { return m_delete; }

private:
    void sync();

    TargetCard *m_model;
    GlassCard *m_card;
    QLabel *m_title;
    class CardHeader *m_header;
    QVBoxLayout *m_rows;
    QWidget *m_lastRun;
    StatusPill *m_pill;
    PlainTextButton *m_link;
    QLabel *m_message;
    KitButton *m_setUp;
    BrandButton *m_run;
    IconButton *m_delete;
};

// The review list after the add form made several targets: a header card and one card per target.
class ReleaseTargetsReviewViewWidget : public QWidget
{
    Q_OBJECT
public:
    // `card` makes each target's card.
    ReleaseTargetsReviewViewWidget(class ReleaseTargetsReviewView *model,
        std::function<QWidget *(const std::shared_ptr<class ReleaseTarget> &)> card, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
