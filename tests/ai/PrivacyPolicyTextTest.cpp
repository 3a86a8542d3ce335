#include "app/ai/PrivacyPolicyText.h"

#include "tests/core/RunTask.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/FakeServer.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::FakeServer;

namespace {

PrivacyPolicyText::FetchError::Kind fetchErrorOf(const QString &link)
{
    try {
        coretest::runTask(PrivacyPolicyText::fetch(link));
    } catch (const PrivacyPolicyText::FetchError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "expected a fetch error for " << link.toStdString();
    return PrivacyPolicyText::FetchError::Kind::noText;
}

} // namespace

TEST(PrivacyPolicyText, ExtractsTheReadableBody)
{
    struct Case
    {
        const char *name;
        QString html;
        QString text;
    };
    const Case cases[] = {
        {"main wins over the rest",
            QStringLiteral("<html><head><title>T</title></head><body><p>Outside</p><main id=m><h1>Policy</h1>"
                           "<p>We keep <b>nothing</b>.</p></main><footer>Foot</footer></body></html>"),
            QStringLiteral("Policy\n\nWe keep nothing.")},
        {"article when there is no main", QStringLiteral("<div>Menu</div><article><p>Only this</p></article>"),
            QStringLiteral("Only this")},
        {"list items stay on adjacent lines",
            QStringLiteral("<p>Intro</p><ul><li>One</li><li>Two</li><li>Three</li></ul><p>After</p>"),
            QStringLiteral("Intro\n\n\u2022 One\n\u2022 Two\n\u2022 Three\n\nAfter")},
        {"removed elements and comments",
            QStringLiteral("<script>var a='<p>x</p>';</script><nav>Nav</nav><header>H</header><!-- hidden -->"
                           "<p>Kept</p><form><button>Go</button></form><style>p{}</style>"),
            QStringLiteral("Kept")},
        {"header element is not head", QStringLiteral("<header>Top</header><head><meta></head><p>Body</p>"),
            QStringLiteral("Body")},
        {"entities", QStringLiteral("<p>A&nbsp;&nbsp;B &AMP; C &#65;&#x42; &mdash; &unknown; &#xD800; &#x110000;</p>"),
            QStringLiteral("A B & C AB \u2014 &unknown; &#xD800; &#x110000;")},
        {"br and whitespace", QStringLiteral("<p>  Line one<br/>Line\ttwo  </p>\r\n\r\n\r\n<p>Three</p>"),
            QStringLiteral("Line one\nLine two\n\nThree")},
        {"protected e-mail decoded",
            // Mask 0x42 over "a@b.co".
            QStringLiteral(R"(<p>Mail <a href="/cdn-cgi/l/email-protection" class="__cf_email__" )"
                           R"(data-cfemail="422302206c212d">[email&#160;protected]</a> now</p>)"),
            QStringLiteral("Mail a@b.co now")},
        {"mask only keeps the element text",
            QStringLiteral(R"(<p><span data-cfemail="42">[email protected]</span></p>)"),
            QStringLiteral("[email protected]")},
        {"only scripts and navigation", QStringLiteral("<script>x</script><nav>a</nav><footer>b</footer>"), QString()},
        {"an element that never closes stays", QStringLiteral("<p>Before<script>never closed</p>"),
            QStringLiteral("Beforenever closed")},
        {"the first main through the last closing tag",
            QStringLiteral("<main><p>A</p><main><p>B</p></main><p>C</p></main><p>D</p>"),
            QStringLiteral("A\n\nB\n\nC")},
        {"tag names end at a non-word character",
            QStringLiteral("<scripts>kept</scripts><p>a<br class=\"x\">b<BR >c</p>"), QStringLiteral("kept\n\nab\nc")},
        {"protected e-mail in capitals with a spaced closing tag",
            QStringLiteral(R"(<p><SPAN DATA-CFEMAIL="422302206c212d">x</span ></p>)"), QStringLiteral("a@b.co")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrivacyPolicyText::extractText(c.html), c.text);
    }
}

// Crafted pages once took minutes (every unclosed opening scanned the rest of the page again).
// The bound is far above what a linear pass takes, even in a sanitizer build.
TEST(PrivacyPolicyText, CraftedPagesTakeTimeInProportionToTheirSize)
{
    constexpr int count = 40000;
    const QString pages[] = {
        QStringLiteral(R"(<a data-cfemail="42">)").repeated(count),
        QStringLiteral("<span data-cfemail=\"42\" ").repeated(count) + QStringLiteral(">"),
        QStringLiteral("<script>").repeated(count),
        QStringLiteral("<main>").repeated(count),
        QStringLiteral("<li ").repeated(count) + QStringLiteral("<p>"),
        QStringLiteral("<!--").repeated(count),
        QStringLiteral("<x").repeated(count),
    };
    for (const QString &page : pages) {
        QElapsedTimer timer;
        timer.start();
        PrivacyPolicyText::extractText(page);
        // Linear work takes milliseconds and quadratic work hours: a minute tells them apart on
        // any machine.
        EXPECT_LT(timer.elapsed(), 60'000) << page.left(30).toStdString();
    }
}

TEST(PrivacyPolicyText, ExtractionStopsOnceCancelled)
{
    auto token = CancelToken::make();
    token->cancel();
    EXPECT_THROW(PrivacyPolicyText::extractText(QStringLiteral("<p>Text</p>").repeated(1000), token), Cancelled);
}

TEST(PrivacyPolicyText, TidyLinesNeverLeavesDoubleOrEdgeBlankLines)
{
    EXPECT_EQ(PrivacyPolicyText::tidyLines(QStringLiteral("\n\n a \n\n\n\u2022\n b\u2028\u2028c\n\n")),
        QStringLiteral("a\n\nb\n\nc"));
    EXPECT_EQ(PrivacyPolicyText::tidyLines(QStringLiteral("\u2022 x\n\n\u2022 y\n\nz")),
        QStringLiteral("\u2022 x\n\u2022 y\n\nz"));
}

TEST(PrivacyPolicyText, FetchChecksTheLinkAndTheAnswer)
{
    coretest::ScopedTelemetry telemetry;
    FakeServer server;
    server.on("GET", "/privacy", FakeResponse::text(200, "<main><p>We collect nothing.</p></main>"));
    server.on("GET", "/missing", FakeResponse::json(404, "{}"));
    server.on("GET", "/broken", FakeResponse::json(500, "{}"));
    server.on("GET", "/empty", FakeResponse::text(204, ""));
    server.on("GET", "/latin1", FakeResponse::text(200, "<p>Caf\xe9 policy</p>"));
    // Random bytes, so nothing can shrink the page below the limit on the way.
    QByteArray noise(PrivacyPolicyText::maxPageBytes + 4096, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    FakeResponse huge = FakeResponse::text(200, noise);
    huge.contentType = "application/octet-stream"; // not compressed on the way
    server.on("GET", "/huge", huge);
    const QString base = server.baseUrl().toString();

    EXPECT_EQ(
        coretest::runTask(PrivacyPolicyText::fetch(QStringLiteral("  \n") + base + QStringLiteral("/privacy\t "))),
        QStringLiteral("We collect nothing."));
    EXPECT_EQ(coretest::runTask(PrivacyPolicyText::fetch(base + QStringLiteral("/latin1"))),
        QStringLiteral("Caf\uFFFD policy"));

    using Kind = PrivacyPolicyText::FetchError::Kind;
    const auto before = server.requests().size();
    EXPECT_EQ(fetchErrorOf(QStringLiteral("example.com/privacy")), Kind::badLink);
    EXPECT_EQ(fetchErrorOf(QStringLiteral("ftp://example.com/privacy")), Kind::badLink);
    EXPECT_EQ(fetchErrorOf(QStringLiteral("mailto:someone@example.com")), Kind::badLink);
    EXPECT_EQ(fetchErrorOf(QStringLiteral("file:///etc/passwd")), Kind::badLink);
    EXPECT_EQ(server.requests().size(), before);

    EXPECT_EQ(fetchErrorOf(base + QStringLiteral("/missing")), Kind::unreachable);
    EXPECT_EQ(fetchErrorOf(base + QStringLiteral("/broken")), Kind::unreachable);
    EXPECT_EQ(fetchErrorOf(base + QStringLiteral("/empty")), Kind::noText);
    EXPECT_EQ(fetchErrorOf(base + QStringLiteral("/huge")), Kind::unreachable);

    try {
        coretest::runTask(PrivacyPolicyText::fetch(QStringLiteral("nope")));
    } catch (const PrivacyPolicyText::FetchError &error) {
        EXPECT_EQ(error.userMessage(),
            QStringLiteral("The Privacy Policy URL isn't a web address. Check it, or paste the text instead."));
    }
}

TEST(PrivacyPolicyText, CancellationIsNotAFetchError)
{
    FakeServer server;
    server.on("GET", "/slow", FakeResponse::text(200, "<p>x</p>").withDelay(800));
    auto token = CancelToken::make();
    token->cancel();
    EXPECT_THROW(coretest::runTask(PrivacyPolicyText::fetch(server.baseUrl().toString() + "/slow", token)), Cancelled);
}
