#include "app/ai/Dictation.h"

#include "app/ai/Characters.h"
#include "app/ai/LocalDictation.h"
#include "app/core/UserFacing.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cmath>

namespace {

std::shared_ptr<DictationPlatform> &systemPlatform()
{
    static std::shared_ptr<DictationPlatform> platform;
    return platform;
}

// Runs `work` on the main thread later; nothing runs when the application is gone.
template <typename Work> void onMainThread(Work work)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

bool DictationPlatform::hasSystemRecognizer()
{
    // A recogniser that lacks a piece (a speech model not installed) still counts: its button is
    // offered, and pressing it says what to install rather than the button silently missing.
    return this->recognizer(std::nullopt) != nullptr;
}

std::shared_ptr<DictationPlatform> DictationPlatform::system()
{
    if (!systemPlatform())
        systemPlatform() = LocalDictation::makePlatform();
    return systemPlatform();
}

void DictationPlatform::setSystem(std::shared_ptr<DictationPlatform> platform)
{
    systemPlatform() = std::move(platform);
}

void AudioSink::setRequest(std::shared_ptr<RecognitionTask> request)
{
    std::shared_ptr<RecognitionTask> previous;
    {
        std::lock_guard lock(m_lock);
        previous = std::exchange(m_request, std::move(request));
    }
}

void AudioSink::append(const AudioBuffer &buffer)
{
    std::shared_ptr<RecognitionTask> request;
    {
        std::lock_guard lock(m_lock);
        request = m_request;
    }
    if (request)
        request->append(buffer);
}

DictationSession::DictationSession(std::shared_ptr<DictationPlatform> platform, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_platform(platform ? std::move(platform) : DictationPlatform::system())
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_input(m_platform->makeAudioInput())
{ }

DictationSession::~DictationSession()
{
    // The field owner tears the session down first; this only makes sure nothing keeps running.
    m_field.reset();
    tearDown();
}

QString DictationSession::noRecognizerMessage()
{
    return QStringLiteral(
        "Speech recognition isn't available right now. Check your internet connection, or add the language in System Settings.");
}

QString DictationSession::noMicrophoneMessage()
{
    return QStringLiteral("No microphone is available. Connect one and try again.");
}

void DictationSession::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT changed();
}

void DictationSession::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT changed();
}

void DictationSession::setLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    Q_EMIT changed();
}

void DictationSession::start(TextBinding field, std::optional<QString> locale)
{
    if (m_phase != Phase::idle)
        return;
    setErrorMessage(std::nullopt);
    setPhase(Phase::preparing);
    m_committed = field.get();
    m_lastWritten = m_committed;
    m_segment.clear();
    m_segmentStart.reset();
    m_silentSegments = 0;
    m_lastFailure.reset();
    m_field = std::move(field);
    // A start counter: a start whose permission answer arrives after a newer start does nothing,
    // so overlapping starts keep one tap, one recognition task and one time-out.
    const quint64 number = ++m_starts;
    beginListening(std::move(locale), number);
}

QCoro::Task<std::optional<QString>> DictationSession::requestPermissions()
{
    DictationPlatform::SpeechAuthorization status = m_platform->speechAuthorizationStatus();
    if (status == DictationPlatform::SpeechAuthorization::notDetermined) {
        auto ask = m_platform->requestSpeechAuthorization();
        status = co_await std::move(ask);
    }
    switch (status) {
    case DictationPlatform::SpeechAuthorization::authorized: {
        auto microphone = m_platform->requestMicrophoneAccess();
        const bool granted = co_await std::move(microphone);
        if (granted)
            co_return std::nullopt;
        co_return QStringLiteral(
            "Microphone access is turned off for Brevano. Turn it back on in Settings › Privacy & Security › Microphone.");
    }
    case DictationPlatform::SpeechAuthorization::denied:
        co_return QStringLiteral("Speech recognition is turned off for Brevano. Turn it back on in Settings › Privacy & "
                                 "Security › Speech Recognition.");
    default:
        co_return QStringLiteral("Speech recognition isn't allowed on this device.");
    }
}

QCoro::Task<void> DictationSession::beginListening(std::optional<QString> locale, quint64 number)
{
    QPointer<DictationSession> self(this);
    auto permissions = requestPermissions();
    const std::optional<QString> refusal = co_await std::move(permissions);
    if (!self)
        co_return;
    if (refusal) {
        setErrorMessage(refusal);
        if (m_phase != Phase::idle)
            setPhase(Phase::idle);
        m_platform->playHaptic(DictationPlatform::Haptic::generic);
        co_return;
    }
    if (m_phase != Phase::preparing || number != m_starts)
        co_return;

    std::shared_ptr<SpeechRecognizer> recognizer = locale ? m_platform->recognizer(locale) : nullptr;
    if (!recognizer)
        recognizer = m_platform->recognizer(std::nullopt);
    if (!recognizer || !recognizer->isAvailable()) {
        const QString missing = recognizer ? recognizer->missingPiece() : QString();
        fail(missing.isEmpty() ? noRecognizerMessage() : missing);
        co_return;
    }
    m_recognizer = recognizer;

    const AudioInput::Format format = m_input->inputFormat();
    if (!(format.sampleRate > 0) || format.channelCount <= 0) {
        fail(noMicrophoneMessage());
        co_return;
    }
    m_input->removeTap();
    const std::shared_ptr<AudioSink> sink = m_sink;
    m_input->installTap(1024, [sink, self](const AudioBuffer &buffer) {
        sink->append(buffer);
        const double level = bufferLevel(buffer.channel0.data(), qsizetype(buffer.channel0.size()));
        onMainThread([self, level] {
            if (self)
                self->setLevel(level);
        });
    });
    try {
        m_input->start();
    } catch (const std::exception &error) {
        fail(UserFacing::report(error, UserFacing::Activity::microphone, QStringLiteral("ai/Dictation.cpp"), __LINE__));
        co_return;
    }
    setPhase(Phase::listening);
    beginRecognition();
    m_platform->playHaptic(DictationPlatform::Haptic::alignment);
    startTimeout();
}

