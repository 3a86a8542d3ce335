// The App Store publish against a loopback fake App Store Connect running in a child process (so
// its buffers never count against the client): a replace-mode publish of 10 languages × 10
// screenshots (requests and wall time), and one 500 MB app preview (throughput and peak memory),
// beside curl sending the same bytes to the same fake when curl is installed.
#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCUploader.h"
#include "app/core/HttpRequest.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "tests/support/FakeAppStoreConnect.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 524,288,000 bytes, that is 500 MiB.
constexpr qint64 previewBytes = 500LL * 1024 * 1024;
constexpr int languages = 10;
constexpr int screenshotsPerLanguage = 10;

// How to reach the child process. startPeer fills it in; pid stays -1 until then, which stopPeer
// relies on.
struct Peer
{
    pid_t pid = -1;
    QString base;
    QString pem;
};
Peer peer;
// Points to a folder on main's stack, so writeFile may only be called once main has set it.
QTemporaryDir *scratch = nullptr;

// The fake in its own process; it tells the parent its address and key through a pipe and
// answers "/bench/counters" with the requests it has served.
void startPeer()
{
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    // Parent and child both go on from here. The child never leaves the branch below: it ends by a
    // signal or by _exit, so it can't run main's benchmarks a second time.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        testsupport::FakeAppStoreConnect fake;
        fake.setRecordRequests(false);
        // One preview run sends 500 MiB, so the part bodies are not kept.
        fake.setKeepPartBodies(false);
        // The benchmarks ask for exactly these: com.example.bench, IOS, en-US and IPHONE_67. A
        // change here has to be made there too.
        const QString app = fake.addApp(QStringLiteral("com.example.bench"));
        const QString version = fake.addVersion(app, QStringLiteral("IOS"), QStringLiteral("PREPARE_FOR_SUBMISSION"));
        const QString english = fake.addVersionLocalization(version, QStringLiteral("en-US"));
        fake.addPreviewSet(english, QStringLiteral("IPHONE_67"));
        // Capturing fake by reference works because the child stays in this scope, in pause(), for
        // as long as it serves.
        fake.server().on(QStringLiteral("GET"), QStringLiteral("/bench/counters"), [&fake](const auto &) {
            const QJsonObject counts {
                {QStringLiteral("api"), fake.apiRequestCount()}, {QStringLiteral("parts"), fake.partRequestCount()}};
            return testsupport::FakeResponse::json(200, QJsonDocument(counts).toJson(QJsonDocument::Compact));
        });
        // The message is the address, a newline, the key and a zero byte. The key has newlines of
        // its own, so only the zero byte can mark the end.
        const QByteArray hello = fake.baseUrl().toString().toUtf8() + '\n' + fake.privateKeyPEM().toUtf8() + '\0';
        if (write(fds[1], hello.constData(), size_t(hello.size())) != hello.size())
            _exit(1);
        close(fds[1]);
        pause(); // until the parent ends us
        _exit(0);
    }
    // The parent must drop its copy of the write end. Otherwise read() would never report the end
    // of the data if the child stopped early, and the loop would wait forever.
    close(fds[1]);
    QByteArray hello;
    char buffer[4096];
    ssize_t n;
    // A pipe may deliver the message in pieces, so they are collected until the zero byte arrives.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        hello.append(buffer, n);
        if (hello.endsWith('\0'))
            break;
    }
    close(fds[0]);
    hello.chop(1);
    // Splits at the first newline only: "abc\nkey1\nkey2" gives the base "abc" and the key
    // "key1\nkey2".
    const qsizetype newline = hello.indexOf('\n');
    peer = {pid, QString::fromUtf8(hello.left(newline)), QString::fromUtf8(hello.mid(newline + 1))};
}

void stopPeer()
{
    // The check matters because kill() with -1 would signal every process this user may signal.
    // waitpid then collects the child so that it doesn't stay behind as a zombie.
    if (peer.pid > 0) {
        kill(peer.pid, SIGTERM);
        waitpid(peer.pid, nullptr, 0);
    }
}

ASCUploader::Credentials credentials()
{
    return {testsupport::FakeAppStoreConnect::keyID(), testsupport::FakeAppStoreConnect::issuerID(), peer.pem};
}

