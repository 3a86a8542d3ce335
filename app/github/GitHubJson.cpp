/*
 * Reads parsed JSON by type and fetches it by GET: `requireObject` throws on a wrong type, while
 * the other readers answer false or nothing.
 */
#include "app/github/GitHubJson.h"

#include "app/model/JsonInteger.h"

namespace GitHubJson {

QJsonObject requireObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw GitHubError::bodyShape(QStringLiteral("response is not an object"));
    return value.toObject();
}

bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // An empty array passes, since no element contradicts the test.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); });
}

bool isInteger(const QJsonValue &value)
{
    return JsonInteger::read(value).has_value();
}

// A present but empty string is still returned; null, a number and a missing key all give nothing.
std::optional<QString> text(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The parameters are taken by value so that the coroutine keeps its own copies while suspended.
QCoro::Task<QJsonValue> get(QString path, QString token, GitHubClient::QueryItems query)
{
    auto task = GitHubClient::request(QStringLiteral("GET"), path, token, query, std::nullopt);
    const HttpResponse response = co_await std::move(task);
    co_return GitHubClient::parseJSON(response.body);
}

} // namespace GitHubJson
