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

// "Brevano <version> (build <number>)".
QByteArray versionLine();
QByteArray helpText();

} // namespace CommandLine
