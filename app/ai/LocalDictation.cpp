/*
 * Turns English speech into text on the machine itself: the microphone is read on one thread, and
 * PocketSphinx decodes on another. QtAudioInput gives its tap buffers that also hold 16 kHz mono
 * samples; a SphinxTask queues those samples for its worker, which reports partial text, a final
 * result or an error. The tap runs on the audio thread and the handler on the worker, so receivers
 * must do their own hand-over. Tasks with the same model folder share one Decoder and hold its
 * lock for a whole utterance, so they run one after another.
 */
#include "app/ai/LocalDictation.h"

#include "app/core/OwnedThread.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMediaDevices>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <pocketsphinx.h>
}

namespace LocalDictation {

AudioInputError::AudioInputError(QString detail)
    : BrevanoError(QStringLiteral("The microphone couldn't be started. Please try again."), std::move(detail))
{ }

QString modelFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

namespace {

QString acousticModel(const QString &folder)
{
    return folder + QStringLiteral("/en-us");
}
QString languageModel(const QString &folder)
{
    return folder + QStringLiteral("/en-us.lm.bin");
}
QString dictionary(const QString &folder)
{
    return folder + QStringLiteral("/cmudict-en-us.dict");
}

bool installedIn(const QString &folder)
{
    // Looks for the files only and does not load them, so Decoder::get() can still fail
    // afterwards. The acoustic model is a folder, and its "mdef" file stands for it.
    return QFileInfo(acousticModel(folder) + QStringLiteral("/mdef")).isFile() && QFileInfo(languageModel(folder)).isFile()
        && QFileInfo(dictionary(folder)).isFile();
}

// Samples per second, used both for the resampler's output and for measuring silence. It is
// PocketSphinx's default input rate, and get() sets no other, so the two must stay equal.
constexpr int speechRate = 16000;

// One decoder per model folder, shared by the tasks of a run: loading the model takes a while,
// and only one utterance is decoded at a time.
class Decoder
{
public:
    explicit Decoder(QString folder)
        : m_folder(std::move(folder))
    { }
    ~Decoder()
    {
        if (m_ps)
            ps_free(m_ps);
    }

    // Held from the start of an utterance to its end and not just around get(), because the
    // decoder keeps the state of the utterance in progress.
    std::mutex lock;
    // The decoder, made on first use; null when the model cannot be loaded. Call under `lock`.
    ps_decoder_t *get()
    {
        if (!m_tried) {
            // Set before loading, so a failure is remembered too: later calls return null at once
            // instead of loading again.
            m_tried = true;
            const QByteArray hmm = acousticModel(m_folder).toLocal8Bit();
            const QByteArray lm = languageModel(m_folder).toLocal8Bit();
            const QByteArray dict = dictionary(m_folder).toLocal8Bit();
            // Names and values alternate, and the final nullptr ends the list. The byte arrays
            // above are named so that the pointers into them stay valid during the call.
            cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                "-dict", dict.constData(), "-logfn", "/dev/null", nullptr);
            if (config) {
                m_ps = ps_init(config);
                // ps_init keeps its own reference to the configuration, so this one is released
                // whether or not it succeeded.
                cmd_ln_free_r(config);
            }
        }
        return m_ps;
    }

