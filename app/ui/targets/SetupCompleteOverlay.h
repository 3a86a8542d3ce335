#pragma once

#include "app/model/ReleasePlatform.h"
#include "app/model/ReleaseSubmission.h"
#include "app/model/ReleaseTrigger.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

class BrandButton;
class ConfettiLayer;
class QLabel;
class QVBoxLayout;

// The texts of the two last setup questions, in display order.
namespace SetupChoices {

struct Option
{
    QString symbol;
    QString title;
    QString subtitle;
    QString description;
    QString command; // trigger options only
};

const QList<ReleaseTrigger> &triggers(); // tag, mainPush
const QList<ReleaseSubmission> &submissions(); // testFlight, automatic, manual
Option trigger(ReleaseTrigger option, const QString &branch);
Option submission(ReleaseSubmission option, ReleasePlatform platform);
// The confetti's colours: the brand's violet, blue and pink, then mint, teal, cyan, yellow,
// pink, indigo and white.
const QList<QColor> &confettiColors();

} // namespace SetupChoices

// One choice: a card-sized button with its symbol, title, subtitle, description and (for a
// trigger) the command that starts a release.
class SetupOptionCard : public QAbstractButton
{
    Q_OBJECT
public:
    SetupOptionCard(const SetupChoices::Option &option, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncColors();

    bool m_selected = false;
    double m_selection = 0; // 0…1, animated
    class SymbolIcon *m_symbol;
    class SymbolIcon *m_mark;
    QLabel *m_command = nullptr;
    QVBoxLayout *m_layout;
};

// The celebration over the setup screen once the run has wired the repository: a blurred, dimmed
// picture of the screen under it, confetti, and the card that asks what starts a release and what happens
// to a build. It commits nothing itself: Complete tells the host, which writes the choice.
class SetupCompleteOverlay : public QWidget
{
    Q_OBJECT
public:
    SetupCompleteOverlay(const QString &appName, const QString &branch, ReleasePlatform platform, QWidget *parent = nullptr);

    void setState(std::optional<ReleaseTrigger> trigger, std::optional<ReleaseSubmission> submission, bool finalizing,
        const std::optional<QString> &errorText);
    // The backdrop: a picture of what lies under the overlay (blurred and dimmed when drawn).
    void setBackdrop(const QImage &picture);
    // `picture` blurred with a Gaussian of `sigma` pixels on every colour channel.
    static QImage blurred(const QImage &picture, double sigma);
    // The dimmed backdrop alone, in the overlay's coordinates: what lies under the confetti.
    void paintBackdrop(QPainter &painter) const;

    BrandButton *completeButton() const { return m_complete; }
    ConfettiLayer *confetti() const { return m_confetti; }
    const QList<SetupOptionCard *> &triggerCards() const { return m_triggerCards; }
    const QList<SetupOptionCard *> &submissionCards() const { return m_submissionCards; }

Q_SIGNALS:
    void triggerChosen(std::optional<ReleaseTrigger> trigger);
    void submissionChosen(std::optional<ReleaseSubmission> submission);
    void completeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QImage m_backdrop;
    ConfettiLayer *m_confetti;
    QWidget *m_scroll;
    QWidget *m_card;
    class SetupSealView *m_seal;
    QList<SetupOptionCard *> m_triggerCards;
    QList<SetupOptionCard *> m_submissionCards;
    QWidget *m_errorCard;
    QLabel *m_errorText;
    class AIErrorHint *m_hint;
    BrandButton *m_complete;
    bool m_entered = false;
};
