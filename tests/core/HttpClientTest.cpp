/*
 * Tests the HTTP helpers against the local sandbox server that SandboxFixture provides.
 * Parameterised cases check how the SMS platform and support hosts are taken from environment
 * variables, with ScopedEnv setting or unsetting a variable for one case. Fixture tests cover
 * request headers and bodies, error statuses, transport failures, the total timeout, the global
 * timeout override, allowed schemes and redirects, the reply size limit, connection reuse in a
 * Session, and whether a failed request reached the server. The sandbox is told by a request name
 * ("keyword" or the op "x") to delay, drop, redirect, script a reply or hang up, and it records
 * requests and connections.
 */
#include "HttpClient.h"
#include "CaseName.h"
#include "QtPrinters.h"
#include "SandboxFixture.h"
#include "ScopedEnv.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct HostCase
{
    // nullopt leaves the variable unset; a value, even an empty one, sets it for the case.
    std::optional<QByteArray> env;
    QString authority;
};

class SmsPlatformAuthorityTest : public ::testing::TestWithParam<HostCase>
{
};

// The cases show that an unset or empty variable gives the default host, a missing port becomes
// 3000, and blanks, a scheme and a trailing path are removed. A bare IPv6 address is bracketed
// before the port is added.
TEST_P(SmsPlatformAuthorityTest, DefaultsThePort)
{
    ScopedEnv env("QUORVEL_SMS_HOST", GetParam().env);
    EXPECT_EQ(http::smsPlatformAuthority(), GetParam().authority);
}

INSTANTIATE_TEST_SUITE_P(Environment, SmsPlatformAuthorityTest,
                         ::testing::Values(HostCase{std::nullopt, QStringLiteral("sms.quorvel.cn:3000")},
                                           HostCase{QByteArray(""), QStringLiteral("sms.quorvel.cn:3000")},
                                           HostCase{QByteArray("127.0.0.1:18080"), QStringLiteral("127.0.0.1:18080")},
                                           HostCase{QByteArray("example.org"), QStringLiteral("example.org:3000")},
                                           HostCase{QByteArray(" host:81 "), QStringLiteral("host:81")},
                                           HostCase{QByteArray("http://host:82/"), QStringLiteral("host:82")},
                                           HostCase{QByteArray("[::1]"), QStringLiteral("[::1]:3000")},
                                           HostCase{QByteArray("[::1]:8080"), QStringLiteral("[::1]:8080")},
                                           HostCase{QByteArray("::1"), QStringLiteral("[::1]:3000")}),
                         NameFrom(&HostCase::authority));

class SupportHostTest : public ::testing::TestWithParam<HostCase>
{
};

// The support host gets no default port and no trimming: a set variable comes back unchanged.
TEST_P(SupportHostTest, TakesTheEnvironmentAsGiven)
{
    ScopedEnv env("QUORVEL_SUPPORT_HOST", GetParam().env);
    EXPECT_EQ(http::supportHost(), GetParam().authority);
}

INSTANTIATE_TEST_SUITE_P(Environment, SupportHostTest,
                         ::testing::Values(HostCase{std::nullopt, QStringLiteral("www.quorvel.cn")},
                                           HostCase{QByteArray("127.0.0.1:9"), QStringLiteral("127.0.0.1:9")},
                                           HostCase{QByteArray("support.example"), QStringLiteral("support.example")}),
                         NameFrom(&HostCase::authority));

class HttpClientTest : public SandboxFixture
{
protected:
    // The timeout override is global, so it is cleared before the sandbox goes; otherwise it would
    // carry over into later tests.
    void TearDown() override
    {
        http::clearTimeoutOverride();
        SandboxFixture::TearDown();
    }
    // Loopback address at the sandbox's port, followed by the path.
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(sandboxPort()) + path;
    }
};

