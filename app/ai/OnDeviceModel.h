#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

// The operating system's on-device language model: sessions with instructions and no tools that
// answer in plain text or in a described structure. Nothing sent to it leaves the machine. This
// platform has no such model, so the shared model reports itself unavailable; tests install a
// scripted one.
class OnDeviceModel
{
public:
    struct Options
    {
        std::optional<double> temperature; // none: the model's default
    };

    class Session
    {
    public:
        virtual ~Session() = default;
        // Plain text; throws when generation fails.
        virtual QCoro::Task<QString> respond(QString prompt, Options options) = 0;
        // An object of the described type: `schema` is a JSON schema whose "description" members are
        // the model's guides, included in the prompt. Throws when generation fails.
        virtual QCoro::Task<QJsonObject> respond(QString prompt, QJsonObject schema, Options options) = 0;
    };

    virtual ~OnDeviceModel() = default;
    virtual bool isAvailable() const = 0;
    // A new session (no conversation carries over); none when the model is unavailable.
    virtual std::unique_ptr<Session> openSession(const QString &instructions) = 0;

    // The system's model: unavailable on this platform unless a test installed another.
    static std::shared_ptr<OnDeviceModel> shared();
    static void setShared(std::shared_ptr<OnDeviceModel> model);
};