    static std::shared_ptr<Decoder> forFolder(const QString &folder)
    {
        // Loaded once per run and never freed: a worker may still be decoding when the program ends.
        static std::mutex guard;
        static auto *decoders = new std::map<QString, std::shared_ptr<Decoder>>();
        // Protects the map only. The model is loaded later under the Decoder's own lock, so a slow
        // load does not hold up a lookup of another folder.
        std::lock_guard lock(guard);
        std::shared_ptr<Decoder> &decoder = (*decoders)[folder];
        if (!decoder)
            decoder = std::make_shared<Decoder>(folder);
        return decoder;
    }

private:
    QString m_folder;
    bool m_tried = false;
    ps_decoder_t *m_ps = nullptr;
};

// The time of the first word of the current hypothesis, in seconds from the utterance's start.
std::optional<double> firstWordTime(ps_decoder_t *ps)
{
    for (ps_seg_t *seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        const char *word = ps_seg_word(seg);
        // Silence and noise appear in the list as entries starting with "<" or "["; they are not
        // words.
        if (word && word[0] != '<' && word[0] != '[') {
            int start = 0;
            int end = 0;
            ps_seg_frames(seg, &start, &end);
            // Leaving the loop early means freeing the iterator by hand; ps_seg_next frees it when
            // it reaches the end.
            ps_seg_free(seg);
            // The decoder's default is 100 frames a second, so a word starting at frame 150 gives
            // 1.5.
            return start / 100.0;
        }
    }
    return std::nullopt;
}

QString hypothesis(ps_decoder_t *ps)
{
    const char *text = ps_get_hyp(ps, nullptr);
    return text ? QString::fromUtf8(text).simplified() : QString();
}

// One utterance on a worker thread of its own. The worker owns the task's state, so ending a
// task never waits for it (the first task may still be loading the model): it stops at its next
// buffer, and the session ignores anything it still says.
class SphinxTask final : public RecognitionTask
{
public:
    SphinxTask(std::shared_ptr<Decoder> decoder, SpeechRecognizer::Handler handler)
        : m_state(std::make_shared<State>())
    {
        // Both are set before the thread starts and not changed afterwards, so the worker reads
        // them without the lock.
        m_state->decoder = std::move(decoder);
        m_state->handler = std::move(handler);
        // Not waited for by the task; the process's end stops it and waits for it.
        const std::weak_ptr<State> stopped = m_state;
        // The worker holds a shared pointer, which keeps the state alive after the task is gone.
        // The stop callback holds a weak one, so it does not prolong that life and does nothing
        // once the worker has ended.
        OwnedThread([state = m_state] { run(*state); },
            [stopped] {
                if (const auto state = stopped.lock())
                    stop(*state);
            })
            .release();
    }
    ~SphinxTask() override { finish(); }

    void append(const AudioBuffer &buffer) override
    {
        if (buffer.speech.empty())
            return;
        {
            std::lock_guard lock(m_state->lock);
            // Tested under the same lock that guards the queue, so no buffer gets in after the end
            // was signalled.
            if (m_state->ended)
                return;
            m_state->queue.push_back(buffer.speech);
        }
        // Notified after the lock is released, so the woken worker does not run straight into it.
        m_state->wake.notify_one();
    }
    // The worker still decodes the buffers already queued, whereas finish() makes it leave them.
    void endAudio() override { end(false); }
    void finish() override { end(true); }

private:
    struct State
    {
        std::shared_ptr<Decoder> decoder;
        SpeechRecognizer::Handler handler;
        // Guards the queue and the two flags below.
        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::vector<qint16>> queue;
        bool ended = false;
        bool finished = false;
    };

    void end(bool finish)
    {
        {
            std::lock_guard lock(m_state->lock);
            m_state->ended = true;
            // Once set it stays set: a later endAudio() cannot turn a finished task back into one
            // that drains its queue.
            m_state->finished = m_state->finished || finish;
        }
        m_state->wake.notify_one();
    }

    static void stop(State &state)
    {
        {
            std::lock_guard lock(state.lock);
            state.ended = true;
            state.finished = true;
        }
        state.wake.notify_one();
    }

