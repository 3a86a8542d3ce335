/*
 * Leaves a small JSON file behind when a fatal signal arrives, then lets the signal take its
 * earlier course. The buffers and the folder path come first, through prepareSignalSafeBuffers;
 * then armSignalHandlers installs the handler, which works from those globals. Ordinary code keeps
 * the current screen name in one of two slots, so the handler can copy it as it stands. A one-shot
 * flag, which can also be set from outside, keeps a crash from being written twice.
 */
#include "CrashCapture.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace vandrel::crash {

namespace {

constexpr size_t kPathBufferSize = 1024;
constexpr size_t kNumberBufferSize = 32;
constexpr size_t kScreenSlotSize = 256;
constexpr size_t kAltStackSize = 64 * 1024;

// Volatile sig_atomic_t, since the handler reads these in the middle of whatever code it
// interrupted.
volatile sig_atomic_t g_crashCaptured = 0;
volatile sig_atomic_t g_activeScreenSlot = 0;
// The pointer itself is volatile, not the text: a reader sees the old path or the new one, each
// complete.
char *volatile g_folderPath = nullptr;
char *g_pathBuffer = nullptr;
char *g_numberBuffer = nullptr;
char *g_screenSlots = nullptr;
bool g_armed = false;
// Indexed by signal number, 1 to 64; entry 0 stays unused.
struct sigaction g_previous[65];

// Copies `text` into the path buffer from `at`, never past its last byte; returns the new end.
size_t appendPath(size_t at, const char *text)
{
    while (*text && at < kPathBufferSize - 1)
        g_pathBuffer[at++] = *text++;
    g_pathBuffer[at] = '\0';
    return at;
}

// Formats a non-negative number into the number buffer, from its end; returns its first digit.
const char *formatNumber(long long value)
{
    char *end = g_numberBuffer + kNumberBufferSize - 1;
    *end = '\0';
    char *p = end;
    if (value <= 0) {
        *--p = '0';
        return p;
    }
    // Digits are written backwards: 305 puts down 5, 0, 3 and p ends on the 3. The result lives in
    // the one shared buffer, so it must be used before the next call.
    while (value > 0 && p > g_numberBuffer) {
        *--p = char('0' + value % 10);
        value /= 10;
    }
    return p;
}

void writeAll(int fd, const char *text)
{
    size_t length = strlen(text);
    // A write may take only part of the text, so the loop goes on with the rest; an error ends it.
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void handleSignal(int signalNumber)
{
    writeSignalCrashFile(signalNumber);
    // Hand the signal to whoever handled it before (or the default action), so the process ends
    // the way it would have without us.
    if (signalNumber > 0 && signalNumber < 65)
        sigaction(signalNumber, &g_previous[signalNumber], nullptr);
    else
        signal(signalNumber, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and is delivered
    // to the restored action on return.
    raise(signalNumber);
}

} // namespace

const std::array<int, 8> &crashSignals()
{
    static const std::array<int, 8> signals {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGPIPE, SIGTRAP, SIGSYS};
    return signals;
}

void prepareSignalSafeBuffers(const QString &folderPath)
{
    if (!g_pathBuffer)
        g_pathBuffer = static_cast<char *>(calloc(kPathBufferSize, 1));
    if (!g_numberBuffer)
        g_numberBuffer = static_cast<char *>(calloc(kNumberBufferSize, 1));
    // setCrashScreen may have made the slots already; keeping them keeps a screen set before this
    // call.
    if (!g_screenSlots)
        g_screenSlots = static_cast<char *>(calloc(2 * kScreenSlotSize, 1));
    const QByteArray path = QFile::encodeName(folderPath);
    char *copy = strdup(path.constData());
    // The old copy is kept: a crash writer may be reading it right now.
    g_folderPath = copy;
}

void armSignalHandlers()
{
    if (g_armed)
        return;
    g_armed = true;

    // Stack overflows cannot run a handler on the overflowing stack.
    stack_t altStack {};
    altStack.ss_sp = malloc(kAltStackSize);
    altStack.ss_size = kAltStackSize;
    altStack.ss_flags = 0;
    if (altStack.ss_sp)
        sigaltstack(&altStack, nullptr);

    for (const int signalNumber : crashSignals()) {
        struct sigaction current
        {
        };
        if (sigaction(signalNumber, nullptr, &current) != 0)
            continue;
        // An ignored signal (a broken pipe to a child process, say) must not become a crash.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue;
        // Stored before our handler goes in, because handleSignal may need it at once.
        g_previous[signalNumber] = current;
        struct sigaction action
        {
        };
        action.sa_handler = handleSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        sigaction(signalNumber, &action, nullptr);
    }
}

void writeSignalCrashFile(int signalNumber)
{
    if (g_crashCaptured)
        return;
    const char *folder = g_folderPath;
    if (!folder || !g_pathBuffer || !g_numberBuffer)
        return;
    // Set before the file is begun, so a fault inside the writer does not start it again.
    // Unprepared buffers return above without using up the flag.
    g_crashCaptured = 1;

    const time_t now = time(nullptr);
    const long long seconds = now > 0 ? static_cast<long long>(now) : 0;
    const long long number = signalNumber > 0 ? signalNumber : 0;

    // Signal 11 at second 1000 gives crash_signal_1000_11.json.
    size_t at = 0;
    g_pathBuffer[0] = '\0';
    at = appendPath(at, folder);
    at = appendPath(at, "/crash_signal_");
    at = appendPath(at, formatNumber(seconds));
    at = appendPath(at, "_");
    at = appendPath(at, formatNumber(number));
    appendPath(at, ".json");

    const int fd = open(g_pathBuffer, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    writeAll(fd, "{\"kind\":\"signal\",\"is_fatal\":true,\"signal\":");
    writeAll(fd, formatNumber(number));
    writeAll(fd, ",\"occurred_at_unix\":");
    writeAll(fd, formatNumber(seconds));
    writeAll(fd, ",\"crash_signature\":\"signal_");
    writeAll(fd, formatNumber(number));
    writeAll(fd, "\"");
    if (g_screenSlots) {
        // The name goes in unescaped; this holds because setCrashScreen stores only sanitized
        // text.
        const char *screen = g_screenSlots + (g_activeScreenSlot ? kScreenSlotSize : 0);
        if (screen[0] != '\0') {
            writeAll(fd, ",\"screen\":\"");
            writeAll(fd, screen);
            writeAll(fd, "\"");
        }
    }
    writeAll(fd, ",\"_needs_enrichment\":true}");
    close(fd);
}

bool crashCaptured()
{
    return g_crashCaptured != 0;
}

void setCrashCaptured()
{
    g_crashCaptured = 1;
}

void resetCrashCapturedForTesting()
{
    g_crashCaptured = 0;
}

QString sanitizeCrashScreenName(const std::optional<QString> &name)
{
    if (!name)
        return {};
    // Quotes, backslashes and control characters would break the hand-written JSON string, so a
    // grapheme holding one is dropped whole.
    auto needsEscape = [](QStringView cluster) {
        for (const QChar c : cluster) {
            const char16_t u = c.unicode();
            if (u <= 31 || u == 34 || u == 92 || u == 127)
                return true;
        }
        return false;
    };
    QString out;
    qsizetype bytes = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, *name);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QStringView cluster = QStringView(*name).mid(start, end - start);
        start = end;
        if (needsEscape(cluster))
            continue;
        const qsizetype length = cluster.toUtf8().size();
        // Ends at the first grapheme that does not fit instead of cutting it: with 254 bytes used,
        // a two-byte é would make 256, over the limit of 255.
        if (bytes + length > qsizetype(kScreenSlotSize - 1))
            break;
        bytes += length;
        out += cluster;
    }
    return out;
}

void setCrashScreen(const std::optional<QString> &name)
{
    if (!g_screenSlots)
        g_screenSlots = static_cast<char *>(calloc(2 * kScreenSlotSize, 1));
    if (!g_screenSlots)
        return;
    const QByteArray bytes = sanitizeCrashScreenName(name).toUtf8();
    // The new name is built in the slot that is not in use, and the index switches only after the
    // terminator is in place.
    const int inactive = g_activeScreenSlot ? 0 : 1;
    char *slot = g_screenSlots + size_t(inactive) * kScreenSlotSize;
    const size_t length = std::min<size_t>(size_t(bytes.size()), kScreenSlotSize - 1);
    memcpy(slot, bytes.constData(), length);
    slot[length] = '\0';
    g_activeScreenSlot = inactive;
}

QString currentCrashScreen()
{
    if (!g_screenSlots)
        return {};
    return QString::fromUtf8(g_screenSlots + (g_activeScreenSlot ? kScreenSlotSize : 0));
}

void startMachExceptionThread() { }

bool isDebuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // mid(10) skips the label itself; a pid of zero means no tracer.
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
}

} // namespace vandrel::crash
