/*
 * Stands in for the speech and audio services behind a dictation session. The platform hands out
 * one shared recogniser but a new audio input per call, and its public flags choose which request
 * fails. Handlers are stored and not called here, so a test that wants words must call one itself.
 */
#pragma once

// A dictation platform for widget tests: permissions answered at once, a recogniser that hears
// nothing unless told, and an audio input that runs without a device.

#include "app/ai/Dictation.h"

namespace kittest {

class QuietInput : public AudioInput
{
public:
    explicit QuietInput(Format format = {16000, 1})
        : format(format)
    {
    }
    Format inputFormat() override { return format; }
    // The tap is dropped, so a running input never delivers a buffer.
    void installTap(int, Tap) override { }
    void removeTap() override { }
    void start() override { running = true; }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    Format format;
    bool running = false;
};

class QuietTask : public RecognitionTask
{
public:
    void append(const AudioBuffer &) override { }
    void endAudio() override { }
    void finish() override { }
};

class QuietRecognizer : public SpeechRecognizer
{
public:
    bool isAvailable() const override { return true; }
    std::shared_ptr<RecognitionTask> recognize(Handler handler) override
    {
        // One entry is added per recognition and none is removed, so the newest is at the back.
        handlers.push_back(std::move(handler));
        return std::make_shared<QuietTask>();
    }
    std::vector<Handler> handlers;
};

class FakeDictationPlatform : public DictationPlatform
{
public:
    bool hasRecognizer = true;
    bool microphone = true;
    // No input device: the audio input reports no format.
    bool noInputDevice = false;
    // Shared by every field on this platform, so their handlers collect in one list.
    std::shared_ptr<QuietRecognizer> recognizerInstance = std::make_shared<QuietRecognizer>();

    SpeechAuthorization speechAuthorizationStatus() override { return SpeechAuthorization::authorized; }
    QCoro::Task<SpeechAuthorization> requestSpeechAuthorization() override { co_return SpeechAuthorization::authorized; }
    // Reads the flag when called and finishes without suspending.
    QCoro::Task<bool> requestMicrophoneAccess() override { co_return microphone; }
    // Ignores the requested language: "en-US" and no value get the same recogniser.
    std::shared_ptr<SpeechRecognizer> recognizer(std::optional<QString>) override
    {
        return hasRecognizer ? recognizerInstance : nullptr;
    }
    std::unique_ptr<AudioInput> makeAudioInput() override
    {
        return std::make_unique<QuietInput>(noInputDevice ? AudioInput::Format {0, 0} : AudioInput::Format {16000, 1});
    }
};

} // namespace kittest