    static void run(State &state)
    {
        // Waits here while another task uses the same decoder or loads the model. Buffers appended
        // meanwhile collect in the queue and are decoded once the lock is free. It is taken before
        // state.lock; keep that order.
        std::unique_lock decoderLock(state.decoder->lock);
        ps_decoder_t *ps = state.decoder->get();
        if (!ps) {
            SegmentUpdate update;
            update.error = QStringLiteral("The speech model couldn't be loaded.");
            state.handler(update);
            return;
        }
        ps_start_utt(ps);
        bool heard = false;
        qint64 samples = 0;
        QString last;
        for (;;) {
            std::vector<qint16> chunk;
            {
                std::unique_lock lock(state.lock);
                // The condition is tested before sleeping and after each wake-up, so neither an
                // early notification nor a spurious one does harm.
                state.wake.wait(lock, [&state] { return !state.queue.empty() || state.ended; });
                if (state.finished || state.queue.empty())
                    break; // ended by the session: nothing more to say
                // Taken out of the queue so that decoding runs without the lock and append() is
                // not blocked by it.
                chunk = std::move(state.queue.front());
                state.queue.pop_front();
            }
            ps_process_raw(ps, chunk.data(), chunk.size(), FALSE, FALSE);
            samples += qint64(chunk.size());
            const bool inSpeech = ps_get_in_speech(ps);
            // Stays true once speech has begun. For buffers that are silent, speech, speech,
            // silent, the fourth finds `heard` true and `inSpeech` false, which marks the end of
            // the utterance.
            heard = heard || inSpeech;
            const QString text = hypothesis(ps);
            // Unchanged text is not reported again, so the handler hears only of real changes.
            if (!text.isEmpty() && text != last) {
                last = text;
                SegmentUpdate update;
                update.transcript = text;
                update.startTime = firstWordTime(ps);
                state.handler(update);
            }
            if (heard && !inSpeech) {
                // Must come before the text is read: ending the utterance lets the decoder finish
                // its search, so the final text can differ from the last partial one.
                ps_end_utt(ps);
                SegmentUpdate update;
                update.transcript = hypothesis(ps);
                update.startTime = firstWordTime(ps);
                update.isFinal = true;
                state.handler(update);
                return;
            }
            // Silence is measured by the audio received and not by a clock: each second of the
            // spell stands for 16000 samples. The 64-bit product cannot overflow as an int might.
            if (!heard && samples >= qint64(noSpeechSpell.count()) * speechRate) {
                ps_end_utt(ps);
                SegmentUpdate update;
                update.error = QStringLiteral("No speech was detected.");
                update.isBenignEnd = true;
                state.handler(update);
                return;
            }
        }
        // The decoder is shared, and an utterance left open would keep the next task from starting
        // its own, so each way out after ps_start_utt closes it.
        ps_end_utt(ps);
    }

    std::shared_ptr<State> m_state;
};

// The default microphone, read on a thread of its own.
class QtAudioInput final : public AudioInput
{
public:
    ~QtAudioInput() override { stop(); }

    Format inputFormat() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return {};
        const QAudioFormat format = device.preferredFormat();
        return {double(format.sampleRate()), format.channelCount()};
    }
    void installTap(int bufferFrames, Tap tap) override
    {
        std::lock_guard lock(m_tapLock);
        m_frames = bufferFrames;
        m_tap = std::move(tap);
    }
    void removeTap() override
    {
        // read() holds this lock while it calls the tap, so once removeTap() returns no call is in
        // progress. For the same reason a tap must not install or remove a tap itself: it would
        // wait for its own lock.
        std::lock_guard lock(m_tapLock);
        m_tap = nullptr;
    }
    bool isRunning() const override { return m_thread != nullptr; }

    void start() override
    {
        if (m_thread)
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            throw AudioInputError(QStringLiteral("no default audio input"));
        QAudioFormat format = device.preferredFormat();
        // Float is tried first and 16-bit is the fallback; read() turns either into floats.
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            format.setSampleFormat(QAudioFormat::Int16);
        m_thread = std::make_unique<QThread>();
        // Has no parent, since Qt refuses to move an object that has one. It serves to run code on
        // the audio thread.
        m_context = new QObject;
        m_context->moveToThread(m_thread.get());
        m_thread->start();
        QString error;
        // The source is created on the audio thread so that its signals are handled there. The
        // blocking call makes it possible to capture locals by reference and to read `error`
        // straight after. Called from the audio thread itself, it would deadlock.
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                m_source = new QAudioSource(device, format);
                m_resampler = std::make_unique<Resampler>(format.sampleRate(), format.channelCount());
                m_format = format;
                QIODevice *io = m_source->start();
                if (!io || m_source->error() != QAudio::NoError) {
                    error = QStringLiteral("audio source error %1").arg(int(m_source->error()));
                    return;
                }
                // With m_source as the context object, the connection ends when the source is
                // deleted.
                QObject::connect(io, &QIODevice::readyRead, m_source, [this, io] { read(io->readAll()); });
            },
            Qt::BlockingQueuedConnection);
        if (!error.isEmpty()) {
            // Takes the thread down again, so isRunning() is false and a later start() begins
            // afresh.
            stop();
            throw AudioInputError(error);
        }
    }

    void stop() override
    {
        if (!m_thread)
            return;
        // Both objects are deleted on the thread they live on, and before quit(): without an event
        // loop this blocking call would never return.
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                if (m_source)
                    m_source->stop();
                delete m_source;
                m_source = nullptr;
                delete m_context;
                m_context = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread->quit();
        // A QThread must not be destroyed while it runs. The wait also ensures that read() is no
        // longer using the resampler and pending samples cleared below.
        m_thread->wait();
        m_thread.reset();
        m_resampler.reset();
        m_pending.clear();
    }

