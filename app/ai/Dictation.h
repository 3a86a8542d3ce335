#pragma once

#include "app/core/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Dictation: speech into a text field, recognised on this computer (English only). The session
// runs a chain of short recognition segments over one running audio input, appends what it
// hears behind the field's text, and stops itself after ten silent segments in a row or five
// minutes.

// One captured buffer: channel 0 at the device's rate (for the level) and the same audio as
// 16 kHz mono 16-bit samples (for recognition).
struct AudioBuffer
{
    std::vector<float> channel0;
    std::vector<qint16> speech;
};

// The default audio input. The tap runs on the input's own thread.
class AudioInput
{
public:
    struct Format
    {
        double sampleRate = 0;
        int channelCount = 0;
    };
    using Tap = std::function<void(const AudioBuffer &)>;

    virtual ~AudioInput() = default;
    // The default input's format; a rate of 0 or no channels when there is no input device.
    virtual Format inputFormat() = 0;
    virtual void installTap(int bufferFrames, Tap tap) = 0;
    virtual void removeTap() = 0;
    // Throws when the input cannot start.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// What one recognition callback says.
struct SegmentUpdate
{
    std::optional<QString> transcript;
    std::optional<double> startTime; // seconds, first word
    bool isFinal = false;
    std::optional<QString> error;
    bool isBenignEnd = false; // the segment ended without a real failure (no speech, ended early)
};

// One segment's recognition: audio goes in (any thread), updates come out through the handler
// (any thread, possibly after `finish`).
class RecognitionTask
{
public:
    virtual ~RecognitionTask() = default;
    virtual void append(const AudioBuffer &buffer) = 0;
    virtual void endAudio() = 0;
    virtual void finish() = 0;
};

class SpeechRecognizer
{
public:
    using Handler = std::function<void(const SegmentUpdate &)>;
    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    // A sentence naming what an unavailable recognizer lacks where it knows (a speech model that is
    // not installed, say); empty for the general "isn't available" message.
    virtual QString missingPiece() const { return {}; }
    virtual std::shared_ptr<RecognitionTask> recognize(Handler handler) = 0;
};

// The system services dictation relies on. The real one: permissions granted, no haptics, the
// default microphone through Qt Multimedia and PocketSphinx's English model.
class DictationPlatform
{
public:
    enum class SpeechAuthorization { notDetermined, denied, restricted, authorized };
    enum class Haptic { generic, alignment };

    virtual ~DictationPlatform() = default;
    virtual SpeechAuthorization speechAuthorizationStatus() = 0;
    virtual QCoro::Task<SpeechAuthorization> requestSpeechAuthorization() = 0;
    virtual QCoro::Task<bool> requestMicrophoneAccess() = 0;
    // A recogniser for the locale, or for the system language when none is given; none when that
    // language has no recogniser.
    virtual std::shared_ptr<SpeechRecognizer> recognizer(std::optional<QString> locale) = 0;
    virtual std::unique_ptr<AudioInput> makeAudioInput() = 0;
    virtual void playHaptic(Haptic) { }

    // Whether dictation can be offered at all: a recogniser exists for the system language.
    bool hasSystemRecognizer();

    static std::shared_ptr<DictationPlatform> system();
    static void setSystem(std::shared_ptr<DictationPlatform> platform);
};

// Hands audio from the input's thread to the current segment's task; the lock guards only the
// reference, the append runs outside it.
class AudioSink
{
public:
    void setRequest(std::shared_ptr<RecognitionTask> request);
    void append(const AudioBuffer &buffer);

private:
    std::mutex m_lock;
    std::shared_ptr<RecognitionTask> m_request;
};

class DictationSession : public QObject
{
    Q_OBJECT
public:
    enum class Phase { idle, preparing, listening };

    // Read and write access to the field's text.
    struct TextBinding
    {
        std::function<QString()> get;
        std::function<void(const QString &)> set;
    };

    // Null arguments use the system platform and the real clock.
    explicit DictationSession(std::shared_ptr<DictationPlatform> platform = nullptr,
        std::shared_ptr<Clock> clock = nullptr, QObject *parent = nullptr);
    ~DictationSession() override;

    Phase phase() const { return m_phase; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    double level() const { return m_level; }

    // Begins dictation into the field when idle; returns at once.
    void start(TextBinding field, std::optional<QString> locale);
    // Ends dictation, keeping what was recognised.
    void stop();
    // Ends everything that runs, without changing the phase or the message and without feedback.
    void tearDown();
    // Ends dictation without feedback and returns to idle, keeping what was recognised (its field
    // went off screen).
    void stopQuietly();

    static double bufferLevel(const float *samples, qsizetype frames);
    static QString join(const QString &base, const QString &addition);

    static QString noRecognizerMessage();
    static QString noMicrophoneMessage();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> beginListening(std::optional<QString> locale, quint64 start);
    QCoro::Task<std::optional<QString>> requestPermissions();
    void beginRecognition();
    void endRecognition();
    void applyUpdate(const SegmentUpdate &update, qint64 id);
    void commitSegment();
    bool writeField(const QString &text);
    void fail(const QString &message);
    void startTimeout();

    void setPhase(Phase phase);
    void setErrorMessage(std::optional<QString> message);
    void setLevel(double level);

    std::shared_ptr<DictationPlatform> m_platform;
    std::shared_ptr<Clock> m_clock;
    Phase m_phase = Phase::idle;
    std::optional<QString> m_errorMessage;
    double m_level = 0;
    std::unique_ptr<AudioInput> m_input;
    std::shared_ptr<AudioSink> m_sink = std::make_shared<AudioSink>();
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::shared_ptr<RecognitionTask> m_task;
    QString m_committed;
    QString m_segment;
    std::optional<double> m_segmentStart;
    qint64 m_segmentID = 0;
    qint64 m_silentSegments = 0;
    std::optional<QString> m_lastFailure;
    std::optional<TextBinding> m_field;
    // What the session last put into the field: a different text there means the user edited it.
    QString m_lastWritten;
    quint64 m_starts = 0;
    quint64 m_timeoutGeneration = 0;
    bool m_timeoutActive = false;
    bool m_tearingDown = false;
};
