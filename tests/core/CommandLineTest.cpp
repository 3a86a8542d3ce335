#include "app/core/BuildInfo.h"
#include "app/core/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, VersionAndHelpAreAnsweredAndNothingElse)
{
    const QByteArray version = CommandLine::versionLine() + '\n';
    const QByteArray help = CommandLine::helpText();
    const struct
    {
        QList<QByteArray> arguments;
        std::optional<QByteArray> answer;
    } cases[] = {
        {{"Brevano"}, std::nullopt},
        {{"Brevano", "--version"}, version},
        {{"Brevano", "--help"}, help},
        {{"Brevano", "-h"}, help},
        // The first of the two wins, wherever it stands among Qt's own options.
        {{"Brevano", "-platform", "offscreen", "--help", "--version"}, help},
        {{"Brevano", "--version", "--help"}, version},
        // The program's own name is not an option, nor is anything after "--".
        {{"--version"}, std::nullopt},
        {{"Brevano", "--", "--version"}, std::nullopt},
        {{"Brevano", "--versions"}, std::nullopt},
    };
    for (const auto &c : cases) {
        const QByteArray shown = c.arguments.join(' ');
        EXPECT_EQ(CommandLine::immediateAnswer(c.arguments), c.answer) << shown.constData();
    }
    EXPECT_EQ(CommandLine::versionLine(), "Brevano " + BuildInfo::version().toUtf8() + " (build " + BuildInfo::build().toUtf8() + ")");
    EXPECT_TRUE(help.startsWith("Usage: Brevano"));
    EXPECT_TRUE(help.endsWith('\n'));
}

// What Qt leaves of the arguments: any option still there is a mistake, named before the usage.
TEST(CommandLine, AnOptionLeftOverIsNamedWithTheUsage)
{
    const QByteArray help = CommandLine::helpText();
    const struct
    {
        QList<QByteArray> remaining;
        std::optional<QByteArray> answer;
    } cases[] = {
        {{"Brevano"}, std::nullopt},
        {{"Brevano", "--versio"}, "Brevano: unknown option \"--versio\"\n" + help},
        {{"Brevano", "-x", "--y"}, "Brevano: unknown option \"-x\"\n" + help},
        // Not options: a plain word, a lone "-", anything after "--", the program's own name.
        {{"Brevano", "notes.txt", "-"}, std::nullopt},
        {{"Brevano", "--", "--versio"}, std::nullopt},
        {{"--versio"}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandLine::unknownOption(c.remaining), c.answer) << c.remaining.join(' ').constData();
}
