// Repository trees and single files.
#include "app/github/GitHubClient.h"
#include "app/github/GitHubJson.h"
#include "app/github/TreeReader.h"

namespace GitHubClient {

namespace {

QString contentsPath(const QString &owner, const QString &name, const QString &path)
{
    // filePath keeps the separators, so "docs/a b.md" ends as "/contents/docs/a%20b.md", and it
    // throws before any request when a segment is empty or a dot segment.
    return repoPath(owner, name, QStringLiteral("/contents/") + filePath(path));
}

// The file's answer object, or nothing when GitHub answers 404.
QCoro::Task<std::optional<QJsonObject>> contentsAnswer(
    QString token, QString owner, QString name, QString path, QString ref)
{
    const QString requestPath = contentsPath(owner, name, path);
    const QueryItems query {{QStringLiteral("ref"), ref}};
    // Declared outside the try so that the answer outlives it; only the request itself is covered
    // by the 404 handling.
    std::optional<QJsonValue> answer;
    try {
        auto task = GitHubJson::get(requestPath, token, query);
        answer = co_await std::move(task);
    } catch (const GitHubError &error) {
        // Only a 404 means "no such file". Every other failure is rethrown, so a refused token or
        // an outage is never mistaken for a missing file.
        if (error.kind() == GitHubError::Kind::http && error.status() == 404)
            co_return std::nullopt;
        throw;
    }
    co_return GitHubJson::requireObject(*answer);
}

} // namespace

QCoro::Task<GitTree> tree(QString token, QString owner, QString name, QString ref, bool recursive)
{
    // segment also encodes the slashes of a ref, so the branch "feature/x" stays a single path
    // piece.
    const QString path = repoPath(owner, name, QStringLiteral("/git/trees/") + segment(ref));
    QueryItems query;
    // The parameter is left out when not wanted, because GitHub lists recursively whatever value
    // it has, even "0".
    if (recursive)
        query.append({QStringLiteral("recursive"), QStringLiteral("1")});
    auto task = request(QStringLiteral("GET"), path, token, query, std::nullopt);
    const HttpResponse response = co_await std::move(task);
    co_return parseTree(response.body);
}

GitTree parseTree(const QByteArray &body)
{
    // TreeReader is tried first; when it returns nothing, the whole body is parsed as JSON below,
    // and that slower path decides whether the answer is an error.
    if (auto fast = TreeReader::read(body))
        return std::move(*fast);
    const QJsonObject object = GitHubJson::requireObject(parseJSON(body));
    GitTree result;
    // Only a JSON true counts; a missing flag or one of another type reads as not truncated.
    result.truncated = object.value(u"truncated").isBool() && object.value(u"truncated").toBool();
    const QJsonValue entries = object.value(u"tree");
    // When the list is missing or holds something other than objects, the result has no entries
    // but keeps its truncated flag.
    if (GitHubJson::isArrayOfObjects(entries)) {
        const QJsonArray array = entries.toArray();
        result.entries.reserve(array.size());
        for (const QJsonValue &element : array) {
            const QJsonObject entry = element.toObject();
            const QJsonValue entryPath = entry.value(u"path");
            const QJsonValue type = entry.value(u"type");
            // An entry without a textual path or type is skipped and the rest are kept, whereas a
            // missing sha only leaves that field empty.
            if (!entryPath.isString() || !type.isString())
                continue;
            const QJsonValue sha = entry.value(u"sha");
            result.entries.append(GitTreeEntry {entryPath.toString(), type.toString(), sha.isString() ? sha.toString() : QString()});
        }
    }
    return result;
}

QCoro::Task<std::optional<std::pair<QByteArray, QString>>> fileContent(
    QString token, QString owner, QString name, QString path, QString ref)
{
    auto task = contentsAnswer(token, owner, name, path, ref);
    const std::optional<QJsonObject> object = co_await std::move(task);
    if (!object)
        co_return std::nullopt;
    // The sha is required: without it the file counts as unreadable, even if its content would
    // decode.
    const std::optional<QString> sha = GitHubJson::text(*object, u"sha");
    if (!sha)
        co_return std::nullopt;
    QByteArray content = GitHubJson::text(*object, u"content").value_or(QString()).toLatin1();
    // GitHub breaks the base64 text into lines, and the strict decoding below would fail on the
    // first line break. Other stray characters still make it fail, which gives nothing instead of
    // damaged bytes.
    content.replace('\n', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(content, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        co_return std::nullopt;
    co_return std::pair<QByteArray, QString>(*decoded, *sha);
}

QCoro::Task<std::optional<QString>> fileSHA(QString token, QString owner, QString name, QString path, QString ref)
{
    // Makes the same request as fileContent but never decodes the content, so a file whose content
    // cannot be decoded still yields its sha.
    auto task = contentsAnswer(token, owner, name, path, ref);
    const std::optional<QJsonObject> object = co_await std::move(task);
    if (!object)
        co_return std::nullopt;
    co_return GitHubJson::text(*object, u"sha");
}

} // namespace GitHubClient
