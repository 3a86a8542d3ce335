#pragma once

#include "app/ai/Dictation.h"
#include "app/core/BrevanoError.h"

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

// Dictation on this computer: the default microphone through Qt Multimedia on its own thread,
// resampled to 16 kHz mono, and PocketSphinx's US English model on its own thread.
namespace LocalDictation {

class AudioInputError : public BrevanoError
{
public:
    explicit AudioInputError(QString detail);
};

// Where the English acoustic model, language model and dictionary live.
QString modelFolder();
bool modelIsInstalled();
// English locales only ("en", "en-GB", "en_US"); the C locale counts as English.
bool isEnglish(const QString &locale);

// A segment with no speech for this long ends as a benign end.
constexpr std::chrono::seconds noSpeechSpell {4};

// Converts interleaved float audio of any rate and channel count to 16 kHz mono 16-bit samples.
class Resampler
{
public:
    Resampler(int sampleRate, int channels);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;
    std::vector<qint16> convert(const float *interleaved, int frames);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// PocketSphinx recognition: each task decodes one utterance. Partial hypotheses are updates, the
// end of the utterance is the final result, and no speech for `noSpeechSpell` is a benign end.
// Audio must be 16 kHz mono.
class SphinxRecognizer : public SpeechRecognizer
{
public:
    explicit SphinxRecognizer(QString modelFolder = LocalDictation::modelFolder());
    bool isAvailable() const override;
    QString missingPiece() const override;
    std::shared_ptr<RecognitionTask> recognize(Handler handler) override;

    // What dictation says when the English model is not installed (the package recommends it only).
    static QString missingModelMessage();

private:
    QString m_folder;
};

// The text PocketSphinx hears in a whole recording (16 kHz mono), decoded at once on the calling
// thread; empty when the model is missing.
QString decodeRecording(const std::vector<qint16> &samples);

// A recording stored as raw 16-bit little-endian samples; empty when it cannot be read.
std::vector<qint16> readRawRecording(const QString &path);

std::shared_ptr<DictationPlatform> makePlatform();

} // namespace LocalDictation
