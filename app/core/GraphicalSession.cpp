/*
 * Tells from the arguments and three environment variables whether a display is named, and guards
 * the construction of the application object with a message handler. While a StartGuard lives,
 * `guardHandler` keeps "qt.qpa" messages in a list, passes others on, and turns a fatal one into a
 * single line and exit status 1. The guard's end restores the former handler and replays the list
 * through `pass`. Handler and list are shared at file level, so guards must not overlap.
 */
#include "app/core/GraphicalSession.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace GraphicalSession {

namespace {

QByteArray shown(const QByteArray &value)
{
    return value.isEmpty() ? QByteArrayLiteral("unset") : value;
}

struct HeldMessage
{
    QtMsgType type;
    // A copy, since the context holds only a pointer and the message is replayed after the handler
    // has returned.
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> *heldMessages = nullptr;

void pass(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (previousHandler) {
        previousHandler(type, context, text);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
}

void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Construction failed: the window system could not be started. Nothing else exists yet.
        const QByteArray line = unreachableDisplay(currentEnvironment());
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        // Ends here, before Qt can abort; no destructors or exit handlers run, hence the flush
        // above.
        std::_Exit(1);
    }
    // Compares the first six characters only, so sub-categories such as "qt.qpa.xcb" are held too.
    if (heldMessages && context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        heldMessages->append({type, QByteArray(context.category), text});
        return;
    }
    pass(type, context, text);
}

} // namespace

Environment currentEnvironment()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
}

std::optional<QByteArray> missingDisplay(const QList<QByteArray> &arguments, const Environment &environment)
{
    // Qt reads "-platform name" (and "--platform") anywhere after the program's name.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        // The loop stops one short of the end, so a last "-platform" with no name after it doesn't
        // count.
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            return std::nullopt;
    }
    if (!environment.platform.isEmpty() || !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty())
        return std::nullopt;
    return QByteArrayLiteral("Brevano needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.");
}

QByteArray unreachableDisplay(const Environment &environment)
{
    return QByteArrayLiteral("Brevano needs a graphical session: no display could be opened (DISPLAY ")
        + shown(environment.display) + QByteArrayLiteral(", WAYLAND_DISPLAY ") + shown(environment.waylandDisplay)
        + QByteArrayLiteral(").");
}

StartGuard::StartGuard()
{
    heldMessages = new QList<HeldMessage>;
    previousHandler = qInstallMessageHandler(guardHandler);
}

StartGuard::~StartGuard()
{
    // The former handler returns first, so nothing replayed below can land in the list again.
    // `previousHandler` is cleared only after the loop because `pass` still calls it.
    qInstallMessageHandler(previousHandler);
    const QList<HeldMessage> held = std::move(*heldMessages);
    delete heldMessages;
    heldMessages = nullptr;
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        pass(message.type, context, message.text);
    }
    previousHandler = nullptr;
}

} // namespace GraphicalSession
