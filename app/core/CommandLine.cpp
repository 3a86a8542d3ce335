/*
 * Scans raw arguments for the options that end the program with printed text, and builds that
 * text. One scan looks for a request to answer at once, the other for leftovers nobody recognised;
 * both return nothing when startup should go on. Neither prints or exits: the caller does both.
 */
#include "app/core/CommandLine.h"

#include "app/core/BuildInfo.h"

namespace CommandLine {

std::optional<QByteArray> immediateAnswer(const QList<QByteArray> &arguments)
{
    // The first argument is the program itself; "--" ends the options.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Words not recognised are skipped, not rejected, so "-platform x --version" still reaches
        // the third argument and answers with the version.
        const QByteArray &argument = arguments.at(i);
        if (argument == "--")
            break;
        if (argument == "--version")
            return versionLine() + '\n';
        if (argument == "--help" || argument == "-h")
            return helpText();
    }
    return std::nullopt;
}

std::optional<QByteArray> unknownOption(const QList<QByteArray> &remaining)
{
    for (qsizetype i = 1; i < remaining.size(); ++i) {
        const QByteArray &argument = remaining.at(i);
        if (argument == "--")
            break;
        // A lone "-" has size 1 and passes as an ordinary argument, as does a word without a
        // leading dash. "--versio" is caught, and only the first such option is named.
        if (argument.size() > 1 && argument.startsWith('-'))
            return "Brevano: unknown option \"" + argument + "\"\n" + helpText();
    }
    return std::nullopt;
}

QByteArray versionLine()
{
    return "Brevano " + BuildInfo::version().toUtf8() + " (build " + BuildInfo::build().toUtf8() + ")";
}

QByteArray helpText()
{
    return QByteArrayLiteral("Usage: Brevano [--help | --version]\n"
                             "Prepares an app's store presence (listings in every language, screenshots, previews,\n"
                             "creative images) and ships it to the App Store and Google Play.\n"
                             "\n"
                             "  -h, --help   show this help and exit\n"
                             "  --version    show the version and exit\n"
                             "\n"
                             "Without these options Brevano opens its window on the desktop's display; a second\n"
                             "start in the same desktop session brings the running window forward.\n");
}

} // namespace CommandLine
