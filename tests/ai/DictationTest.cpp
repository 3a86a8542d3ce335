#include "app/ai/Dictation.h"
#include "app/ai/LocalDictation.h"
#include "tests/ai/AITestSupport.h"
#include "tests/support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <thread>

using Phase = DictationSession::Phase;
using Haptic = DictationPlatform::Haptic;
using Auth = DictationPlatform::SpeechAuthorization;

namespace {

// Runs the event loop several times, so that work queued while one pass handles its events gets
// its turn in a later pass.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class FakeAudioInput : public AudioInput
{
public:
    Format format {48000, 1};
    bool failStart = false;
    bool running = false;
    // Counts installations and is not lowered by removeTap(), so a second tap put in place of the
    // first still shows up as 2.
    int taps = 0;
    Tap tap;

    Format inputFormat() override { return format; }
    void installTap(int, Tap t) override
    {
        ++taps;
        tap = std::move(t);
    }
    void removeTap() override { tap = nullptr; }
    void start() override
    {
        // The raw device text is there to be hidden: the refusal test expects the session to show
        // its own sentence instead.
        if (failStart)
            throw std::runtime_error("device busy 0x80004005");
        running = true;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
};

// Does no recognition. It keeps the session's handler for the tests to call and records what the
// session asked of it: endAudio() and finish() set separate flags, because stopping and moving on
// to another segment are checked separately.
class ScriptedTask : public RecognitionTask
{
public:
    explicit ScriptedTask(SpeechRecognizer::Handler handler)
        : handler(std::move(handler))
    { }
    void append(const AudioBuffer &) override { ++buffers; }
    void endAudio() override { ended = true; }
    void finish() override { finished = true; }

    SpeechRecognizer::Handler handler;
    int buffers = 0;
    bool ended = false;
    bool finished = false;
};

class ScriptedRecognizer : public SpeechRecognizer
{
public:
    bool available = true;
    QString missing;
    // One entry for each recognize() call, oldest first. The last is the current segment, and
    // earlier ones stay alive here so that tests can send late results through them.
    QList<std::shared_ptr<ScriptedTask>> tasks;
    bool isAvailable() const override { return available; }
    QString missingPiece() const override { return missing; }
    std::shared_ptr<RecognitionTask> recognize(Handler handler) override
    {
        tasks << std::make_shared<ScriptedTask>(std::move(handler));
        return tasks.last();
    }
};

class FakePlatform : public DictationPlatform
{
public:
    // The defaults describe a device where everything is granted and English is supported, so a
    // test changes only the piece it is about.
    Auth status = Auth::authorized;
    bool microphone = true;
    std::shared_ptr<testsupport::ManualClock> microphoneGate; // when set, the answer waits a second on it
    std::shared_ptr<ScriptedRecognizer> english = std::make_shared<ScriptedRecognizer>();
    bool systemHasRecognizer = true;
    QList<std::optional<QString>> asked;
    QList<Haptic> haptics;
    // Not owned: it points into the object handed out by makeAudioInput(), is null before that
    // call, and is valid only as long as the receiver keeps that object.
    FakeAudioInput *input = nullptr;

    Auth speechAuthorizationStatus() override { return status; }
    // Differs from every status the tests set, so a session that starts from notDetermined is seen
    // to act on the answer to its request.
    QCoro::Task<Auth> requestSpeechAuthorization() override { co_return Auth::restricted; }
    QCoro::Task<bool> requestMicrophoneAccess() override
    {
        // Holding the answer back keeps a session in its preparing phase until the test advances
        // the gate, which leaves room for a stop or a second start in between.
        if (microphoneGate) {
            auto wait = microphoneGate->sleep(std::chrono::seconds(1));
            co_await std::move(wait);
        }
        co_return microphone;
    }
    std::shared_ptr<SpeechRecognizer> recognizer(std::optional<QString> locale) override
    {
        asked << locale;
        // A named locale is served only if it starts with "en"; no locale means the system
        // language, which systemHasRecognizer switches. Both ways lead to the same recogniser, so
        // asked is what tells them apart.
        if (locale)
            return locale->startsWith(QStringLiteral("en")) ? english : nullptr;
        return systemHasRecognizer ? english : nullptr;
    }
    std::unique_ptr<AudioInput> makeAudioInput() override
    {
        auto made = std::make_unique<FakeAudioInput>();
        input = made.get();
        return made;
    }
    void playHaptic(Haptic haptic) override { haptics << haptic; }
};

// A result that may still change. Without a start time the session has only the transcript to tell
// a new utterance from a revised one.
SegmentUpdate partial(const QString &text, std::optional<double> start = std::nullopt)
{
    SegmentUpdate u;
    u.transcript = text;
    u.startTime = start;
    return u;
}

SegmentUpdate finalResult(const QString &text)
{
    SegmentUpdate u = partial(text);
    u.isFinal = true;
    return u;
}

// The end of a segment without text. A benign end stands for plain silence, any other for a
// failure worth remembering.
SegmentUpdate ended(const QString &error, bool benign)
{
    SegmentUpdate u;
    u.error = error;
    u.isBenignEnd = benign;
    return u;
}

class Dictation : public ::testing::Test
{
protected:
    void start(const QString &initial = QString(), std::optional<QString> locale = QStringLiteral("en-US"))
    {
        field = initial;
        // The session holds no text field of its own: it reads through the first function and
        // writes through the second, so a test can change field behind its back.
        session.start({[this] { return field; }, [this](const QString &t) { field = t; }}, locale);
        settle();
    }
    // Sends an update from the current segment's task.
    void send(const SegmentUpdate &update)
    {
        // A failed assertion here leaves only send(), not the calling test, but it prevents last()
        // on an empty list.
        ASSERT_FALSE(platform->english->tasks.isEmpty());
        platform->english->tasks.last()->handler(update);
        settle();
    }

    // The platform and the clock are declared before the session because its initialiser uses
    // them, and members are built in order of declaration.
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    DictationSession session {platform, clock};
    QString field;
};

// Repeated calls have to be silent as well: the first stop() gives no haptic, and after start,
// start, stop there are two, one for each real change.
TEST_F(Dictation, StartAndStopChangeNothingWhenRepeated)
{
    session.stop();
    EXPECT_TRUE(platform->haptics.isEmpty());
    start();
    EXPECT_EQ(session.phase(), Phase::listening);
    EXPECT_EQ(platform->haptics, (QList<Haptic> {Haptic::alignment}));
    start();
    EXPECT_EQ(platform->english->tasks.size(), 1);
    EXPECT_EQ(platform->input->taps, 1);
    session.stop();
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_FALSE(platform->input->running);
    EXPECT_TRUE(platform->english->tasks.first()->ended);
    EXPECT_EQ(platform->haptics.size(), 2);
}

// The dictated text goes behind the text found at the start, with one space between them unless
// that text is empty or already ends in white space, as "Word " and "Line\n" do.
TEST_F(Dictation, PartialResultsReplaceEachOtherBehindTheFieldText)
{
    const struct
    {
        const char *initial;
        const char *expected;
    } cases[] = {{"Word", "Word hello there"}, {"Word ", "Word hello there"}, {"Line\n", "Line\nhello there"}, {"", "hello there"}};
    for (const auto &c : cases) {
        start(QString::fromUtf8(c.initial));
        send(partial(QStringLiteral("hello")));
        send(partial(QStringLiteral("hello there")));
        EXPECT_EQ(field, QString::fromUtf8(c.expected));
        session.stop();
        EXPECT_EQ(field, QString::fromUtf8(c.expected)); // the last partial stays
    }
}

TEST_F(Dictation, ANewUtteranceByTimeCommitsThePreviousSegment)
{
    start(QStringLiteral("A"));
    send(partial(QStringLiteral("one"), 1.0));
    send(partial(QStringLiteral("two"), 1.2)); // 0.2 s later: the same utterance, replaced
    EXPECT_EQ(field, QStringLiteral("A two"));
    send(partial(QStringLiteral("three"), 1.7)); // 0.5 s after the stored 1.2: commits "two"
    EXPECT_EQ(field, QStringLiteral("A two three"));

    session.stop();
    start(QStringLiteral("B"));
    send(partial(QStringLiteral("zero"), 0.0));
    send(partial(QStringLiteral("later"), 5.0)); // a stored time of 0 never commits by time
    EXPECT_EQ(field, QStringLiteral("B later"));
}

// Without times, a transcript counts as a new utterance when it is shorter than half the current
// segment and also begins differently. The segment has 30 characters, so the limit is 15;
// "abcdefghij" is short enough at 10 but shares the beginning.
TEST_F(Dictation, ARestartedTranscriptCommitsByLength)
{
    const QString segment = QStringLiteral("abcdefghij abcdefghij abcdefgh"); // 30
    const struct
    {
        const char *transcript;
        const char *expected;
    } cases[] = {
        {"zzzzzzzzzz", "abcdefghij abcdefghij abcdefgh zzzzzzzzzz"}, // 10 < 15 and a different start: commit
        {"zzzzzzzzzzzzzzz", "zzzzzzzzzzzzzzz"}, // 15, not less than half: replaced
        {"abcdefghij", "abcdefghij"}, // begins like the segment: replaced
    };
    for (const auto &c : cases) {
        start();
        send(partial(segment));
        send(partial(QString::fromUtf8(c.transcript)));
        EXPECT_EQ(field, QString::fromUtf8(c.expected)) << c.transcript;
        session.stop();
    }
}

TEST_F(Dictation, AFinalResultCommitsAndStartsTheNextSegment)
{
    start();
    send(finalResult(QStringLiteral("first")));
    ASSERT_EQ(platform->english->tasks.size(), 2);
    // The finished task is told so, and the second task already exists, so speech that follows
    // directly has somewhere to go.
    EXPECT_TRUE(platform->english->tasks.first()->finished);
    // A late partial from the ended task is ignored.
    platform->english->tasks.first()->handler(partial(QStringLiteral("stale")));
    settle();
    EXPECT_EQ(field, QStringLiteral("first"));
    send(partial(QStringLiteral("second")));
    EXPECT_EQ(field, QStringLiteral("first second"));

    // Audio goes to the current segment only.
    AudioBuffer buffer;
    buffer.channel0.assign(1024, 0.0f);
    platform->input->tap(buffer);
    EXPECT_EQ(platform->english->tasks.last()->buffers, 1);
    EXPECT_EQ(platform->english->tasks.first()->buffers, 0);
}

// The count is of silent segments in a row. Nine leave the session listening, "hi" sets the count
// back, and nine more still do; without the reset the first of those would have been the tenth.
TEST_F(Dictation, TenSilentSegmentsInARowStop)
{
    start();
    for (int i = 0; i < 9; ++i)
        send(ended(QStringLiteral("No speech was detected."), true));
    EXPECT_EQ(session.phase(), Phase::listening);
    send(finalResult(QStringLiteral("hi"))); // text resets the count
    for (int i = 0; i < 9; ++i)
        send(ended(QStringLiteral("No speech was detected."), true));
    EXPECT_EQ(session.phase(), Phase::listening);
    send(ended(QStringLiteral("No speech was detected."), true));
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_FALSE(session.errorMessage()); // only benign endings
    EXPECT_EQ(field, QStringLiteral("hi"));
}

// A failure does not stop dictation at once, but it counts towards the ten: one failure and nine
// silences end it. Its text is held back until then, and the later silences do not replace it.
TEST_F(Dictation, ARecordedFailureIsShownWhenSilenceStopsDictation)
{
    start();
    send(ended(QStringLiteral("The audio device went away."), false));
    EXPECT_EQ(session.phase(), Phase::listening);
    EXPECT_FALSE(session.errorMessage());
    for (int i = 0; i < 9; ++i)
        send(ended(QStringLiteral("No speech was detected."), true));
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_EQ(session.errorMessage(), QStringLiteral("The audio device went away."));
}

// The limit is 300 seconds, approached as 299 + 1 to pin the edge.
TEST_F(Dictation, StopsAfterFiveMinutesKeepingTheText)
{
    start();
    send(partial(QStringLiteral("still talking")));
    clock->advance(std::chrono::seconds(299));
    EXPECT_EQ(session.phase(), Phase::listening);
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_EQ(field, QStringLiteral("still talking"));

    // A stopped dictation's time-out does not end the next one.
    start();
    clock->advance(std::chrono::seconds(200));
    session.stop();
    start();
    // The first dictation's time-out would fall 300 seconds after its start. The second begins at
    // 200, so this advance reaches 350, past the old limit but only 150 into the new one.
    clock->advance(std::chrono::seconds(150));
    EXPECT_EQ(session.phase(), Phase::listening);
}

// Before writing, the session has to notice that the field no longer holds what it last wrote. It
// then gives up the update "one two" rather than overwrite the user's edit.
TEST_F(Dictation, TextTypedMeanwhileStopsDictationAndStaysAsTyped)
{
    start(QStringLiteral("Draft"));
    send(partial(QStringLiteral("one")));
    field = QStringLiteral("Draft one, edited by hand");
    send(partial(QStringLiteral("one two")));
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_EQ(field, QStringLiteral("Draft one, edited by hand"));
}

TEST_F(Dictation, RefusalsAndMissingPiecesEndWithOneSentence)
{
    const QString noRecognizer = DictationSession::noRecognizerMessage();
    const struct
    {
        std::function<void(FakePlatform &)> arrange;
        QString message;
    } cases[] = {
        {[](FakePlatform &p) { p.status = Auth::denied; },
            QStringLiteral("Speech recognition is turned off for Brevano. Turn it back on in Settings › Privacy & Security › Speech Recognition.")},
        {[](FakePlatform &p) { p.status = Auth::notDetermined; }, QStringLiteral("Speech recognition isn't allowed on this device.")},
        {[](FakePlatform &p) { p.microphone = false; },
            QStringLiteral("Microphone access is turned off for Brevano. Turn it back on in Settings › Privacy & Security › Microphone.")},
        {[](FakePlatform &p) { p.english->available = false; }, noRecognizer},
        {[](FakePlatform &p) {
             // With a missing piece named, its message takes the place of the general one that the
             // case above expects.
             p.english->available = false;
             p.english->missing = LocalDictation::SphinxRecognizer::missingModelMessage();
         },
            LocalDictation::SphinxRecognizer::missingModelMessage()},
        {[](FakePlatform &p) { p.input->format = {0, 1}; }, DictationSession::noMicrophoneMessage()},
        {[](FakePlatform &p) { p.input->format = {44100, 0}; }, DictationSession::noMicrophoneMessage()},
        {[](FakePlatform &p) { p.input->failStart = true; }, QStringLiteral("The microphone couldn't be started. Please try again.")},
    };
    for (const auto &c : cases) {
        // A new platform for each case keeps settings and recorded haptics from carrying over.
        platform = std::make_shared<FakePlatform>();
        DictationSession own(platform, clock);
        // Must follow the construction of the session: some cases set p.input, which is null until
        // the session has asked for its audio input.
        c.arrange(*platform);
        QString text = QStringLiteral("kept");
        own.start({[&] { return text; }, [&](const QString &t) { text = t; }}, QStringLiteral("en-GB"));
        settle();
        EXPECT_EQ(own.phase(), Phase::idle) << c.message.toStdString();
        EXPECT_EQ(own.errorMessage(), c.message);
        // Exactly one haptic, the generic one: a start that fails must not first give the
        // alignment cue of a successful start.
        EXPECT_EQ(platform->haptics, (QList<Haptic> {Haptic::generic}));
        EXPECT_FALSE(platform->input->running);
        EXPECT_EQ(text, QStringLiteral("kept"));
    }
}

// The field's language is tried first and the system language second, and falling back is not
// reported as an error.
TEST_F(Dictation, AnUnsupportedFieldLanguageUsesTheSystemLanguage)
{
    start(QString(), QStringLiteral("fr-FR"));
    EXPECT_EQ(session.phase(), Phase::listening);
    EXPECT_FALSE(session.errorMessage());
    EXPECT_EQ(platform->asked, (QList<std::optional<QString>> {QStringLiteral("fr-FR"), std::nullopt}));
    EXPECT_TRUE(platform->hasSystemRecognizer());
    // One whose model is not installed is still offered: its press names what to install.
    platform->english->available = false;
    EXPECT_TRUE(platform->hasSystemRecognizer());
    platform->systemHasRecognizer = false;
    EXPECT_FALSE(platform->hasSystemRecognizer());
}

// The first start is still waiting for permission when it is stopped and a second begins. Both
// waits end together, and the first must then find itself outdated and set up nothing.
TEST_F(Dictation, OverlappingStartsKeepOneTapOneTaskOneTimeout)
{
    // A clock separate from the session's, so releasing the permission answers does not use up any
    // dictation time.
    platform->microphoneGate = std::make_shared<testsupport::ManualClock>();
    start();
    EXPECT_EQ(session.phase(), Phase::preparing);
    session.stop();
    start();
    platform->microphoneGate->advance(std::chrono::seconds(1)); // both permission answers arrive
    settle();
    EXPECT_EQ(session.phase(), Phase::listening);
    EXPECT_EQ(platform->english->tasks.size(), 1);
    EXPECT_EQ(platform->input->taps, 1);
    EXPECT_EQ(clock->sleeperCount(), 1);
}

// The root mean square of a constant signal is its magnitude, so 0.05 gives 0.4 and -0.125 gives
// 1.0, whatever the sign. No samples, or samples that are not numbers, count as silence.
TEST(DictationLevel, RootMeanSquareTimesEight)
{
    std::vector<float> silence(1024, 0.0f);
    EXPECT_EQ(DictationSession::bufferLevel(silence.data(), 1024), 0.0);
    std::vector<float> quiet(1024, 0.05f);
    EXPECT_NEAR(DictationSession::bufferLevel(quiet.data(), 1024), 0.4, 1e-5); // single precision
    std::vector<float> loud(1024, -0.125f);
    EXPECT_EQ(DictationSession::bufferLevel(loud.data(), 1024), 1.0);
    EXPECT_EQ(DictationSession::bufferLevel(nullptr, 0), 0.0);
    std::vector<float> broken(4, std::nanf(""));
    EXPECT_EQ(DictationSession::bufferLevel(broken.data(), 4), 0.0);
}

// The whole language part has to match, with either separator, so "eng" is refused although it
// begins with "en". The "C" locale counts as English.
TEST(LocalDictation, EnglishLocalesOnly)
{
    for (const char *code : {"en", "en-US", "en_GB", "C"})
        EXPECT_TRUE(LocalDictation::isEnglish(QString::fromLatin1(code))) << code;
    for (const char *code : {"de-DE", "fr_FR", "eng", ""})
        EXPECT_FALSE(LocalDictation::isEnglish(QString::fromLatin1(code))) << code;
    const LocalDictation::SphinxRecognizer missingModel(QStringLiteral("/nonexistent"));
    EXPECT_FALSE(missingModel.isAvailable());
    // Installed without its recommended model, dictation names the package to install.
    EXPECT_EQ(missingModel.missingPiece(), LocalDictation::SphinxRecognizer::missingModelMessage());
    EXPECT_TRUE(missingModel.missingModelMessage().contains(u"pocketsphinx-en-us"));
}

TEST(LocalDictation, ResamplesToSixteenKilohertzMono)
{
    // The input is interleaved: 4800 frames are 9600 floats. At a third of the rate they become
    // about 1600 samples, and the tolerance leaves room for what the resampler holds back.
    LocalDictation::Resampler resampler(48000, 2);
    const std::vector<float> stereo(4800 * 2, 0.25f); // 0.1 s
    const std::vector<qint16> out = resampler.convert(stereo.data(), 4800);
    EXPECT_NEAR(double(out.size()), 1600.0, 64.0);
    ASSERT_FALSE(out.empty());
    // A quarter of full scale is 8192 in 16 bits, so this bound catches output that is silent or
    // scaled wrongly.
    EXPECT_GT(out.back(), 4000);
}

// ---- The real recogniser, fed from a recording instead of a microphone ----

std::vector<qint16> fixtureSamples()
{
    return LocalDictation::readRawRecording(QStringLiteral(BREVANO_FIXTURES_DIR "/goforward.raw"));
}

// Plays 16 kHz samples, then silence, into the tap on a thread of its own, in 1024-frame buffers.
class RecordingInput : public AudioInput
{
public:
    explicit RecordingInput(std::vector<qint16> samples)
        : m_samples(std::move(samples))
    { }
    // Joins the thread before the members go: the thread uses them, and destroying a std::thread
    // that is still joinable ends the program.
    ~RecordingInput() override { stop(); }
    Format inputFormat() override { return {16000, 1}; }
    void installTap(int, Tap tap) override { m_tap = std::move(tap); }
    // Leaves the tap in place, because the playing thread calls m_tap without a lock and clearing
    // it could collide with a buffer under way.
    void removeTap() override { }
    // Stays true after the last buffer has been played, until stop() joins the thread.
    bool isRunning() const override { return m_thread.joinable(); }
    void start() override
    {
        m_thread = std::thread([this] {
            std::vector<qint16> all = m_samples;
            // Three seconds of silence give the speech a clear end. The loop drops a last piece
            // shorter than 1024 samples, which can only be part of this silence.
            all.resize(all.size() + 16000 * 3, 0);
            // Like a microphone, audio arrives over time (here four times faster than spoken), so
            // the session's first segment is listening before the speech starts.
            for (size_t at = 0; at + 1024 <= all.size() && !m_stop; at += 1024) {
                // 1024 frames last 64 ms at 16 kHz, so a pause of 16 ms gives the fourfold speed.
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                AudioBuffer buffer;
                // The same sound goes out in two forms: 16-bit samples in speech, and floats from
                // -1 to just below 1 in channel0.
                buffer.speech.assign(all.begin() + qsizetype(at), all.begin() + qsizetype(at + 1024));
                for (qint16 s : buffer.speech)
                    buffer.channel0.push_back(s / 32768.0f);
                // Runs on the playing thread, not on the one that runs the session's event loop.
                m_tap(buffer);
            }
        });
    }
    void stop() override
    {
        // Set before the join so that the loop ends after the current buffer. It is not cleared
        // again, so an input plays only once.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::vector<qint16> m_samples;
    Tap m_tap;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
};

// Keeps the granted permissions of FakePlatform but ignores the locale. The inherited input
// pointer stays null, since this makeAudioInput() does not set it.
class RecordingPlatform : public FakePlatform
{
public:
    std::shared_ptr<SpeechRecognizer> recognizer(std::optional<QString>) override
    {
        return std::make_shared<LocalDictation::SphinxRecognizer>();
    }
    std::unique_ptr<AudioInput> makeAudioInput() override { return std::make_unique<RecordingInput>(fixtureSamples()); }
};

TEST(LocalDictation, RecognisesTheRecordingThroughASession)
{
    if (!LocalDictation::modelIsInstalled())
        GTEST_SKIP() << "the English speech model is not installed";
    ASSERT_FALSE(fixtureSamples().empty());
    auto platform = std::make_shared<RecordingPlatform>();
    DictationSession session(platform, nullptr);
    QString field = QStringLiteral("Note:");
    // Every text written to the field, printed on failure to show how the transcript developed.
    QStringList seen;
    session.start({[&] { return field; },
                      [&](const QString &t) {
                          field = t;
                          seen << t;
                      }},
        QStringLiteral("en-US"));
    QElapsedTimer timer;
    timer.start();
    // Keeps the event loop turning while the other thread plays, and leaves as soon as the text is
    // right; 60 seconds is the limit for slow machines.
    while (field != QStringLiteral("Note: go forward ten meters") && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(field, QStringLiteral("Note: go forward ten meters")) << seen.join(" | ").toStdString();
    EXPECT_EQ(session.phase(), Phase::listening);
    session.stop();
    EXPECT_EQ(field, QStringLiteral("Note: go forward ten meters"));
}

} // namespace
