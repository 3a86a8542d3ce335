#pragma once

#include "app/ai/AIEndpoints.h"
#include "app/core/Clock.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/RemoteConfig.h"
#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/KeychainStore.h"
#include "tests/core/RunTask.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempProfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace aitest {

// A clock whose sleeps return at once; it records each pause and runs a hook at each one.
class RecordingClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        pauses.push_back(duration);
        m_now = m_now.addMSecs(duration.count());
        if (onSleep)
            onSleep();
        co_return;
    }
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void()> onSleep;

private:
    QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
};

using coretest::runTask;

// The error a task throws, as type E; fails the test when it throws nothing or another type.
template <typename E, typename T> E errorOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const E &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "unexpected error: " << other.what();
        throw;
    }
    ADD_FAILURE() << "no error";
    throw std::runtime_error("no error");
}

// Own user folders, an in-memory keyring, recorded telemetry, and both AI providers pointed at
// one loopback fake. Remote configuration starts with no included-AI key.
class AITest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        previousSecrets = SecretStore::shared();
        SecretStore::setShared(secrets);
        UserDefaults::standard().setValue(AIEndpoints::anthropicBaseKey(), server.baseUrl().toString());
        UserDefaults::standard().setValue(AIEndpoints::includedAIBaseKey(), server.baseUrl().toString());
        setRemote({});
    }
    void TearDown() override
    {
        setRemote({});
        AIEndpoints::setRequestTimeout(std::chrono::seconds(60));
        SecretStore::setShared(previousSecrets);
        ProfileSpace::setCurrent(ProfileSpace());
    }

    // Remote values as if fetched: the registered model default plus the given keys.
    static void setRemote(const QJsonObject &values)
    {
        QJsonObject all {{QStringLiteral("ai_model"), QStringLiteral("gemini-3.1-flash-lite")}};
        for (auto it = values.begin(); it != values.end(); ++it)
            all.insert(it.key(), it.value());
        RemoteConfig::shared().setDefaults(all);
    }
    static void storeToken(const QByteArray &token)
    {
        KeychainStore::set(token, KeychainStore::Account::anthropicOAuthAccessToken);
    }
    // The included AI answers every request with this text and usage metadata.
    void includedAnswers(const QString &text)
    {
        const QJsonObject answer {{"candidates",
            QJsonArray {QJsonObject {{"content", QJsonObject {{"parts", QJsonArray {QJsonObject {{"text", text}}}}}}}}}};
        server.on("POST", "/v1beta/models/.*", testsupport::FakeResponse::json(200, QJsonDocument(answer).toJson()));
    }
    // Anthropic answers every request with this text.
    void anthropicAnswers(const QString &text)
    {
        const QJsonObject answer {{"content", QJsonArray {QJsonObject {{"type", "text"}, {"text", text}}}}};
        server.on("POST", "/v1/messages", testsupport::FakeResponse::json(200, QJsonDocument(answer).toJson()));
    }
    // Anthropic answers the next requests with these texts, in order.
    void anthropicAnswersInTurn(const QStringList &texts)
    {
        for (const QString &text : texts) {
            const QJsonObject answer {{"content", QJsonArray {QJsonObject {{"type", "text"}, {"text", text}}}}};
            server.enqueue("POST", "/v1/messages", testsupport::FakeResponse::json(200, QJsonDocument(answer).toJson()));
        }
    }
    // The user prompt and system text of each request sent to Anthropic.
    QList<std::pair<QString, QString>> sentPrompts() const
    {
        QList<std::pair<QString, QString>> out;
        for (const auto &r : server.requests("POST", "/v1/messages")) {
            const QJsonObject body = bodyOf(r);
            const QJsonValue content = body.value("messages").toArray().first().toObject().value("content");
            const QString prompt = content.isString() ? content.toString() : content.toArray().last().toObject().value("text").toString();
            out.append({prompt, body.value("system").toString()});
        }
        return out;
    }
    // The JSON body of a recorded request.
    static QJsonObject bodyOf(const testsupport::RecordedRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }
    // The usage events of one name, in order.
    QList<QVariantMap> events(const QString &name) const
    {
        QList<QVariantMap> out;
        for (const auto &e : telemetry.usage->events) {
            if (e.name == name)
                out << e.parameters.value_or(QVariantMap());
        }
        return out;
    }

    testsupport::FakeServer server;
    coretest::ScopedTelemetry telemetry;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previousSecrets;
};

} // namespace aitest
