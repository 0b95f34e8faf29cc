/*
 * Tests SmsCtrl against the sandboxed platform server that SandboxFixture provides. Most tests
 * arrange the sandbox first, with accounts, scripted replies, HTTP statuses, delays or injected
 * faults. They then call one client operation and check its return value, the client's public
 * fields, the global g_CharsPerSms and what the sandbox recorded. SetUp resets global state and
 * preloads the default credentials and a marker ErrMsg, so a test can tell whether an operation
 * wrote ErrMsg. The parameterised suites cover failure replies, transport faults for each
 * operation, once-only delivery, and whether a failed send may have been charged. The last tests
 * cover logging, connection reuse and two threads sharing one client.
 */
#include "SmsCtrl.h"
#include "CaseName.h"
#include "GlobalState.h"
#include "HttpClient.h"
#include "QtPrinters.h"
#include "SandboxFixture.h"

#include <QDomDocument>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Text the client puts in ErrMsg when the platform cannot be reached or its reply cannot be used;
// failed logins append "\r\n" and a description to it.
const QString kFail = QStringLiteral("连接平台服务器失败,请检查网络！");
// Marker set in SetUp: an ErrMsg still equal to it proves the operation never wrote ErrMsg.
const QString kKept = QStringLiteral("kept");

// Builds a sendmess reply; e.g. sendXml("-8") gives
// "<sendresult><errorcode>-8</errorcode></sendresult>", and the SMSID element appears only for a
// non-empty id.
QByteArray sendXml(const QByteArray& code, const QByteArray& smsId = QByteArray())
{
    QByteArray xml = "<sendresult><errorcode>" + code + "</errorcode>";
    if (!smsId.isEmpty())
        xml += "<SMSID>" + smsId + "</SMSID>";
    return xml + "</sendresult>";
}

// Returns the exact message QDomDocument gives for the reply read as Latin-1, so tests compare
// ErrMsg with the parser's wording instead of hard-coding it; it is empty when the reply parses.
QString parserReason(const QByteArray& reply)
{
    QDomDocument document;
    QString reason;
    document.setContent(QString::fromLatin1(reply), &reason);
    return reason;
}

class SmsCtrlTest : public SandboxFixture
{
protected:
    // Credentials and the ErrMsg marker are set after ResetGlobalState so each test starts from
    // the same client state.
    void SetUp() override
    {
        SandboxFixture::SetUp();
        ResetGlobalState();
        // These match the sandbox's default account, which tests elsewhere show holds a balance of
        // 100000.
        client.username = QStringLiteral("demo");
        client.password = QStringLiteral("demo123");
        client.ErrMsg = kKept;
    }
    void TearDown() override
    {
        // Clears any timeout set by a transport test so it cannot slow or break the next test.
        http::clearTimeoutOverride();
        ResetGlobalState();
        SandboxFixture::TearDown();
    }

    // The client methods take non-const QString references and trim them in place, so these
    // helpers copy into locals to let tests pass literals.
    bool send(const QString& text, const QString& numbers, const QVariant& sendtime = QStringLiteral("0"))
    {
        QString message = text;
        QString phones = numbers;
        return client.SendMessage(message, phones, sendtime);
    }
    bool login(const QString& user, const QString& pass)
    {
        QString u = user;
        QString p = pass;
        return client.Login(u, p);
    }
    bool changePassword(const QString& oldpass, const QString& newpass)
    {
        QString o = oldpass;
        QString n = newpass;
        return client.ChangePassword(o, n);
    }

    // One client per test, shared by the helpers and the test bodies.
    SmsCtrl client;
};

// Checks in-place trimming, percent-encoded UTF-8 credentials sent in both query and body, and
// that a successful login stores the balance and chars per message without writing ErrMsg.
TEST_F(SmsCtrlTest, LoginSendsTrimmedCredentialsAndTakesBalanceAndCharsPerMessage)
{
    // The account's balance of 321 and its 60 characters per message are what the assertions below
    // read back.
    sandbox().addAccount({QStringLiteral("张三"), QStringLiteral("p w"), 321, 60});
    QString user = QStringLiteral(" 张三 ");
    QString pass = QStringLiteral(" p w ");

    ASSERT_TRUE(client.Login(user, pass));

    EXPECT_EQ(user, QStringLiteral("张三"));
    EXPECT_EQ(pass, QStringLiteral("p w"));
    EXPECT_EQ(client.Balance, 321);
    EXPECT_EQ(g_CharsPerSms.load(), 60);
    EXPECT_EQ(client.ErrMsg, kKept);
    const auto request = sandbox().lastRequest(QStringLiteral("login"));
    ASSERT_TRUE(request);
    // The trimmed user name is percent-encoded as UTF-8 bytes, and the space in "p w" becomes %20,
    // not '+'.
    const QByteArray body = "action=interface&op=login&username=%E5%BC%A0%E4%B8%89&userpwd=p%20w";
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->target, "/index.php?" + body);
    EXPECT_EQ(request->body, body);
    EXPECT_EQ(request->contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(request->contentLength, QByteArray::number(body.size()));
}

