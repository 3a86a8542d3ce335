#pragma once

#include "app/core/OwnedThread.h"
#include "app/core/SecretStore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

typedef struct _GCancellable GCancellable;

// The keyring store's own thread: every Secret Service call runs on it, so a keyring daemon that
// hangs never holds the caller for longer than `bound`. It checks the keyring (`check`) as soon as
// it starts, so the check overlaps whatever the program does before its first keyring call. A call
// that is not answered within the bound answers nothing (`notAnswering`); from then on every call
// answers at once, without waiting again, until a check repeated every `recheck` on the thread
// finds the keyring answering. A move of the Secret Service (`serviceMoved`) is followed on the
// thread at once with a check, whose answer goes to `told`.
class KeyringWorker
{
public:
    struct State;
    using Status = SecretStore::Status;
    // Asks the keyring's state, waiting `timeoutMs` at most for each of its D-Bus calls.
    using Check = std::function<Status(int timeoutMs)>;
    // How the keyring answers after the Secret Service moved (a fresh connection asked first).
    using Told = std::function<void(Status now)>;

    KeyringWorker(std::chrono::milliseconds bound, std::chrono::milliseconds recheck, Check check, Told told);
    // Stops the thread and cancels its call in flight. A call that still runs (the cancel reaches
    // D-Bus calls, not every wait inside the keyring library) is left to end by itself; it holds its
    // own share of the state, and the process's end waits for it.
    ~KeyringWorker();
    KeyringWorker(const KeyringWorker &) = delete;
    KeyringWorker &operator=(const KeyringWorker &) = delete;

    // Runs `work` on the thread; nothing when it did not end within the bound (or the worker is
    // ending). Work that has not begun by then is dropped, so a write the caller was told failed
    // is not made later.
    template <typename R> std::optional<R> call(std::function<R()> work)
    {
        auto result = std::make_shared<std::optional<R>>();
        if (!run([work = std::move(work), result] { *result = work(); }))
            return std::nullopt;
        return std::move(*result);
    }
    // A call's answer as the store gives it: `notAnswering` for none (also remembered), else the
    // call's own.
    Status answer(std::optional<Status> status);
    // Whether calls answer `notAnswering` at once now.
    bool givenUp() const;
    // The user asks to try again: the next call is sent to the keyring, not answered at once.
    void tryAgain();
    // The Secret Service's name has another owner (or none): followed on the thread.
    void serviceMoved();
    void setBound(std::chrono::milliseconds bound);

    // The cancellable that ends with the worker, for the thread that calls: the worker's thread
    // and the threads the store starts of its own (`Share::enter`). Null on any other thread.
    static GCancellable *ending();

    // What a thread of the store's own (the unlock prompt's) holds of the worker: its calls end
    // with the worker's, and a keyring it finds not answering is remembered. Outlives the worker.
    class Share
    {
    public:
        // Makes this thread's calls end with the worker.
        void enter() const;
        void markNotAnswering() const;
        // Cancels every call of the worker's, on whatever thread it runs (the process's end).
        void cancel() const;

    private:
        friend class KeyringWorker;
        std::shared_ptr<State> m_state;
    };
    Share share() const;

private:
    bool run(std::function<void()> work);

    std::shared_ptr<State> m_state;
};
