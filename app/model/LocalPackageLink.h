#pragma once

#include "app/model/JsonCoding.h"

#include <QHashFunctions>
#include <QString>

// One local source package that an app's project loads from outside its repository, so a build
// must clone it first. Its list identity is `relativePath`.
struct LocalPackageLink
{
    QString relativePath; // as the app's project refers to it
    QString repoFullName; // owner/name of the GitHub repository holding the package
    QString branch;
    bool isPrivate = false; // cloning needs the user's GitHub token

    const QString &id() const { return relativePath; }
    // The last non-empty "/" component of the path, or the path itself when it has none.
    QString folderName() const;

    friend bool operator==(const LocalPackageLink &, const LocalPackageLink &) = default;
};

size_t qHash(const LocalPackageLink &link, size_t seed = 0) noexcept;

// {"relativePath", "repoFullName", "branch", "isPrivate"}, all four required.
QJsonValue toJson(const LocalPackageLink &link);
void fromJson(const QJsonValue &json, LocalPackageLink &out);