// One scripted login reply and the failure it must produce.
struct LoginFailure
{
    const char* name;
    QByteArray reply; // empty: the sandbox answers for a wrong password
    QString errMsgPrefix;
    // True when the client is expected to store the reply's balance of 55 before failing on the
    // later smsNum field.
    bool balanceSet;
};

class SmsCtrlLoginFailureTest : public SmsCtrlTest, public ::testing::WithParamInterface<LoginFailure>
{
};

TEST_P(SmsCtrlLoginFailureTest, ReportsTheFailure)
{
    const LoginFailure& c = GetParam();
    // With no scripted reply, the real sandbox refuses the wrong password chosen below.
    if (!c.reply.isEmpty())
        sandbox().scriptReply(QStringLiteral("login"), c.reply);
    // A balance of 7 shows whether the failed login overwrote Balance.
    client.Balance = 7;

    EXPECT_FALSE(
        login(QStringLiteral("demo"), c.reply.isEmpty() ? QStringLiteral("wrong") : QStringLiteral("demo123")));

    // Only a prefix is compared because failures after the connection text may append more.
    EXPECT_TRUE(client.ErrMsg.startsWith(c.errMsgPrefix)) << client.ErrMsg.toStdString();
    EXPECT_EQ(client.Balance, c.balanceSet ? 55 : 7);
    // Every failure leaves chars per message at 70, so later part counts never use a missing or
    // zero value.
    EXPECT_EQ(g_CharsPerSms.load(), 70);
}

