// The release's records and the small text rules the folder checks share.
#include "app/release/LocalRelease.h"

namespace LocalRelease {

Problem::Problem(QString title_, QString detail_, Fix fix_, std::optional<QString> output_)
    : BrevanoError(title_, detail_)
    , title(std::move(title_))
    , detail(std::move(detail_))
    , fix(fix_)
    , output(std::move(output_))
{
}

} // namespace LocalRelease