private:
    // Decodes the bytes to float frames and hands them on in buffers of the tap's size.
    void read(const QByteArray &bytes)
    {
        const int channels = m_format.channelCount();
        const int bytesPerFrame = m_format.bytesPerFrame();
        if (channels <= 0 || bytesPerFrame <= 0)
            return;
        const qsizetype frames = bytes.size() / bytesPerFrame;
        for (qsizetype f = 0; f < frames; ++f) {
            // Samples are interleaved: in 16-bit stereo a frame has 4 bytes, so the second channel
            // of frame 3 starts at byte 3 * 4 + 2 = 14.
            for (int c = 0; c < channels; ++c)
                m_pending.push_back(m_format.normalizedSampleValue(bytes.constData() + f * bytesPerFrame + c * m_format.bytesPerSample()));
        }
        std::lock_guard lock(m_tapLock);
        // Counts samples, not frames: 1024 frames of stereo make 2048. The minimum of 1 keeps a
        // tap size of 0 from giving an empty chunk and an endless loop.
        const size_t chunk = size_t(std::max(1, m_frames)) * size_t(channels);
        while (m_pending.size() >= chunk) {
            AudioBuffer buffer;
            buffer.channel0.reserve(size_t(m_frames));
            // Stepping by the channel count picks the first channel only, while `speech` is made
            // from all of them.
            for (size_t i = 0; i < chunk; i += size_t(channels))
                buffer.channel0.push_back(m_pending[i]);
            buffer.speech = m_resampler->convert(m_pending.data(), m_frames);
            // Removed even when no tap is installed, so samples do not pile up.
            m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(chunk));
            if (m_tap)
                m_tap(buffer);
        }
    }

    // Also serves as the running flag: set by start(), cleared by stop().
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    QAudioSource *m_source = nullptr; // lives on m_thread
    QAudioFormat m_format;
    std::unique_ptr<Resampler> m_resampler;
    // Interleaved samples left over from earlier reads, waiting until they fill a buffer of the
    // tap's size.
    std::vector<float> m_pending;
    std::mutex m_tapLock;
    int m_frames = 1024;
    Tap m_tap;
};

class LocalPlatform final : public DictationPlatform
{
public:
    // Nothing is asked of the system here, and the two requests below also agree at once. A
    // missing microphone is noticed in start(), which throws.
    SpeechAuthorization speechAuthorizationStatus() override { return SpeechAuthorization::authorized; }
    QCoro::Task<SpeechAuthorization> requestSpeechAuthorization() override { co_return SpeechAuthorization::authorized; }
    QCoro::Task<bool> requestMicrophoneAccess() override { co_return true; }
    std::shared_ptr<SpeechRecognizer> recognizer(std::optional<QString> locale) override
    {
        const QString language = locale ? *locale : QLocale::system().name();
        // Other languages get a null recognizer, which the caller must expect. Whether the model
        // is installed is a separate question, answered by isAvailable().
        if (!isEnglish(language))
            return nullptr;
        return std::make_shared<SphinxRecognizer>();
    }
    std::unique_ptr<AudioInput> makeAudioInput() override { return std::make_unique<QtAudioInput>(); }
};

} // namespace

bool modelIsInstalled()
{
    return installedIn(modelFolder());
}