void DictationSession::startTimeout()
{
    const quint64 generation = ++m_timeoutGeneration;
    m_timeoutActive = true;
    auto run = [](QPointer<DictationSession> self, std::shared_ptr<Clock> clock, quint64 generation) -> QCoro::Task<void> {
        auto sleep = clock->sleep(std::chrono::seconds(300));
        co_await std::move(sleep);
        if (self && self->m_timeoutActive && self->m_timeoutGeneration == generation)
            self->stop();
    };
    run(QPointer<DictationSession>(this), m_clock, generation);
}

void DictationSession::beginRecognition()
{
    if (!m_recognizer || m_phase != Phase::listening)
        return;
    m_segment.clear();
    m_segmentStart.reset();
    const qint64 id = ++m_segmentID;
    QPointer<DictationSession> self(this);
    std::shared_ptr<RecognitionTask> task = m_recognizer->recognize([self, id](const SegmentUpdate &update) {
        onMainThread([self, id, update] {
            if (self)
                self->applyUpdate(update, id);
        });
    });
    m_task = task;
    m_sink->setRequest(task);
}

void DictationSession::endRecognition()
{
    ++m_segmentID;
    m_sink->setRequest(nullptr);
    if (std::shared_ptr<RecognitionTask> task = std::exchange(m_task, nullptr)) {
        task->endAudio();
        task->finish();
    }
}

void DictationSession::applyUpdate(const SegmentUpdate &update, qint64 id)
{
    if (id != m_segmentID)
        return;
    if (update.transcript && !update.transcript->isEmpty()) {
        const QString &transcript = *update.transcript;
        const bool newUtterance = m_segmentStart && *m_segmentStart > 0 && update.startTime && *update.startTime > 0
            && *update.startTime > *m_segmentStart + 0.3;
        if (newUtterance) {
            commitSegment();
        } else {
            const qsizetype segmentLength = Characters::count(m_segment);
            const qsizetype transcriptLength = Characters::count(transcript);
            const qsizetype n = std::min<qsizetype>(10, transcriptLength);
            if (segmentLength >= 25 && transcriptLength * 2 < segmentLength
                && Characters::prefix(m_segment, n) != Characters::prefix(transcript, n))
                commitSegment();
        }
        if (m_phase == Phase::idle)
            return; // the user edited the field and dictation stopped
        if (update.startTime)
            m_segmentStart = update.startTime;
        m_segment = transcript;
        if (!writeField(join(m_committed, m_segment)))
            return;
    }
    if (update.isFinal || update.error) {
        const bool hadText = !m_segment.isEmpty();
        commitSegment();
        endRecognition();
        if (m_phase != Phase::listening)
            return;
        if (update.error && !update.isBenignEnd)
            m_lastFailure = update.error;
        m_silentSegments = hadText ? 0 : m_silentSegments + 1;
        if (m_silentSegments > 9) {
            if (m_lastFailure)
                setErrorMessage(m_lastFailure);
            stop();
        } else {
            beginRecognition();
        }
    }
}

void DictationSession::commitSegment()
{
    if (m_segment.isEmpty())
        return;
    m_committed = join(m_committed, m_segment);
    m_segment.clear();
    m_segmentStart.reset();
    writeField(m_committed);
}

bool DictationSession::writeField(const QString &text)
{
    if (!m_field)
        return false;
    // Text the user typed meanwhile is theirs: stop dictating instead of writing over it.
    if (m_field->get() != m_lastWritten) {
        m_field.reset();
        if (!m_tearingDown)
            stop();
        return false;
    }
    m_lastWritten = text;
    m_field->set(text);
    return true;
}

void DictationSession::tearDown()
{
    m_tearingDown = true;
    m_timeoutActive = false;
    ++m_timeoutGeneration;
    if (m_input && m_input->isRunning())
        m_input->stop();
    if (m_input)
        m_input->removeTap();
    commitSegment();
    endRecognition();
    m_recognizer.reset();
    setLevel(0);
    m_field.reset();
    m_tearingDown = false;
}

void DictationSession::stopQuietly()
{
    if (m_phase == Phase::idle)
        return;
    tearDown();
    setPhase(Phase::idle);
}

void DictationSession::stop()
{
    if (m_phase == Phase::idle)
        return;
    tearDown();
    setPhase(Phase::idle);
    m_platform->playHaptic(DictationPlatform::Haptic::alignment);
}

void DictationSession::fail(const QString &message)
{
    tearDown();
    setErrorMessage(message);
    setPhase(Phase::idle);
    m_platform->playHaptic(DictationPlatform::Haptic::generic);
}

double DictationSession::bufferLevel(const float *samples, qsizetype frames)
{
    if (!samples || frames <= 0)
        return 0;
    float sum = 0;
    for (qsizetype i = 0; i < frames; ++i)
        sum += samples[i] * samples[i];
    const float rms = std::sqrt(sum / float(frames));
    const float value = rms * 8.0f;
    if (std::isnan(value))
        return 0;
    return std::clamp(double(value), 0.0, 1.0);
}

QString DictationSession::join(const QString &base, const QString &addition)
{
    if (base.isEmpty())
        return addition;
    if (base.endsWith(u' ') || base.endsWith(u'\n'))
        return base + addition;
    return base + u' ' + addition;
}
