// The release's records and the small text rules the folder checks share.
#include "app/release/LocalRelease.h"

namespace LocalRelease {

// Names and paths from git (a branch, a file in conflict) can hold controls as well as git's
// words can: a problem's texts show them made visible. Its output, for the log, stays as it was.
Problem::Problem(QString title_, QString detail_, Fix fix_, std::optional<QString> output_)
    : BrevanoError(visibleControls(title_), visibleControls(detail_))
    , title(userMessage())
    , detail(BrevanoError::detail())
    , fix(fix_)
    , output(std::move(output_))
{
}

} // namespace LocalRelease
