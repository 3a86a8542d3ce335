#pragma once

#include "app/github/GitTreeEntry.h"

#include <QByteArray>
#include <optional>

// A one-pass reader of a git tree answer ({"tree":[{"path","type","sha",…}],"truncated":…}) that
// goes straight from the bytes to the entries: a large repository's recursive listing is read
// several times faster than through a JSON document. It checks the whole text is JSON; it
// answers nothing for anything it does not read exactly (invalid JSON or UTF-8, another shape,
// deep nesting), and the caller then reads the answer the general way.
namespace TreeReader {

std::optional<GitTree> read(const QByteArray &body);

} // namespace TreeReader
