#pragma once

#include "tests/support/FakeServer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace releasetest {

class GitFixture;

// The basic logins ("user:password") the requests carried, decoded, in order.
QStringList basicLogins(const QList<testsupport::RecordedRequest> &requests);

// GitHub's web address on a loopback HTTP server: git's own http-backend serves the fixture's
// bare repository there, after asking for a login as GitHub does. Every login it gets is taken
// and recorded, and every answer sets a cookie. While it lives it is the web address the app
// uses, and the fixture's own rewrites of GitHub's addresses are gone, so git really goes there;
// the work folder's origin names it.
class GitHttpServer
{
public:
    explicit GitHttpServer(const GitFixture &fixture);
    ~GitHttpServer();
    GitHttpServer(const GitHttpServer &) = delete;
    GitHttpServer &operator=(const GitHttpServer &) = delete;

    // The logins git sent, decoded, one per request that carried one.
    QStringList logins() const;
    // Every request the server got.
    QList<testsupport::RecordedRequest> requests() const;
    void clearRequests();
    // Called on the server's thread with each request that carries a login, before it is served.
    void setBeforeServing(std::function<void(const testsupport::RecordedRequest &)> call);

private:
    struct Hook {
        std::mutex mutex;
        std::function<void(const testsupport::RecordedRequest &)> call;
    };
    std::shared_ptr<Hook> m_hook = std::make_shared<Hook>();
    testsupport::FakeServer m_server;
};

} // namespace releasetest
