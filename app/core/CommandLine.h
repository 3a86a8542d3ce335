#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// The options the program answers on its own, before anything else starts: no window, no display,
// no keyring and no settings are touched, so a packager's or a script's `Brevano --version` answers
// anywhere, at once.
namespace CommandLine {

// The text to print for `--version` or `--help` (`-h`), whichever comes first; nothing for any
// other command line (Qt's own options, such as -platform, go on to the application).
std::optional<QByteArray> immediateAnswer(const QList<QByteArray> &arguments);

// What to print for an option neither the program nor Qt knows (a mistyped `--versio`), given the
// arguments left once Qt took its own: a line naming it, then the usage. Nothing when every option
// is known; arguments after "--" are not options.
std::optional<QByteArray> unknownOption(const QList<QByteArray> &remaining);

// "Brevano <version> (build <number>)".
QByteArray versionLine();
QByteArray helpText();

} // namespace CommandLine
