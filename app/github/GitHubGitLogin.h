#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// This computer's own git login for GitHub, as `git credential fill` answers it. The local git
// engine installs the real asker; until then (and in tests that install none) there is no login.
namespace GitHubGitLogin {

// Runs git in the given working folder and answers the stored GitHub password, or nothing.
// Must never throw.
using Source = std::function<QCoro::Task<std::optional<QString>>(QString workingFolder)>;

void setSource(Source source);
// Asks the installed source, with the user's temporary folder as working folder; nothing when
// no source is installed, it gives nothing, or it gives an empty password.
QCoro::Task<std::optional<QString>> storedToken();

} // namespace GitHubGitLogin
