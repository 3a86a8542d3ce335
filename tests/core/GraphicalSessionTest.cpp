/*
 * Checks how the program reports that it has no display to draw on. missingDisplay decides from
 * the arguments and environment alone, unreachableDisplay words the failure, and StartGuard holds
 * window system messages back while the application starts. The guard is tested twice: once
 * leaving its scope normally, where the held messages come out, and once through a fatal message
 * that ends a child process. The log tests share one global list, and the last test changes the
 * real environment and puts it back.
 */
#include "app/core/GraphicalSession.h"

#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

using GraphicalSession::Environment;

namespace {

// One start of the program. The rows fill the environment in the order platform variable, DISPLAY,
// WAYLAND_DISPLAY, with an empty value for one that isn't set.
struct DisplayCase
{
    const char *name;
    QList<QByteArray> arguments;
    Environment environment;
    bool missing;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const DisplayCase &c, std::ostream *out)
{
    *out << c.name;
}

class MissingDisplay : public testing::TestWithParam<DisplayCase>
{
};

TEST_P(MissingDisplay, IsToldOnlyWhenNoWindowSystemCanBeNamed)
{
    const DisplayCase &c = GetParam();
    // An empty optional means that the start can go ahead; otherwise the value is the line to
    // show.
    const auto line = GraphicalSession::missingDisplay(c.arguments, c.environment);
    EXPECT_EQ(line.has_value(), c.missing);
    if (line) {
        EXPECT_FALSE(line->contains('\n'));
        EXPECT_TRUE(line->contains("DISPLAY"));
        EXPECT_TRUE(line->contains("WAYLAND_DISPLAY"));
    }
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(GraphicalSession, MissingDisplay,
    testing::Values(DisplayCase {"nothing", {"Brevano"}, {}, true},
        DisplayCase {"x11", {"Brevano"}, {"", ":0", ""}, false},
        DisplayCase {"wayland", {"Brevano"}, {"", "", "wayland-0"}, false},
        DisplayCase {"platformVariable", {"Brevano"}, {"offscreen", "", ""}, false},
        DisplayCase {"platformArgument", {"Brevano", "-platform", "offscreen"}, {}, false},
        DisplayCase {"platformArgumentLongForm", {"Brevano", "--platform", "vnc"}, {}, false},
        // A trailing "-platform" names nothing, so Qt would still look for a display.
        DisplayCase {"platformWithoutName", {"Brevano", "-platform"}, {}, true},
        // The program's own name is not an argument.
        DisplayCase {"programNamedLikeTheOption", {"-platform", "offscreen"}, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GraphicalSession, UnreachableDisplayNamesBothVariablesInOneLine)
{
    const QByteArray line = GraphicalSession::unreachableDisplay({"", ":7", ""});
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_TRUE(line.contains("DISPLAY :7"));
    EXPECT_TRUE(line.contains("WAYLAND_DISPLAY unset"));
}

// Two categories, because the guard holds back only the first: a warning from the program itself
// has to get through at once.
Q_LOGGING_CATEGORY(lcWindowSystem, "qt.qpa.xcb")
Q_LOGGING_CATEGORY(lcOther, "brevano.test")

QStringList seen;
// A Qt message handler is a plain function without captures, so it collects into a global list.
void record(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    seen.append(QString::fromLatin1(context.category) + QLatin1Char(':') + text);
}

TEST(GraphicalSession, WindowSystemWarningsWaitUntilTheStartSucceeded)
{
    seen.clear();
    // Installed before the guard exists and taken out after it is gone, so whatever the guard lets
    // through or releases ends up in the list.
    const QtMessageHandler before = qInstallMessageHandler(record);
    {
        GraphicalSession::StartGuard guard;
        qCWarning(lcWindowSystem, "held");
        qCWarning(lcOther, "direct");
        EXPECT_EQ(seen, QStringList {QStringLiteral("brevano.test:direct")});
    }
    qCWarning(lcOther, "after");
    qInstallMessageHandler(before);
    // "held" was logged first but arrives second: it came out when the guard's scope ended, before
    // "after" was logged.
    EXPECT_EQ(seen,
        (QStringList {QStringLiteral("brevano.test:direct"), QStringLiteral("qt.qpa.xcb:held"),
            QStringLiteral("brevano.test:after")}));
}

TEST(GraphicalSessionDeathTest, AWindowSystemThatCannotStartEndsWithTheLineAndStatusOne)
{
    // In this style the child process runs the test binary anew instead of going on from a fork of
    // a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto saved = [](const char *name) {
        // qgetenv gives an empty value for an unset variable as well, so the optional keeps
        // "unset" apart from "set to nothing".
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    };
    const auto restore = [](const char *name, const std::optional<QByteArray> &value) {
        value ? qputenv(name, *value) : qunsetenv(name);
    };
    const std::optional<QByteArray> display = saved("DISPLAY");
    const std::optional<QByteArray> wayland = saved("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":7");
    qunsetenv("WAYLAND_DISPLAY");
    // qFatal on its own aborts the process, so exit code 1 shows that the guard ended it instead.
    // The pattern is matched against the child's standard error, with the bracket escaped because
    // it is a regular expression.
    EXPECT_EXIT(
        {
            GraphicalSession::StartGuard guard;
            qFatal("This application failed to start because no Qt platform plugin could be initialized.");
        },
        testing::ExitedWithCode(1), "Brevano needs a graphical session: no display could be opened \\(DISPLAY :7");
    restore("DISPLAY", display);
    restore("WAYLAND_DISPLAY", wayland);
}

} // namespace