// errorcode 0 reads as bad credentials. errorcode 1 with a missing or unusable field, a wrong root
// element, or a malformed byte gives the connection text and CRLF.
INSTANTIATE_TEST_SUITE_P(
    Replies, SmsCtrlLoginFailureTest,
    ::testing::Values(
        LoginFailure{"WrongPassword", {}, QStringLiteral("帐号或者密码错误！"), false},
        LoginFailure{"OtherCode", "<result><errorcode>0</errorcode></result>", QStringLiteral("帐号或者密码错误！"),
                     false},
        LoginFailure{"MissingBalance", "<result><errorcode>1</errorcode></result>", kFail + QStringLiteral("\r\n"),
                     false},
        LoginFailure{"BalanceNoNumber", "<result><errorcode>1</errorcode><balance>x</balance></result>",
                     kFail + QStringLiteral("\r\n"), false},
        LoginFailure{"MissingSmsNum", "<result><errorcode>1</errorcode><balance>55</balance></result>",
                     kFail + QStringLiteral("\r\n"), true},
        // Zero characters per message would divide by zero in every later part count.
        LoginFailure{"ZeroSmsNum", "<result><errorcode>1</errorcode><balance>55</balance><smsNum>0</smsNum></result>",
                     kFail + QStringLiteral("\r\n"), true},
        LoginFailure{"NoRoot", "<other><errorcode>1</errorcode></other>", kFail + QStringLiteral("\r\n"), false},
        LoginFailure{"TruncatedDoubleByte", "<result>\xC4", kFail + QStringLiteral("\r\n"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply that is not XML yields a fixed prefix followed by the parser's own reason.
TEST_F(SmsCtrlTest, LoginReplyThatIsNoXmlGivesTheParsersReason)
{
    const QByteArray reply = "<html><body>busy";
    sandbox().scriptReply(QStringLiteral("login"), reply);

    EXPECT_FALSE(login(QStringLiteral("demo"), QStringLiteral("demo123")));

    // Guards the comparison below against passing vacuously with an empty reason.
    ASSERT_FALSE(parserReason(reply).isEmpty());
    EXPECT_EQ(client.ErrMsg, QStringLiteral("服务器错误: ") + parserReason(reply));
}

// The sendmess query carries only action and op. The body holds the credentials, mobiles with ';'
// encoded as %3B, UTF-8 content, logid from SmsID, mobilecount from MobileCount and sendtime from
// the QVariant.
TEST_F(SmsCtrlTest, SendMessageSendsTheExactFormAndRecordsTheBatch)
{
    client.SmsID = QString();
    client.MobileCount = 2;
    QString message = QStringLiteral(" 你好 ");
    QString numbers = QStringLiteral("13800000000;13900000000 ");

    ASSERT_TRUE(client.SendMessage(message, numbers, QVariant(qint64(1700000000))));

    EXPECT_EQ(message, QStringLiteral("你好"));
    EXPECT_EQ(numbers, QStringLiteral("13800000000;13900000000"));
    const auto request = sandbox().lastRequest(QStringLiteral("sendmess"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target, "/index.php?action=interface&op=sendmess");
    EXPECT_EQ(request->body, "username=demo&userpwd=demo123&mobiles=13800000000%3B13900000000"
                             "&content=%E4%BD%A0%E5%A5%BD&logid=&mobilecount=2&sendtime=1700000000");
    const auto sends = sandbox().sends();
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(client.ReturnSmsID, sends[0].smsId);
    EXPECT_EQ(sends[0].content, QStringLiteral("你好"));
    EXPECT_EQ(sends[0].numbers, QStringList({QStringLiteral("13800000000"), QStringLiteral("13900000000")}));
    // Two numbers at one part each cost 2 from the default balance of 100000.
    EXPECT_EQ(sandbox().account(QStringLiteral("demo"))->balance, 100000 - 2);
    EXPECT_EQ(client.ErrMsg, kKept);

    // The next batch names the previous one.
    client.SmsID = client.ReturnSmsID;
    // A null QVariant sendtime is sent as an empty sendtime field, which the check below confirms.
    ASSERT_TRUE(send(QStringLiteral("x"), QStringLiteral("13800000001"), QVariant()));
    EXPECT_EQ(sandbox().sends().last().logid, sends[0].smsId);
    EXPECT_TRUE(sandbox().lastRequest(QStringLiteral("sendmess"))->body.endsWith("&sendtime="));
}

// A send the platform refuses: arrange changes the sandbox or the client first, and errMsg is the
// platform's exact text.
struct SendCase
{
    const char* name;
    // Receives the sandbox and the client so a case can alter either before the send.
    std::function<void(SandboxServer&, SmsCtrl&)> arrange;
    QString text;
    QString numbers;
    QString errMsg;
};

class SmsCtrlSendRefusedTest : public SmsCtrlTest, public ::testing::WithParamInterface<SendCase>
{
};

TEST_P(SmsCtrlSendRefusedTest, LeavesThePlatformsTextAndNoSend)
{
    const SendCase& c = GetParam();
    // Shows that a refused send never overwrites the previous batch id.
    client.ReturnSmsID = QStringLiteral("old");
    c.arrange(sandbox(), client);

    EXPECT_FALSE(send(c.text, c.numbers));

    EXPECT_EQ(client.ErrMsg, c.errMsg);
    EXPECT_EQ(client.ReturnSmsID, QStringLiteral("old"));
    EXPECT_TRUE(sandbox().sends().isEmpty());
}

// Joins count consecutive numbers with ';'; e.g. 3 gives "13000000000;13000000001;13000000002".
QString manyNumbers(int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(13000000000LL + i);
    return numbers.join(QLatin1Char(';'));
}

// Covers empty or wrong credentials, a locked account, blank content, too little balance, only
// malformed numbers, an unknown logid, a banned keyword, and 1001 numbers, one more than the 1000
// accepted later.
INSTANTIATE_TEST_SUITE_P(
    Platform, SmsCtrlSendRefusedTest,
    ::testing::Values(
        SendCase{"EmptyUser", [](SandboxServer&, SmsCtrl& c) { c.username = QString(); }, QStringLiteral("hi"),
                 QStringLiteral("13800000000"), QStringLiteral("用户名或密码为空")},
        SendCase{"WrongPassword", [](SandboxServer&, SmsCtrl& c) { c.password = QStringLiteral("x"); },
                 QStringLiteral("hi"), QStringLiteral("13800000000"), QStringLiteral("用户名或者密码错误")},
        SendCase{"Locked",
                 [](SandboxServer& s, SmsCtrl&) {
                     // The fifth account field set to true makes the sandbox report the account as
                     // locked.
                     s.addAccount({QStringLiteral("demo"), QStringLiteral("demo123"), 10, 70, true});
                 },
                 QStringLiteral("hi"), QStringLiteral("13800000000"), QStringLiteral("用户名已经被锁定")},
        SendCase{"EmptyContent", [](SandboxServer&, SmsCtrl&) {}, QStringLiteral("   "), QStringLiteral("13800000000"),
                 QStringLiteral("发送内容为空")},
        // 71 characters are two parts of 65 at 70 per message: 2 numbers cost 4.
        SendCase{"BalanceTooLow", [](SandboxServer& s, SmsCtrl&) { s.setBalance(QStringLiteral("demo"), 3); },
                 QString(71, QLatin1Char('a')), QStringLiteral("13800000000;13800000001"), QStringLiteral("余额不足")},
        SendCase{"NoValidNumber", [](SandboxServer&, SmsCtrl&) {}, QStringLiteral("hi"),
                 QStringLiteral("123;abc;0800000000"), QStringLiteral("没有正确的号码")},
        SendCase{"UnknownLogId", [](SandboxServer&, SmsCtrl& c) { c.SmsID = QStringLiteral("999"); },
                 QStringLiteral("hi"), QStringLiteral("13800000000"), QStringLiteral("LogId错误！")},
        SendCase{"Keyword", [](SandboxServer& s, SmsCtrl&) { s.setKeywords({QStringLiteral("发票")}); },
                 QStringLiteral("代开发票"), QStringLiteral("13800000000"), QStringLiteral("内容里有关键字")},
        SendCase{"TooManyNumbers", [](SandboxServer&, SmsCtrl&) {}, QStringLiteral("hi"), manyNumbers(1001),
                 QStringLiteral("一次提交的手机号码过多！")}),
    [](const auto& info) { return std::string(info.param.name); });

// 61 characters at 60 per message make two parts. 1000 numbers times 2 parts cost 2000, all in a
// single request.
TEST_F(SmsCtrlTest, SendOfAThousandNumbersIsOneRequestChargedPerPart)
{
    sandbox().addAccount({QStringLiteral("demo"), QStringLiteral("demo123"), 5000, 60});

    ASSERT_TRUE(send(QString(61, QLatin1Char('z')), manyNumbers(1000))) << client.ErrMsg.toStdString();

    EXPECT_EQ(sandbox().requestCount(QStringLiteral("sendmess")), 1);
    EXPECT_EQ(sandbox().sends().last().parts, 2);
    EXPECT_EQ(sandbox().account(QStringLiteral("demo"))->balance, 5000 - 2000);
}

struct ScriptedSend
{
    const char* name;
    QByteArray reply;
    // An empty errMsg makes the test expect the parser's reason instead.
    QString errMsg; // empty: the parser's reason
};

class SmsCtrlSendReplyTest : public SmsCtrlTest, public ::testing::WithParamInterface<ScriptedSend>
{
};

TEST_P(SmsCtrlSendReplyTest, ReadsTheReply)
{
    const ScriptedSend& c = GetParam();
    sandbox().scriptReply(QStringLiteral("sendmess"), c.reply);
    client.ReturnSmsID = QStringLiteral("old");

    EXPECT_FALSE(send(QStringLiteral("hi"), QStringLiteral("13800000000")));

    // Every scripted reply must fail the send with a non-empty ErrMsg and leave ReturnSmsID alone.
    EXPECT_EQ(client.ErrMsg, c.errMsg.isEmpty() ? parserReason(c.reply) : c.errMsg);
    EXPECT_FALSE(client.ErrMsg.isEmpty());
    EXPECT_EQ(client.ReturnSmsID, QStringLiteral("old"));
}

// A bare "-8" or an empty reply is not XML. The codes -8, -100, -4 and the text "ok" map to fixed
// texts, while a missing errorcode or code 1 without SMSID gives the connection text.
INSTANTIATE_TEST_SUITE_P(Scripted, SmsCtrlSendReplyTest,
                         ::testing::Values(ScriptedSend{"NoXml", "-8", QString()}, ScriptedSend{"Empty", "", QString()},
                                           ScriptedSend{"BalanceCode", sendXml("-8"), QStringLiteral("余额不足")},
                                           ScriptedSend{"SystemError", sendXml("-100"), QStringLiteral("系统错误")},
                                           ScriptedSend{"UnknownCode", sendXml("-4"), QStringLiteral("未知错误")},
                                           ScriptedSend{"TextCode", sendXml("ok"), QStringLiteral("操作成功")},
                                           ScriptedSend{"NoErrorCode", "<sendresult/>", kFail},
                                           ScriptedSend{"AcceptedWithoutSmsId", sendXml("1"), kFail}),
                         [](const auto& info) { return std::string(info.param.name); });

// balance is the value expected after the call; the 42 set by the test survives only replies that
// are not a number.
struct BalanceCase
{
    const char* name;
    QByteArray reply;
    bool result;
    qint32 balance;
    QString errMsg;
};

class SmsCtrlBalanceTest : public SmsCtrlTest, public ::testing::WithParamInterface<BalanceCase>
{
};

TEST_P(SmsCtrlBalanceTest, ReadsTheNumber)
{
    const BalanceCase& c = GetParam();
    sandbox().scriptReply(QStringLiteral("getbalance"), c.reply);
    // Marker balance: kept when the reply cannot be read, replaced by the number or by 0 on a
    // negative code.
    client.Balance = 42;

    EXPECT_EQ(client.GetBalance(), c.result);

    EXPECT_EQ(client.Balance, c.balance);
    EXPECT_EQ(client.ErrMsg, c.errMsg);
}

// The number is read after trimming. Halves round to even (2.5 gives 2, 3.5 gives 4) and 3.6 gives
// 4. Negative codes set Balance to 0 and fail. 99999999999 lies beyond the qint32 maximum of
// 2147483647, so it is treated like a non-number.
INSTANTIATE_TEST_SUITE_P(
    Replies, SmsCtrlBalanceTest,
    ::testing::Values(BalanceCase{"Number", "120", true, 120, kKept}, BalanceCase{"Zero", "0", true, 0, kKept},
                      BalanceCase{"Blanks", " 7\r\n", true, 7, kKept}, BalanceCase{"HalfDown", "2.5", true, 2, kKept},
                      BalanceCase{"HalfUp", "3.5", true, 4, kKept}, BalanceCase{"Fraction", "3.6", true, 4, kKept},
                      BalanceCase{"WrongPassword", "-2", false, 0, QStringLiteral("用户名或者密码错误")},
                      // the code is read without the blanks and line breaks around it
                      BalanceCase{"WrongPasswordLineBreak", "-2\r\n", false, 0, QStringLiteral("用户名或者密码错误")},
                      BalanceCase{"NoBalanceBlanks", " -8 \n", false, 0, QStringLiteral("余额不足")},
                      BalanceCase{"UnknownNegative", "-4", false, 0, QStringLiteral("未知错误")},
                      BalanceCase{"NoNumber", "abc", false, 42, kFail}, BalanceCase{"Empty", "", false, 42, kFail},
                      BalanceCase{"TooLarge", "99999999999", false, 42, kFail}),
    [](const auto& info) { return std::string(info.param.name); });

// Like login, getbalance repeats the whole form in the query string and the body.
TEST_F(SmsCtrlTest, GetBalanceAsksWithTheFormInQueryAndBody)
{
    ASSERT_TRUE(client.GetBalance());

    EXPECT_EQ(client.Balance, 100000);
    const QByteArray body = "action=interface&op=getbalance&username=demo&userpwd=demo123";
    EXPECT_EQ(sandbox().lastRequest(QStringLiteral("getbalance"))->target, "/index.php?" + body);
    EXPECT_EQ(sandbox().lastRequest(QStringLiteral("getbalance"))->body, body);
}

// The account's password changes on the sandbox, but client.password keeps the old value, so a
// caller must update it.
TEST_F(SmsCtrlTest, ChangePasswordChangesTheAccountButNotTheProperty)
{
    QString oldpass = QStringLiteral(" demo123 ");
    QString newpass = QStringLiteral(" 新 ");

    ASSERT_TRUE(client.ChangePassword(oldpass, newpass));

    EXPECT_EQ(oldpass, QStringLiteral("demo123"));
    EXPECT_EQ(newpass, QStringLiteral("新"));
    EXPECT_EQ(client.password, QStringLiteral("demo123"));
    EXPECT_EQ(sandbox().account(QStringLiteral("demo"))->password, QStringLiteral("新"));
    // The trimmed new password is percent-encoded as UTF-8 in newpwd.
    const QByteArray body = "username=demo&userpwd=demo123&newpwd=%E6%96%B0";
    EXPECT_EQ(sandbox().lastRequest(QStringLiteral("changepassword"))->target,
              "/index.php?action=interface&op=changepassword&" + body);
    EXPECT_EQ(sandbox().lastRequest(QStringLiteral("changepassword"))->body, body);
}

// Shared by the change-password and whitelist suites; NameFrom turns the reply into each test's
// name.
struct NumberReplyCase
{
    QByteArray reply;
    bool result;
    QString errMsg;
};

class SmsCtrlChangePasswordTest : public SmsCtrlTest, public ::testing::WithParamInterface<NumberReplyCase>
{
};

TEST_P(SmsCtrlChangePasswordTest, SucceedsOnlyOnOne)
{
    sandbox().scriptReply(QStringLiteral("changepassword"), GetParam().reply);

    EXPECT_EQ(changePassword(QStringLiteral("demo123"), QStringLiteral("n")), GetParam().result);

    EXPECT_EQ(client.ErrMsg, GetParam().errMsg);
}

// Only "1" succeeds. 0 and 2 give the same text, -2 gives the credentials text with or without the
// line break, and "abc" and 40000 give the connection text.
INSTANTIATE_TEST_SUITE_P(Replies, SmsCtrlChangePasswordTest,
                         ::testing::Values(NumberReplyCase{"1", true, kKept},
                                           NumberReplyCase{"0", false, QStringLiteral("操作成功")},
                                           NumberReplyCase{"2", false, QStringLiteral("操作成功")},
                                           NumberReplyCase{"-2", false, QStringLiteral("用户名或者密码错误")},
                                           NumberReplyCase{"-2\r\n", false, QStringLiteral("用户名或者密码错误")},
                                           NumberReplyCase{"abc", false, kFail},
                                           NumberReplyCase{"40000", false, kFail}),
                         NameFrom(&NumberReplyCase::reply));

class SmsCtrlAddWhiteTest : public SmsCtrlTest, public ::testing::WithParamInterface<NumberReplyCase>
{
};

// addWhite never writes ErrMsg, whatever the reply, and the transport suite shows the same holds
// there.
TEST_P(SmsCtrlAddWhiteTest, TrueOnlyForTheNumberOneAndNeverTouchesErrMsg)
{
    sandbox().scriptReply(QStringLiteral("putwhitelist"), GetParam().reply);

    EXPECT_EQ(client.addWhite(QStringLiteral("13800000000")), GetParam().result);

    EXPECT_EQ(client.ErrMsg, kKept);
}

// Only an exact "1" counts, so "1.5", "ok" and an empty reply return false.
INSTANTIATE_TEST_SUITE_P(Replies, SmsCtrlAddWhiteTest,
                         ::testing::Values(NumberReplyCase{"1", true, kKept}, NumberReplyCase{"ok", false, kKept},
                                           NumberReplyCase{"0", false, kKept}, NumberReplyCase{"-2", false, kKept},
                                           NumberReplyCase{"", false, kKept}, NumberReplyCase{"1.5", false, kKept}),
                         NameFrom(&NumberReplyCase::reply));

TEST_F(SmsCtrlTest, AddWhiteUploadsTheNumberUnencoded)
{
    // The qlonglong number is sent as plain decimal digits in the mobile field.
    ASSERT_TRUE(client.addWhite(QVariant(qlonglong(13800000000LL))));

    EXPECT_EQ(sandbox().whiteList(), QStringList{QStringLiteral("13800000000")});
    EXPECT_EQ(sandbox().lastRequest(QStringLiteral("putwhitelist"))->body,
              "action=interface&op=putwhitelist&username=demo&userpwd=demo123&mobile=13800000000");
}

// Every operation against a platform that fails at the transport level.
enum class Operation
{
    // The five client calls that run() dispatches to.
    Send,
    Balance,
    ChangePassword,
    Login,
    AddWhite
};
enum class Transport
{
    // Five ways a request fails before any usable reply arrives.
    Status500,
    Dropped,
    TimedOut,
    Unreachable,
    UnknownHost
};

// What a failed sign-in says after the connection text.
QString loginDescription(Transport transport)
{
    // The description a failed login is expected to append after the connection text and CRLF for
    // each transport.
    switch (transport) {
    case Transport::Status500:
        return QStringLiteral("服务器返回错误状态 500");
    case Transport::Dropped:
        return QStringLiteral("与服务器的连接中断");
    case Transport::TimedOut:
        return QStringLiteral("连接超时");
    case Transport::Unreachable:
        return QStringLiteral("无法连接到服务器");
    case Transport::UnknownHost:
        return QStringLiteral("找不到服务器地址");
    }
    return QString();
}

class SmsCtrlOperationTest : public SmsCtrlTest
{
protected:
    // Every call uses arguments valid for the default account, so only the arranged fault can make
    // it fail.
    bool run(Operation op)
    {
        switch (op) {
        case Operation::Send:
            return send(QStringLiteral("hi"), QStringLiteral("13800000000"));
        case Operation::Balance:
            return client.GetBalance();
        case Operation::ChangePassword:
            return changePassword(QStringLiteral("demo123"), QStringLiteral("n"));
        case Operation::Login:
            return login(QStringLiteral("demo"), QStringLiteral("demo123"));
        case Operation::AddWhite:
            return client.addWhite(QStringLiteral("13800000000"));
        }
        // Reached only for a value outside the enum; returning true makes the test's EXPECT_FALSE
        // report it.
        return true;
    }
};

class SmsCtrlTransportTest : public SmsCtrlOperationTest,
                             public ::testing::WithParamInterface<std::tuple<Operation, Transport>>
{
};

TEST_P(SmsCtrlTransportTest, FailsWithTheConnectionText)
{
    // "*" applies a setting to every operation, so one arrangement serves all five calls.
    const auto [op, transport] = GetParam();
    switch (transport) {
    case Transport::Status500:
        sandbox().setHttpStatus(QStringLiteral("*"), 500);
        break;
    case Transport::Dropped:
        sandbox().dropConnection(QStringLiteral("*"));
        break;
    case Transport::TimedOut:
        // The sandbox delay of 2000 is far beyond the 300 given to the override, so the request
        // times out.
        http::setTimeoutOverride(300, 300);
        sandbox().setDelay(QStringLiteral("*"), 2000);
        break;
    // A started then stopped server yields a port with nothing listening; braces scope the local
    // server inside the case.
    case Transport::Unreachable: {
        SandboxServer closed;
        const int port = closed.start();
        closed.stop();
        qputenv("QUORVEL_SMS_HOST", QByteArray("127.0.0.1:") + QByteArray::number(port));
        break;
    }
    case Transport::UnknownHost:
        // Names under .invalid never resolve, so the lookup fails.
        qputenv("QUORVEL_SMS_HOST", QByteArray("quorvel-test.invalid"));
        break;
    }
    // Markers: a transport failure must change neither the balance nor the last batch id.
    client.Balance = 9;
    client.ReturnSmsID = QStringLiteral("old");

    EXPECT_FALSE(run(op));

    // A sign-in adds a description the user can read; the other operations keep the text alone.
    if (op == Operation::AddWhite) {
        EXPECT_EQ(client.ErrMsg, kKept);
    } else if (op == Operation::Login) {
        EXPECT_EQ(client.ErrMsg, kFail + QStringLiteral("\r\n") + loginDescription(transport));
    } else {
        EXPECT_EQ(client.ErrMsg, kFail);
    }
    EXPECT_EQ(client.Balance, 9);
    EXPECT_EQ(client.ReturnSmsID, QStringLiteral("old"));
    EXPECT_EQ(g_CharsPerSms.load(), 70);
}

// Every operation crossed with every transport, 25 cases named from both enum texts.
INSTANTIATE_TEST_SUITE_P(All, SmsCtrlTransportTest,
                         ::testing::Combine(::testing::Values(Operation::Send, Operation::Balance,
                                                              Operation::ChangePassword, Operation::Login,
                                                              Operation::AddWhite),
                                            ::testing::Values(Transport::Status500, Transport::Dropped,
                                                              Transport::TimedOut, Transport::Unreachable,
                                                              Transport::UnknownHost)),
                         [](const auto& info) {
                             return CaseName(casename::text(std::get<0>(info.param)) + QLatin1Char('_') +
                                                 casename::text(std::get<1>(info.param)),
                                             info.index);
                         });

// The operation name the sandbox records requests under, the same strings used with scriptReply
// and lastRequest.
QString opName(Operation op)
{
    switch (op) {
    case Operation::Send:
        return QStringLiteral("sendmess");
    case Operation::Balance:
        return QStringLiteral("getbalance");
    case Operation::ChangePassword:
        return QStringLiteral("changepassword");
    case Operation::Login:
        return QStringLiteral("login");
    case Operation::AddWhite:
        return QStringLiteral("putwhitelist");
    }
    return QString();
}

// The platform has acted on a request when its connection dies without a reply or when it
// redirects the request elsewhere; nothing may carry the same body to it a second time. The
// connection is one that earlier requests kept alive, where an HTTP client is most tempted to
// try again.
enum class Aftermath
{
    HangUp,
    RedirectAgain
};

class SmsCtrlOnceTest : public SmsCtrlOperationTest,
                        public ::testing::WithParamInterface<std::tuple<Operation, Aftermath>>
{
};

TEST_P(SmsCtrlOnceTest, ARequestReachesThePlatformOnce)
{
    const auto [op, aftermath] = GetParam();
    // The first successful call leaves a kept-alive connection that the faulted request then
    // reuses.
    ASSERT_TRUE(client.GetBalance());
    SandboxServer::Fault fault;
    fault.hangUp = aftermath == Aftermath::HangUp;
    fault.redirectAgain = aftermath == Aftermath::RedirectAgain;
    // The fault is given a count of 1, meaning it is set up for a single request.
    sandbox().injectFault(QStringLiteral("*"), fault, 1);

    EXPECT_FALSE(run(op));
    // The balance asked for first is one request of its own.
    EXPECT_EQ(sandbox().requestCount(opName(op)), op == Operation::Balance ? 2 : 1);
    if (op == Operation::Send) {
        // The platform acted on the send, so the client must report it as possibly charged.
        EXPECT_TRUE(client.sendUnconfirmed());
        EXPECT_EQ(sandbox().sends().size(), 1);
    }
}

// Ten cases, each named by the operation name and the aftermath.
INSTANTIATE_TEST_SUITE_P(All, SmsCtrlOnceTest,
                         ::testing::Combine(::testing::Values(Operation::Send, Operation::Balance,
                                                              Operation::ChangePassword, Operation::Login,
                                                              Operation::AddWhite),
                                            ::testing::Values(Aftermath::HangUp, Aftermath::RedirectAgain)),
                         [](const auto& info) {
                             return CaseName(opName(std::get<0>(info.param)) +
                                                 (std::get<1>(info.param) == Aftermath::HangUp
                                                      ? QStringLiteral("_HangUp")
                                                      : QStringLiteral("_RedirectAgain")),
                                             info.index);
                         });

// A failed send says whether it may have been charged: only a request that left and got no
// answer about it may have been, or one whose answer cannot be read; a refusal or a request
// that never left was not.
struct SendFateCase
{
    const char* name;
    // Empty for the unreachable case, which the test arranges itself by pointing the client at a
    // closed port.
    std::function<void(SandboxServer&)> arrange;
    // The expected value of sendUnconfirmed() after the failed send.
    bool unconfirmed;
};

// Returns a Fault with only the flag named by the member pointer set; e.g.
// &SandboxServer::Fault::truncate gives a fault that only truncates.
SandboxServer::Fault afterActing(bool SandboxServer::Fault::*what)
{
    SandboxServer::Fault fault;
    fault.*what = true;
    return fault;
}

class SmsCtrlSendFateTest : public SmsCtrlTest, public ::testing::WithParamInterface<SendFateCase>
{
};

TEST_P(SmsCtrlSendFateTest, SaysWhetherTheSendMayHaveBeenCharged)
{
    const SendFateCase& c = GetParam();
    // A successful first send warms up the connection and checks that only the second send fails.
    ASSERT_TRUE(send(QStringLiteral("hi"), QStringLiteral("13800000000")));
    http::setTimeoutOverride(1000, 300);
    // Declared outside the branch; only the unreachable case starts and stops it, taking its port
    // before stop() runs.
    SandboxServer closed;
    if (c.arrange) {
        c.arrange(sandbox());
    } else {
        qputenv("QUORVEL_SMS_HOST", QByteArray("127.0.0.1:") + QByteArray::number(closed.start()));
        closed.stop();
    }

    EXPECT_FALSE(send(QStringLiteral("hi"), QStringLiteral("13800000001")));
    EXPECT_EQ(client.sendUnconfirmed(), c.unconfirmed);
    // Counts how many recorded sends carry the second number; it may be charged at most once,
    // however the failure went.
    int charged = 0;
    for (const auto& record : sandbox().sends())
        charged += static_cast<int>(record.numbers.count(QStringLiteral("13800000001")));
    EXPECT_LE(charged, 1);
    if (!c.unconfirmed) {
        // When not unconfirmed, only the refusal carries the platform's balance text; every other
        // case shows the connection text.
        EXPECT_EQ(client.ErrMsg, c.name == std::string("Refused") ? QStringLiteral("余额不足") : kFail);
    }
}

// A refusal, an unreachable host and a 404 were not charged. A 500, a timeout, a drop, a truncated
// body, a non-XML reply, a missing errorcode and a missing SMSID may have been.
INSTANTIATE_TEST_SUITE_P(
    Failures, SmsCtrlSendFateTest,
    ::testing::Values(
        SendFateCase{"Refused", [](SandboxServer& s) { s.scriptReply(QStringLiteral("sendmess"), sendXml("-8")); },
                     false},
        SendFateCase{"Unreachable", {}, false},
        SendFateCase{"NotFound", [](SandboxServer& s) { s.setHttpStatus(QStringLiteral("sendmess"), 404); }, false},
        SendFateCase{"ServerError", [](SandboxServer& s) { s.setHttpStatus(QStringLiteral("sendmess"), 500); }, true},
        SendFateCase{"TimedOut", [](SandboxServer& s) { s.setDelay(QStringLiteral("sendmess"), 2000); }, true},
        SendFateCase{"Dropped", [](SandboxServer& s) { s.dropConnection(QStringLiteral("sendmess")); }, true},
        SendFateCase{"Truncated",
                     [](SandboxServer& s) {
                         s.injectFault(QStringLiteral("sendmess"), afterActing(&SandboxServer::Fault::truncate));
                     },
                     true},
        SendFateCase{"NotXml", [](SandboxServer& s) { s.scriptReply(QStringLiteral("sendmess"), "OK"); }, true},
        SendFateCase{"NoErrorCode",
                     [](SandboxServer& s) { s.scriptReply(QStringLiteral("sendmess"), "<sendresult/>"); }, true},
        SendFateCase{"NoSmsId", [](SandboxServer& s) { s.scriptReply(QStringLiteral("sendmess"), sendXml("1")); },
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// Messages collected by keepMessage; kept global because qInstallMessageHandler takes a plain
// function pointer.
QStringList g_logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_logged.append(message);
}

// The user reads the connection text and a description in Chinese; libcurl's English reason
// goes to the log only.
TEST_F(SmsCtrlTest, UnreachableHostLoginShowsADescriptionAndLogsTheCause)
{
    // Same closed-port arrangement as the Unreachable transport.
    SandboxServer closed;
    const int port = closed.start();
    closed.stop();
    qputenv("QUORVEL_SMS_HOST", QByteArray("127.0.0.1:") + QByteArray::number(port));
    g_logged.clear();
    // The previous handler is restored before any assertion, so a failed ASSERT cannot leave
    // keepMessage installed.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

    const bool ok = login(QStringLiteral("demo"), QStringLiteral("demo123"));
    const QString loginText = client.ErrMsg;
    QString sendNumbers = QStringLiteral("13800000000");
    QString sendText = QStringLiteral("hi");
    const bool sent = client.SendMessage(sendText, sendNumbers, QStringLiteral("0"));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(ok);
    // The user-facing text is the connection text plus a description; the send that follows gets
    // the connection text alone.
    EXPECT_EQ(loginText, kFail + QStringLiteral("\r\n无法连接到服务器"));
    EXPECT_FALSE(sent);
    EXPECT_EQ(client.ErrMsg, kFail);
    // One log line per failed operation. The first names the connection problem and must not
    // contain the password.
    ASSERT_EQ(g_logged.size(), 2);
    EXPECT_TRUE(g_logged.first().contains(QStringLiteral("onnect"))) << g_logged.first().toStdString();
    EXPECT_FALSE(g_logged.first().contains(QStringLiteral("demo123"))) << "the log never shows a password";
}

// All requests of one client share a connection, so a merge run of many rows pays for one.
TEST_F(SmsCtrlTest, OneClientKeepsOneConnection)
{
    // Ten requests in all, five sends and five balance queries, which must travel over a single
    // connection.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(send(QStringLiteral("hi"), QString::number(13800000000LL + i)));
        ASSERT_TRUE(client.GetBalance());
    }
    EXPECT_EQ(sandbox().requestCount(QStringLiteral("sendmess")), 5);
    EXPECT_EQ(sandbox().connectionCount(), 1);
}

// One thread queries the balance while another uploads 40 distinct numbers. Each counter is
// written by one thread only and read after both joins.
TEST_F(SmsCtrlTest, TwoThreadsShareOneClient)
{
    constexpr int kRounds = 40;
    int balances = 0;
    int uploads = 0;
    std::thread window([&] {
        for (int i = 0; i < kRounds; ++i)
            balances += client.GetBalance() ? 1 : 0;
    });
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i)
            uploads += client.addWhite(QString::number(13800000000LL + i)) ? 1 : 0;
    });
    window.join();
    worker.join();

    EXPECT_EQ(balances, kRounds);
    EXPECT_EQ(uploads, kRounds);
    // Forty distinct numbers mean no upload was lost or merged when the two threads interleaved.
    EXPECT_EQ(sandbox().whiteList().size(), kRounds);
    EXPECT_EQ(client.Balance, 100000);
}

} // namespace
