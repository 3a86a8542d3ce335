#pragma once

#include "app/core/BrevanoError.h"

#include <QString>

// The one folder copy of backups, export, import and the vault. It copies folders and regular
// files only: symbolic links and special files are skipped and never followed, so a copied tree
// cannot reach outside its source.
namespace FolderCopy {

// A copy that failed: user text plus the file-system detail.
class CopyError : public BrevanoError
{
public:
    using BrevanoError::BrevanoError;
};

// Copies a folder tree. Fails if the destination exists or the source is not a folder (a link to
// a folder counts as none); on failure the partial destination is removed.
void copyTree(const QString &source, const QString &destination);

// Copies source into a new hidden staging folder beside destination (same parent, created if
// missing); returns its path.
QString stage(const QString &source, const QString &destination);

// Puts a staged folder in place: whatever is at destination goes (a link is removed as a link),
// then the staging folder is renamed to it.
void commit(const QString &staged, const QString &destination);

// Removes a staging folder; never fails.
void discard(const QString &staged) noexcept;

// Removes whatever is at path; a link is removed as a link, never followed. Never fails.
void removeTree(const QString &path) noexcept;

// Anything at the path, a dangling link included.
bool exists(const QString &path);

} // namespace FolderCopy
