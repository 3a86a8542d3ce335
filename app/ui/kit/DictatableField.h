#pragma once

#include "app/ai/Dictation.h"

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPainter;

// The look of the dictation button: a round 28-pt button, or a capsule with a glyph and a word.
enum class DictationControlStyle { icon, labeled };

// The button that starts and stops one field's dictation session, mirroring its phase: a
// microphone when idle, a spinner while preparing, a stop glyph in red with a ring that grows
// with the audio level while listening.
class DictationControl : public QAbstractButton
{
    Q_OBJECT
public:
    DictationControl(DictationSession *session, DictationSession::TextBinding text, std::optional<QString> locale,
        DictationControlStyle style = DictationControlStyle::icon, QWidget *parent = nullptr);

    bool pulse() const { return m_pulse; }
    // How far a phase change has crossed over to the new phase (1 when settled).
    double phaseBlend() const { return m_phaseBlend; }
    // The listening ring's scale for an audio level: 1 at silence, 1.35 at full level.
    static double ringScale(double level);
    static QString tooltip(DictationSession::Phase phase);
    static QString accessibleLabel(DictationSession::Phase phase);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void sync();
    void press();
    void paintPhase(QPainter &painter, DictationSession::Phase phase);

    DictationSession *m_session;
    DictationSession::TextBinding m_text;
    std::optional<QString> m_locale;
    DictationControlStyle m_style;
    DictationSession::Phase m_shownPhase;
    bool m_pulse = false;
    DictationSession::Phase m_fadingPhase; // the phase a change crosses over from
    double m_phaseBlend = 1;
    QTimer m_frames;
};

// The note under a dictatable field: the session's failure in orange beside a crossed-out
// microphone; nothing (and no space) without one.
class DictationErrorNote : public QWidget
{
    Q_OBJECT
public:
    explicit DictationErrorNote(QWidget *parent = nullptr);
    void setMessage(const std::optional<QString> &message);
    QString message() const;

private:
    QLabel *m_text;
};

// Where the dictation button stands: over the field at an alignment, or beside it in its row.
struct DictationPlacement
{
    bool inside = true;
    Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignRight;

    static DictationPlacement over(Qt::Alignment alignment) { return {true, alignment}; }
    static DictationPlacement beside() { return {false, {}}; }
};

// A text field that can be dictated into: the field's own widget with the dictation button laid
// over it (at an alignment, 6 pt in) or beside it, and the error note under it. It owns its own
// session; the button is offered only when a recogniser covers the system language. Leaving the
// screen ends the session quietly, keeping the words recognised so far.
class DictatableField : public QWidget
{
    Q_OBJECT
public:
    using Placement = DictationPlacement;

    DictatableField(QWidget *field, DictationSession::TextBinding text, std::optional<QString> locale,
        Placement placement = {}, std::shared_ptr<DictationPlatform> platform = nullptr,
        std::shared_ptr<Clock> clock = nullptr, QWidget *parent = nullptr);
    ~DictatableField() override;

    DictationSession *session() const { return m_session; }
    // Null when no recogniser covers the system language.
    DictationControl *control() const { return m_control; }
    DictationErrorNote *note() const { return m_note; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeControl();

    QWidget *m_field;
    Placement m_placement;
    DictationSession *m_session;
    DictationControl *m_control = nullptr;
    DictationErrorNote *m_note;
};
