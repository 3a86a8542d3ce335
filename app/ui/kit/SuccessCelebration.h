#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/ui/kit/ConfettiLayer.h"

class BrandButton;
class Clock;
class LineLimitedLabel;
class QLabel;
class SealView;

// The card that marks a finished job: a green check seal that springs into view, a title, a
// message of at most four lines and a "Done" button (also Return), over falling confetti. It
// never removes itself: "Done" calls `onDismiss`, and the owner takes it away.
class SuccessCelebration : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pieceCount = 80;

    SuccessCelebration(const QString &title, const QString &message, std::function<void()> onDismiss,
        std::shared_ptr<Clock> clock = {}, RandomSource random = {}, QWidget *parent = nullptr);

    struct Seal
    {
        double scale;
        double opacity;
    };
    // The seal `seconds` after the celebration appeared: a spring (response 0.5 s, damping
    // 0.55) from a fifth of its size and invisible to full size and opaque, overshooting a little.
    static Seal sealAt(double seconds);
    Seal seal() const;

    // Lifts the message's four-line limit: a run's summary lists what was sent, and every line of
    // it is read.
    void showWholeMessage();

    BrandButton *doneButton() const { return m_done; }
    ConfettiLayer *confetti() const { return m_confetti; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::shared_ptr<Clock> m_clock;
    std::function<void()> m_onDismiss;
    ConfettiLayer *m_confetti;
    QWidget *m_card;
    SealView *m_seal;
    LineLimitedLabel *m_message;
    BrandButton *m_done;
    std::optional<QDateTime> m_appeared;
    QTimer m_spring;
};

// The "Uploaded" celebration as a sheet over `over`'s window (at least 600 × 480). "Done" and
// Escape both close it and call `onClosed`.
namespace UploadedCelebration {

QWidget *present(QWidget *over, const QString &message, std::function<void()> onClosed);

} // namespace UploadedCelebration