// Even a GET is sent with the form content type and an explicit zero length.
TEST_F(HttpClientTest, GetCarriesTheFormHeadersAndNoBody)
{
    const http::Response response = http::get(url(QStringLiteral("/keyword/2011.txt")));

    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_EQ(response.status, 200);
    const auto request = sandbox().lastRequest(QStringLiteral("keyword"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(request->contentLength, "0");
    EXPECT_TRUE(request->body.isEmpty());
}

TEST_F(HttpClientTest, PostSendsTheBodyWithItsLength)
{
    const QByteArray body(5000, 'a'); // large enough that no 100-continue round trip may be asked for
    QElapsedTimer timer;
    timer.start();

    const http::Response response = http::post(url(QStringLiteral("/index.php?action=interface&op=x")), body);

    ASSERT_TRUE(response.ok) << response.error.toStdString();
    // A request that stalled waiting for a 100-continue answer would take longer than this bound.
    EXPECT_LT(timer.elapsed(), 900);
    const auto request = sandbox().lastRequest(QStringLiteral("x"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->body, body);
    EXPECT_EQ(request->contentLength, "5000");
}

TEST_F(HttpClientTest, AnErrorStatusIsStillAReply)
{
    const http::Response response = http::get(url(QStringLiteral("/no/such/page")));

    // ok means a reply arrived: a 404 is still ok, with its status and body kept.
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.status, 404);
    EXPECT_FALSE(response.body.isEmpty());
}

TEST_F(HttpClientTest, ATransportFailureHasADescriptionAndNoBody)
{
    sandbox().dropConnection(QStringLiteral("keyword"));

    const http::Response response = http::get(url(QStringLiteral("/keyword/2011.txt")));

    EXPECT_FALSE(response.ok);
    // A connection dropped before any reply gives ok false with a reason and leaves no partial
    // body.
    EXPECT_FALSE(response.error.isEmpty());
    EXPECT_TRUE(response.body.isEmpty());
}

TEST_F(HttpClientTest, TheTotalTimeOutEndsAHungRequest)
{
    // The delay is well past both the 250 ms timeout and the 2000 ms bound, so only the timeout
    // can end the request in time.
    sandbox().setDelay(QStringLiteral("keyword"), 3000);
    http::Options options;
    options.totalTimeoutMs = 250;
    QElapsedTimer timer;
    timer.start();

    const http::Response response = http::get(url(QStringLiteral("/keyword/2011.txt")), options);

    EXPECT_FALSE(response.ok);
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(HttpClientTest, TheOverrideShortensEveryRequest)
{
    sandbox().setDelay(QStringLiteral("keyword"), 3000);
    // Applies to requests made without their own options, as the plain get below is.
    http::setTimeoutOverride(200, 200);
    QElapsedTimer timer;
    timer.start();

    EXPECT_FALSE(http::get(url(QStringLiteral("/keyword/2011.txt"))).ok);
    EXPECT_LT(timer.elapsed(), 2000);

    // After the override and the faults are cleared, the same request succeeds, which shows the
    // override no longer applies.
    http::clearTimeoutOverride();
    sandbox().clearFaults();
    EXPECT_TRUE(http::get(url(QStringLiteral("/keyword/2011.txt"))).ok);
}

} // namespace

namespace {

// Addresses come from configuration files too (update.ini): nothing but http and https may be
// fetched, neither directly nor through a redirect, and a redirect chain ends.
struct AddressCase
{
    const char* name;
    const char* directUrl;    // requested as it is; empty: the sandbox's /keyword/ page
    const char* redirectTo;   // the sandbox answers with this redirect first; "self": to itself
    bool ok;
    const char* errorHas = ""; // part of the failure's reason
};

// Lets gtest show just the case name instead of the struct's bytes.
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpAddressTest : public HttpClientTest, public ::testing::WithParamInterface<AddressCase>
{
};

TEST_P(HttpAddressTest, OnlyHttpAndHttpsAreFetched)
{
    const AddressCase& c = GetParam();
    QString target = url(QStringLiteral("/keyword/2011.txt"));
    // An empty directUrl keeps the sandbox page as the target.
    if (c.directUrl[0])
        target = QString::fromLatin1(c.directUrl);
    if (c.redirectTo[0]) {
        SandboxServer::Fault fault;
        // "self" makes the sandbox redirect to the very address requested, so the client sees a
        // chain that never ends.
        fault.redirectTo = QByteArray(c.redirectTo) == "self" ? target.toUtf8() : QByteArray(c.redirectTo);
        // Once, or for ever when the chain loops.
        sandbox().injectFault(QStringLiteral("keyword"), fault, QByteArray(c.redirectTo) == "self" ? -1 : 1);
    }

    const http::Response response = http::get(target);

    EXPECT_EQ(response.ok, c.ok) << response.error.toStdString();
    if (!c.ok) {
        // A refused address never yields a body, whether it was refused directly or after a
        // redirect.
        EXPECT_TRUE(response.body.isEmpty());
    }
    EXPECT_TRUE(response.error.contains(QString::fromLatin1(c.errorHas))) << response.error.toStdString();
}

// UpperCaseFile shows the scheme check ignores letter case, and NoScheme shows an address without
// a scheme is refused.
INSTANTIATE_TEST_SUITE_P(
    Schemes, HttpAddressTest,
    ::testing::Values(AddressCase{"PlainHttp", "", "", true},
                      AddressCase{"LocalFile", "file:///etc/hostname", "", false, "http and https"},
                      AddressCase{"UpperCaseFile", "FILE:///etc/hostname", "", false},
                      AddressCase{"Ftp", "ftp://127.0.0.1/x", "", false},
                      AddressCase{"NoScheme", "127.0.0.1/x", "", false},
                      AddressCase{"RedirectToFile", "", "file:///etc/hostname", false},
                      AddressCase{"RedirectToFtp", "", "ftp://127.0.0.1:1/x", false, "rotocol"},
                      AddressCase{"EndlessRedirects", "", "self", false, "edirect"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplySizeCase
{
    const char* name;
    int bytes;
    qsizetype limit;
    bool ok;
};

void PrintTo(const ReplySizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpReplySizeTest : public HttpClientTest, public ::testing::WithParamInterface<ReplySizeCase>
{
};

// The limit is inclusive: a reply of exactly the limit is kept, one byte more is refused with an
// empty body.
TEST_P(HttpReplySizeTest, AReplyOverTheLimitIsRefused)
{
    const ReplySizeCase& c = GetParam();
    sandbox().scriptReply(QStringLiteral("keyword"), QByteArray(c.bytes, 'x'));
    http::Options options;
    options.maxReplyBytes = c.limit;

    const http::Response response = http::get(url(QStringLiteral("/keyword/2011.txt")), options);

    EXPECT_EQ(response.ok, c.ok) << response.error.toStdString();
    EXPECT_EQ(response.body.size(), c.ok ? c.bytes : 0);
}

// The last two cases place the default limit above 64 KiB and below 9 MiB.
INSTANTIATE_TEST_SUITE_P(Limits, HttpReplySizeTest,
                         ::testing::Values(ReplySizeCase{"AtTheLimit", 100, 100, true},
                                           ReplySizeCase{"OneByteOver", 101, 100, false},
                                           ReplySizeCase{"DefaultLimitHolds", 9 * 1024 * 1024, http::kMaxReplyBytes,
                                                         false},
                                           ReplySizeCase{"UnderTheDefault", 64 * 1024, http::kMaxReplyBytes, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A session's requests travel on one kept-alive connection; one-off requests each open their own.
TEST_F(HttpClientTest, ASessionKeepsOneConnectionForItsRequests)
{
    {
        // The session is destroyed at the end of the block, before the counts are read.
        http::Session session;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(session.post(url(QStringLiteral("/index.php?action=interface&op=x")), "a=1").ok);
            ASSERT_TRUE(session.get(url(QStringLiteral("/keyword/2011.txt"))).ok);
        }
    }
    EXPECT_EQ(sandbox().requestCount(QStringLiteral("x")), 4);
    // Eight requests, four posts and four gets, share a single connection.
    EXPECT_EQ(sandbox().connectionCount(), 1);

    // Resets the counts, so only the three one-off gets below are counted.
    sandbox().clearRecords();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(http::get(url(QStringLiteral("/keyword/2011.txt"))).ok);
    EXPECT_EQ(sandbox().connectionCount(), 3);
}

} // namespace

namespace {

// Whether a failed request may have reached the server decides whether a send that failed may
// be repeated: only one that never left may.
enum class Fate { Unreachable, TimedOutWhileAnswering, Dropped, HungUpAfterActing };

// failure is the category the response must report, and sent is whether it must say the request
// reached the server.
struct FateCase
{
    const char* name;
    Fate fate;
    http::Failure failure;
    bool sent;
};

class HttpRequestFateTest : public HttpClientTest, public ::testing::WithParamInterface<FateCase>
{
};

TEST_P(HttpRequestFateTest, TellsWhetherTheRequestLeft)
{
    const FateCase& c = GetParam();
    http::Session session;
    // The session has carried a request before: what it counted then must not count now.
    ASSERT_TRUE(session.post(url(QStringLiteral("/index.php?action=interface&op=x")), "a=1").ok);
    QString target = url(QStringLiteral("/index.php?action=interface&op=x"));
    SandboxServer closed;
    switch (c.fate) {
    case Fate::Unreachable:
        // start gives the closed server's port and stop closes it, so the connection to that port
        // is refused.
        target = QStringLiteral("http://127.0.0.1:%1/index.php?action=interface&op=x").arg(closed.start());
        closed.stop();
        break;
    case Fate::TimedOutWhileAnswering:
        sandbox().setDelay(QStringLiteral("x"), 3000);
        http::setTimeoutOverride(1000, 250);
        break;
    case Fate::Dropped:
        sandbox().dropConnection(QStringLiteral("x"));
        break;
    case Fate::HungUpAfterActing:
        sandbox().hangUpAfterActing(QStringLiteral("x"));
        break;
    }

    const http::Response response = session.post(target, "a=2");

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.failure, c.failure) << response.error.toStdString();
    EXPECT_EQ(response.requestSent, c.sent);
    // The first request and, at most once, this one.
    EXPECT_LE(sandbox().requestCount(QStringLiteral("x")), 2);
}

// Only Unreachable reports the request as not sent. A timeout while the server answers, a drop and
// a hang-up after acting all count as sent.
INSTANTIATE_TEST_SUITE_P(
    Failures, HttpRequestFateTest,
    ::testing::Values(FateCase{"Unreachable", Fate::Unreachable, http::Failure::CouldNotConnect, false},
                      FateCase{"TimedOutWhileAnswering", Fate::TimedOutWhileAnswering, http::Failure::TimedOut, true},
                      FateCase{"Dropped", Fate::Dropped, http::Failure::ConnectionLost, true},
                      FateCase{"HungUpAfterActing", Fate::HungUpAfterActing, http::Failure::ConnectionLost, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
