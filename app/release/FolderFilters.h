#pragma once

// The filter and Git LFS settings of a command that reads the work tree. Part of the runner's
// child-process side (see GitProcess.h).
#include "app/release/LocalGit.h"

#include <QList>
#include <utility>

namespace GitProcess {

// The settings that keep the folder's own programs out of a read through a filter. Of a filter
// that the repository's settings (its local or work-tree file) name, only the entries it sets are
// replaced: a command by the user's own one of that name (as `git lfs install` writes them), else
// by nothing; entries only the user's own settings give stay whole. A filter left with no command
// is not required, so git reads the file as it is. When the repository's LFS settings name
// anything beyond Git LFS's own plain entries, the user's LFS filter is put out of reach too: Git
// LFS would run what they name. An empty name is a name: `* filter=` picks `[filter ""]`.
QCoro::Task<QList<std::pair<QString, QString>>> folderFilterSettings(const LocalGit &git);

} // namespace GitProcess
