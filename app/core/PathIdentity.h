#pragma once

#include <QString>

// A path as a comparable identity: links followed and dots removed where the place exists, the
// cleaned absolute path where it does not. Two spellings of one file, or a link and what it
// names, give the same identity.
QString pathIdentity(const QString &path);