bool isEnglish(const QString &locale)
{
    // Names of the plain system locale without a language; they are treated as English.
    if (locale == u"C" || locale == u"POSIX")
        return true;
    // Cut at both separators, so "en-GB", "en_US" and "EN" all give "en". The whole code is
    // compared, so "eng" does not pass.
    const QString language = locale.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    return language == u"en";
}

struct Resampler::Impl
{
    SwrContext *context = nullptr;
    int sampleRate = 0;
};

Resampler::Resampler(int sampleRate, int channels)
    : d(std::make_unique<Impl>())
{
    d->sampleRate = sampleRate;
    AVChannelLayout in {};
    av_channel_layout_default(&in, channels);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_MONO;
    swr_alloc_set_opts2(&d->context, &out, AV_SAMPLE_FMT_S16, speechRate, &in, AV_SAMPLE_FMT_FLT, sampleRate, 0, nullptr);
    // A context that cannot be initialised is freed and becomes null, so convert() needs to test
    // only for null.
    if (d->context && swr_init(d->context) < 0)
        swr_free(&d->context);
    av_channel_layout_uninit(&in);
}

Resampler::~Resampler()
{
    swr_free(&d->context);
}

std::vector<qint16> Resampler::convert(const float *interleaved, int frames)
{
    if (!d->context || frames <= 0)
        return {};
    // An upper bound that includes samples the resampler still holds, with a little room to spare.
    // At 48 kHz, 1024 frames come to about 341 samples; the remainder stays inside for the next
    // call, which is why one Resampler must serve a whole stream.
    const int capacity = int(swr_get_out_samples(d->context, frames)) + 16;
    std::vector<qint16> out(size_t(std::max(capacity, 0)));
    auto *outData = reinterpret_cast<uint8_t *>(out.data());
    const auto *inData = reinterpret_cast<const uint8_t *>(interleaved);
    const int produced = swr_convert(d->context, &outData, capacity, &inData, frames);
    // Shrinks to what was written; an error gives a negative count and so an empty result.
    out.resize(size_t(std::max(produced, 0)));
    return out;
}

SphinxRecognizer::SphinxRecognizer(QString modelFolder)
    : m_folder(std::move(modelFolder))
{ }

bool SphinxRecognizer::isAvailable() const
{
    // Looks at the disk on each call, so a change in the installed files shows up at once.
    return installedIn(m_folder);
}

QString SphinxRecognizer::missingPiece() const
{
    return installedIn(m_folder) ? QString() : missingModelMessage();
}

QString SphinxRecognizer::missingModelMessage()
{
    return QStringLiteral("Dictation needs the English speech model, which isn't installed. Install the "
                          "package pocketsphinx-en-us and try again.");
}

std::shared_ptr<RecognitionTask> SphinxRecognizer::recognize(Handler handler)
{
    // Returns at once: the worker thread starts here and does any loading itself.
    return std::make_shared<SphinxTask>(Decoder::forFolder(m_folder), std::move(handler));
}

QString decodeRecording(const std::vector<qint16> &samples)
{
    std::shared_ptr<Decoder> decoder = Decoder::forFolder(modelFolder());
    // Runs on the calling thread and waits for a dictation that is using the same decoder.
    std::lock_guard lock(decoder->lock);
    ps_decoder_t *ps = decoder->get();
    if (!ps)
        return {};
    ps_start_utt(ps);
    // The last argument says that this is the whole utterance, unlike the live worker, which feeds
    // it piece by piece.
    ps_process_raw(ps, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(ps);
    return hypothesis(ps);
}

std::vector<qint16> readRawRecording(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Two bytes make a sample, so an odd last byte is dropped.
    std::vector<qint16> samples(size_t(bytes.size()) / 2);
    // The low byte comes first: 0x34 0x12 gives 0x1234. The casts to quint8 prevent sign
    // extension, by which a low byte of 0xFF would fill the high byte with ones.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(quint8(bytes[qsizetype(2 * i)]) | (quint8(bytes[qsizetype(2 * i + 1)]) << 8));
    return samples;
}

std::shared_ptr<DictationPlatform> makePlatform()
{
    return std::make_shared<LocalPlatform>();
}

} // namespace LocalDictation