// Lets synchronous benchmark code use the coroutines: it runs an event loop until the task is done
// and hands back its result, so the QCoreApplication must exist.
template <typename T> T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The peer's totals since it started, API and part requests together. A caller that wants the cost
// of one publish takes the difference of two readings.
int peerRequests()
{
    HttpRequest request(QUrl(peer.base + QStringLiteral("/bench/counters")));
    const HttpResponse response = run(Telemetry::data(request));
    const QJsonObject counts = QJsonDocument::fromJson(response.body).object();
    return counts.value(QStringLiteral("api")).toInt() + counts.value(QStringLiteral("parts")).toInt();
}

QString writeFile(const QString &name, qint64 size)
{
    const QString path = QDir(scratch->path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray block(1024 * 1024, '\0');
    // The name's length shifts the pattern: for "en-US-1.png", 11 characters, the first byte is 11
    // and the second 131 + 11 = 142.
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + name.size()) & 0xff);
    // The last block is cut to what remains, so a 600 KiB file gets one write of 614,400 bytes and
    // not the full 1,048,576.
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    return path;
}

// A memory figure of /proc/self/status ("VmHWM:", "VmRSS:"), in MiB (Linux).
double statusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB: "VmRSS:   20480 kB" is cut to "20480" and becomes
        // 20.0 MiB. A field that isn't found gives 0.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The peak resident memory since the last reset.
double peakMiB()
{
    return statusMiB("VmHWM:");
}

double currentMiB()
{
    return statusMiB("VmRSS:");
}

void resetPeak()
{
    // Linux answers this write by setting VmHWM back to the current resident size. If the file
    // can't be opened, nothing is reset and the peak covers the whole life of the process.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void publishTenLanguagesOfTenScreenshots(benchmark::State &state)
{
    QList<ASCUploader::PlatformLocaleGroup> groups;
    // Needs at least as many entries as `languages`, since the loop below indexes it up to that
    // count.
    const QStringList locales {QStringLiteral("en-US"), QStringLiteral("de-DE"), QStringLiteral("fr-FR"),
        QStringLiteral("es-ES"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("pt-BR"), QStringLiteral("nl-NL"), QStringLiteral("sv")};
    for (int l = 0; l < languages; ++l) {
        ASCUploader::PlatformLocaleGroup group {TargetPlatform::ios, LocaleCode(locales.at(l)), {}};
        for (int s = 1; s <= screenshotsPerLanguage; ++s) {
            // Locale and number make the name unique, as in "de-DE-3.png", so there are 100
            // separate files. They are written before the timed loop starts.
            const QString name = QStringLiteral("%1-%2.png").arg(locales.at(l)).arg(s);
            group.screenshots.append({QUrl::fromLocalFile(writeFile(name, 600 * 1024)), name});
        }
        groups.append(group);
    }
    int requests = 0;
    for (auto _ : state) {
        const int before = peerRequests();
        const auto result = run(ASCUploader::uploadScreenshots(
            credentials(), QStringLiteral("com.example.bench"), groups, ExistingContentMode::replace, {}, {}));
        if (result.sentCount != languages * screenshotsPerLanguage)
            state.SkipWithError("not every screenshot was sent");
        // Overwritten each time, so the reported figure is that of the last iteration, run against
        // a peer that has already taken the earlier publishes.
        requests = peerRequests() - before;
    }
    state.counters["requests"] = requests;
    state.counters["screenshots"] = languages * screenshotsPerLanguage;
}
// Real time, because most of a publish can be spent waiting for the peer, which this process's CPU
// time would not show.
BENCHMARK(publishTenLanguagesOfTenScreenshots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QString previewPath()
{
    // The static makes the first call write the file and later calls reuse it, so the preview and
    // curl benchmarks send the same bytes.
    static const QString path = writeFile(QStringLiteral("preview.mp4"), previewBytes);
    return path;
}

void uploadFiveHundredMegabytePreview(benchmark::State &state)
{
    const QUrl file = QUrl::fromLocalFile(previewPath());
    double peak = 0;
    double base = 0;
    for (auto _ : state) {
        ASCAPI api(credentials());
        // Read from the inside out: app, then its versions, then the localization. This
        // preparation is inside the loop but not in the result, because only the time given to
        // SetIterationTime counts.
        const QString localization = run(api.ensureLocalization(
            run(api.appStoreVersions(run(api.findApp(QStringLiteral("com.example.bench"))), QStringLiteral("IOS"))),
            QStringLiteral("en-US")));
        const QString set = run(api.ensurePreviewSet(localization, QStringLiteral("IPHONE_67")));
        // The order matters: the resident size is noted first, then the peak is reset, so that
        // peakMiB() after the upload covers the upload and not the preparation or an earlier
        // iteration.
        base = currentMiB();
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        run(api.uploadPreviewVideo(set, {file, QStringLiteral("preview.mp4")}));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = peakMiB();
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * previewBytes);
    state.counters["peak_MiB"] = peak;
    state.counters["rss_before_MiB"] = base;
}
// Manual time means that each iteration has to call SetIterationTime itself.
BENCHMARK(uploadFiveHundredMegabytePreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The same bytes sent by curl to one of the fake's part addresses (one PUT of the whole file).
void curlSendsTheSameBytes(benchmark::State &state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        // After SkipWithError this loop runs no iterations.
        for (auto _ : state) { }
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        ASCAPI api(credentials());
        const QString localization = run(api.ensureLocalization(
            run(api.appStoreVersions(run(api.findApp(QStringLiteral("com.example.bench"))), QStringLiteral("IOS"))),
            QStringLiteral("en-US")));
        const QString set = run(api.ensurePreviewSet(localization, QStringLiteral("IPHONE_67")));
        // A reservation whose upload address curl then fills.
        const QJsonObject attributes {{QStringLiteral("fileSize"), previewBytes},
            {QStringLiteral("fileName"), QStringLiteral("curl.mp4")},
            {QStringLiteral("mimeType"), QStringLiteral("video/mp4")}};
        // The relationship ties the new preview to the set found above; the answer carries the
        // address to send the file to.
        const QJsonObject body {{QStringLiteral("data"),
            QJsonObject {{QStringLiteral("type"), QStringLiteral("appPreviews")},
                {QStringLiteral("attributes"), attributes},
                {QStringLiteral("relationships"),
                    QJsonObject {{QStringLiteral("appPreviewSet"),
                        QJsonObject {{QStringLiteral("data"),
                            QJsonObject {{QStringLiteral("type"), QStringLiteral("appPreviewSets")},
                                {QStringLiteral("id"), set}}}}}}}}}};
        const QJsonObject answer
            = QJsonDocument::fromJson(run(api.send(QStringLiteral("POST"), QStringLiteral("/v1/appPreviews"), body)))
                  .object();
        // Takes the first upload operation only, since curl sends the whole file in one request.
        // The list must not be empty, because first() needs an element.
        const QString url = answer.value(QStringLiteral("data"))
                                .toObject()
                                .value(QStringLiteral("attributes"))
                                .toObject()
                                .value(QStringLiteral("uploadOperations"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QStringLiteral("url"))
                                .toString();
        // Taken before the fork, so the time includes starting curl.
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const QByteArray program = curl.toLocal8Bit();
            const QByteArray path = previewPath().toLocal8Bit();
            const QByteArray target = url.toUtf8();
            // -T makes curl send the file with PUT. The closing null is cast to a pointer because
            // execl takes variable arguments and looks for a char pointer as the end.
            execl(program.constData(), "curl", "-s", "-o", "/dev/null", "-H", "Content-Type: application/octet-stream",
                "-T", path.constData(), target.constData(), static_cast<char *>(nullptr));
            // Reached only if execl failed. The parent sees the non-zero exit status and reports
            // "curl failed".
            _exit(127);
        }
        int status = 0;
        struct rusage usage
        {
        };
        // wait4 gives the resource use of this one child. Linux counts ru_maxrss in KiB, so 10240
        // becomes 10.0 MiB below.
        wait4(child, &status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("curl failed");
        peak = double(usage.ru_maxrss) / 1024.0;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * previewBytes);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(curlSendsTheSameBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // The peer forks before any thread exists in this process.
    startPeer();
    QCoreApplication app(argc, argv);
    QTemporaryDir folders;
    scratch = &folders;
    // Set before UserDefaults is used, so whatever follows these variables writes to the temporary
    // folder and not to the user's own.
    qputenv("XDG_CONFIG_HOME", QDir(folders.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(folders.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", QDir(folders.path()).filePath(QStringLiteral("cache")).toLocal8Bit());
    // The benchmarks pass no address to ASCAPI or ASCUploader; this setting points them to the
    // peer, so it has to be in place before the first of them runs.
    UserDefaults::standard().setValue(ASCAPI::baseURLKey(), peer.base);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The child waits in pause() until it gets a signal, so leaving this out would let it outlive
    // the benchmark.
    stopPeer();
    return 0;
}
