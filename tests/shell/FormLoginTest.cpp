/*
 * Drives the login dialog against a sandboxed program folder, a scripted desktop that answers
 * message boxes and program starts, and a sandbox server for update checks, sign-ins and sends.
 * The fixture resets global state, builds the dialog with start() and reaches its controls by
 * name, so every control helper needs start() to have run first. Database helpers open their own
 * connections, so a test can seed or inspect user.mdb, data.mdb and user databases apart from the
 * dialog's g_Conn. Tests queue each expected message box on desktop before acting and call
 * verifyAllConsumed afterwards. Parameterised suites cover the update offer, sign-in refusals,
 * write failures, duplicate sign-ins, pending restores, letter case and load failures.
 */
#include "FormLogin.h"
#include "Backup.h"
#include "CaseName.h"
#include "CodePage.h"
#include "Controls.h"
#include "DataStore.h"
#include "Form1.h"
#include "GlobalState.h"
#include "HistoryPage.h"
#include "ListView.h"
#include "ListViewModel.h"
#include "MultiThread.h"
#include "MyTrayIcon.h"
#include "NumberListModel.h"
#include "OtherSignIn.h"
#include "ProgramStyle.h"
#include "PublicFunction.h"
#include "SandboxFixture.h"
#include "ScopedEnv.h"
#include "ScriptedDesktop.h"
#include "SendMsg.h"
#include "SendPage.h"
#include "UpdateCheckStatus.h"
#include "TestProgramFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using Icon = Desktop::Icon;
using Buttons = Desktop::Buttons;
using Answer = Desktop::Answer;

// Shared fixture: it owns the program folder, the scripted desktop, a tray recorder and the
// dialog. login stays null until start(), and every control accessor dereferences it.
class FormLoginTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        // The base sandbox comes up first, then globals are reset so no session value from an
        // earlier test reaches this one. The assertion stops the test early when the folder
        // reports its shipped databases absent.
        SandboxFixture::SetUp();
        ResetGlobalState();
        ASSERT_TRUE(folder.hasShippedDatabases());
    }

    void TearDown() override
    {
        // Teardown runs from the main window and its database, through the dialog and the worker
        // threads, back to the sandbox, so the sandbox is torn down last.
        closeMainWindow();
        login.reset();
        TerminateAllThreads();
        SandboxFixture::TearDown();
    }

    void writeUpdateIni()
    {
        // One CRLF-ended line: an http address built from the QUORVEL_SUPPORT_HOST environment
        // variable, with the user name demo. Without this file the update check fails, as
        // AFailedCheckAllowsSignInAndNeverOffers shows.
        QFile file(folder.path(QStringLiteral("update.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("http://") + qgetenv("QUORVEL_SUPPORT_HOST") + "/update.php?username=demo\r\n");
    }

    void execute(const QString& file, const QString& sql)
    {
        // A fresh connection opened with the database password, separate from g_Conn. The
        // checkpoint moves the change out of the write log into the main file before the dialog
        // opens it.
        auto conn = db::Connection::open(folder.path(file), QByteArray(kDatabasePassword));
        conn->execute(sql);
        conn->checkpoint();
    }

    QVariant scalar(const QString& file, const QString& sql)
    {
        // Each call opens a fresh connection, so it reads what the dialog committed no matter
        // which file g_Conn has open.
        auto conn = db::Connection::open(folder.path(file), QByteArray(kDatabasePassword));
        return conn->scalar(sql);
    }

    void addUser(const QString& name, const QString& password, bool remember = false, bool last = false)
    {
        // SqlQuote keeps a name such as o'neil as one value. Nothing checks for duplicates, so two
        // calls with the same name give two rows.
        execute(
            QStringLiteral("user.mdb"),
            QStringLiteral("insert into [User] (username, password, remember, LastLogin) values ('%1', '%2', %3, %4)")
                .arg(SqlQuote(name), SqlQuote(password), remember ? QStringLiteral("true") : QStringLiteral("false"),
                     last ? QStringLiteral("true") : QStringLiteral("false")));
    }

    // Builds the dialog (its load runs) and waits until the update check has ended. Timer2 is
    // stopped so that the offer runs only when a test calls it.
    FormLogin& start()
    {
        // Each call replaces the previous dialog, so a test can start again after closeMainWindow
        // and see what the next load fills in.
        login = std::make_unique<FormLogin>();
        // The timer is stopped right after construction, before any event is processed, so it
        // cannot fire while the wait below runs.
        offerTimer()->stop();
        // Waits up to five seconds for the check to allow sign-in. On timeout a failure is
        // recorded, but the test goes on.
        EXPECT_TRUE(QTest::qWaitFor([this] { return login->allowLogin(); }, 5000));
        // Lets queued events, such as the status text set by the check, land before the test reads
        // them.
        QCoreApplication::processEvents();
        return *login;
    }

    template <typename T> T* control(const char* name) const { return Control<T>(*login, name); }
    // The timer that makes the update offer once the check has ended.
    QTimer* offerTimer() const { return control<QTimer>("Timer2"); }
    // Accessors by object name: the two text boxes, then the remember and offline check boxes.
    QLineEdit* userBox() const { return control<QLineEdit>("AeroTextBox1"); }
    QLineEdit* passwordBox() const { return control<QLineEdit>("AeroTextBox2"); }
    QCheckBox* rememberBox() const { return control<QCheckBox>("AeroCheckBox1"); }
    QCheckBox* offlineBox() const { return control<QCheckBox>("AeroCheckBox2"); }
    // The label where the dialog shows the check's state, for example "检查更新失败！" after a failed
    // check, and empty after a finished one.
    QString status() const { return control<QLabel>("Label3")->text(); }

    void signIn(const QString& user, const QString& password, bool offline, bool remember = false)
    {
        // Every field is set, including both check boxes, so nothing filled in from a loaded last
        // user carries over into the attempt.
        userBox()->setText(user);
        passwordBox()->setText(password);
        offlineBox()->setChecked(offline);
        rememberBox()->setChecked(remember);
        // Calls the click handler directly instead of sending mouse or key events, so the dialog
        // need not be shown.
        login->AeroButton1_Click();
    }

    void closeMainWindow()
    {
        // Deleting a null pointer does nothing, so TearDown can call this when no main window
        // opened.
        delete MainForm();
        CloseDatabase();
    }

    // Runs the offer; the exit code when the program was ended, nullopt when it goes on.
    std::optional<int> runOffer()
    {
        try {
            // Calls the timer's slot directly. ScriptedDesktop ends the program by throwing Exited
            // with the exit code, instead of ending the test process.
            login->Timer2_Timer();
        } catch (const ScriptedDesktop::Exited& exited) {
            return exited.code;
        }
        return std::nullopt;
    }

    // A pending restore for each user: a backup holding the marker row "from-<user>".
    void pendRestores(const QStringList& users)
    {
        for (const QString& user : users) {
            // A fresh database named backup-<user> gets the marker row, so a test can tell
            // afterwards which restore went into which database.
            const QString made = folder.makeUserDatabase(QStringLiteral("backup-") + user);
            execute(QFileInfo(made).fileName(),
                    QStringLiteral("insert into [ContactCategory] (CategoryName) values ('from-%1')").arg(user));
            // The rename into <user>.recover is what the dialog's load looks for. It fails when
            // that file already exists, and the assertion then stops the test.
            ASSERT_TRUE(QFile::rename(made, folder.path(user + QStringLiteral(".recover"))));
        }
    }

    QByteArray fileBytes(const QString& name) const
    {
        QFile file(folder.path(name));
        // "<missing>" stands in for an absent file, so a before-and-after comparison also notices
        // a file that appears or disappears.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The program folder the dialog runs in, with its databases and update.ini.
    TestProgramFolder folder;
    // Answers message boxes and program starts from the queue of expectations the test sets up.
    ScriptedDesktop desktop;
    TrayRecorder tray;
    // Null until start(); reset in TearDown, after the main window has gone.
    std::unique_ptr<FormLogin> login;
};

// ---- Update offer -----------------------------------------------------------------------

struct OfferCase
{
    // Also the test's name suffix, through the instantiation's name lambda.
    const char* name;
    // The version the sandbox server reports as the latest.
    const char* remote;
    // Written into the config row keyed 'Verson' before the dialog loads.
    const char* installed;
    std::optional<Answer> answer; // nullopt: no offer expected
};

// Runs each OfferCase through a full start and a direct call of the offer slot.
class UpdateOfferTest : public FormLoginTest, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(UpdateOfferTest, ComparesVersionsAsText)
{
    const OfferCase& c = GetParam();
    writeUpdateIni();
    // Sets what the check will read from the server. The installed side is the config row changed
    // below.
    sandbox().setLatestVersion(QString::fromUtf8(c.remote));
    execute(
        QStringLiteral("data.mdb"),
        QStringLiteral("update [config] set [value]='%1' where [key]='Verson'").arg(QString::fromUtf8(c.installed)));
    start();
    // The check must have succeeded for the offer slot to compare versions at all.
    ASSERT_TRUE(g_UpdateChecked.load());

    if (c.answer) {
        // What the dialog shows under the question, read when the question comes up.
        QString statusUnderQuestion = QStringLiteral("<not asked>");
        const QString question = QStringLiteral("系统检测到升级，现在立刻升级吗？");
        // The matcher records the status label at the moment the question is shown, then matches
        // the exact question text. The box expects Yes/No buttons, and the case's answer is given.
        desktop.expectMessage(ScriptedDesktop::Match(
                                  [&](const QString& text) {
                                      statusUnderQuestion = status();
                                      return text == question;
                                  },
                                  question),
                              "升级确认", Icon::Question, Buttons::YesNo, *c.answer);
        // On Yes, the program called update in the folder must be started before the program ends.
        if (*c.answer == Answer::Yes)
            desktop.expectStartProgram(folder.path(QStringLiteral("update")));
        // Both answers end the program with exit code 0.
        EXPECT_EQ(runOffer(), std::optional<int>(0));
        // The check is over: its "正在检查更新...." does not stand under the question.
        EXPECT_EQ(statusUnderQuestion, QString());
        // Ended through the shutdown steps, whatever the answer: the connection is closed.
        EXPECT_EQ(g_Conn, nullptr);
    } else {
        // No offer: the slot returns normally, and no box is queued.
        EXPECT_EQ(runOffer(), std::nullopt);
        EXPECT_TRUE(status().isEmpty());
    }
    // Whether or not an offer was made, the slot leaves its timer stopped.
    EXPECT_FALSE(offerTimer()->isActive());
    desktop.verifyAllConsumed();
}

// Versions compare as text, character by character. With "1.0.10" against "1.0.9", the fifth
// character gives '1' < '9', so there is no offer even though 10 > 9. With "2" against "10", '2' >
// '1', so an offer is made.
INSTANTIATE_TEST_SUITE_P(Versions, UpdateOfferTest,
                         ::testing::Values(OfferCase{"TenIsNotAfterNine", "1.0.10", "1.0.9", std::nullopt},
                                           OfferCase{"TwoIsAfterTen", "2", "10", Answer::No},
                                           OfferCase{"EqualMakesNoOffer", "1.0.0", "1.0.0", std::nullopt},
                                           OfferCase{"YesStartsTheUpdater", "1.0.1", "1.0.0", Answer::Yes},
                                           OfferCase{"NoJustEnds", "1.1", "1.0.0", Answer::No}),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(FormLoginTest, AFailedCheckAllowsSignInAndNeverOffers)
{
    // Any comparison with 9.9 would make an offer, so the lack of one comes from the failed check
    // alone.
    sandbox().setLatestVersion(QStringLiteral("9.9")); // never asked: no update.ini
    start();
    EXPECT_FALSE(g_UpdateChecked.load());
    EXPECT_EQ(status(), QStringLiteral("检查更新失败！"));
    // Started by hand and given 700 ms: the timer is still active afterwards, so after a failed
    // check it keeps ticking without stopping or asking.
    offerTimer()->start();
    QTest::qWait(700);
    EXPECT_TRUE(offerTimer()->isActive()); // keeps watching, never acts
    EXPECT_EQ(status(), QStringLiteral("检查更新失败！"));

    // The sign-in is not held back by the failed check. It reaches the local user check, which
    // refuses the unknown name.
    desktop.expectMessage("本地验证用户名错误！", "验证失败", Icon::Exclamation);
    signIn(QStringLiteral("nobody"), QStringLiteral("pw"), true);
    desktop.verifyAllConsumed();
}

TEST_F(FormLoginTest, TheTimerMakesTheOfferOnItsOwn)
{
    writeUpdateIni();
    // With equal versions the tick only stops the timer and leaves the status empty.
    sandbox().setLatestVersion(QStringLiteral("1.0.0")); // same as installed
    start();
    offerTimer()->start();
    // Unlike runOffer, this waits up to three seconds for the timer's own tick.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !offerTimer()->isActive(); }, 3000));
    EXPECT_TRUE(status().isEmpty());
}

// ---- Sign-in refusals -------------------------------------------------------------------

constexpr char kBadName[] = "用户名不能包含“/”、“\\”、“..”或空字符！";
// Both name messages come from checks that run before the update address is written. The table
// marks those cases as writing no update.ini.
constexpr char kReservedName[] = "用户名不能是“data”或“user”！";

struct RefusalCase
{
    const char* name;
    const char* user;
    const char* password;
    bool offline;
    const char* message;
    const char* title;
    Icon icon;
    // True only for credential checks, which run after the update address has been written.
    bool writesUpdateIni;
};

class SignInRefusalTest : public FormLoginTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Each refusal leaves the dialog as the only window. No session user is set and no [User] row is
// marked last.
TEST_P(SignInRefusalTest, ShowsItsMessageAndStaysOpen)
{
    const RefusalCase& c = GetParam();
    // alice with password secret exists locally, so the offline cases get past the name check to
    // the password check.
    addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    start();
    desktop.expectMessage(c.message, QString::fromUtf8(c.title), c.icon);
    signIn(QString::fromUtf8(c.user), QString::fromUtf8(c.password), c.offline);
    desktop.verifyAllConsumed();
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_TRUE(g_UserName.isEmpty());
    // update.ini appears only for refusals that come after the name checks, following
    // writesUpdateIni.
    EXPECT_EQ(QFile::exists(folder.path(QStringLiteral("update.ini"))), c.writesUpdateIni);
    EXPECT_EQ(
        scalar(QStringLiteral("user.mdb"), QStringLiteral("select count(*) from [User] where LastLogin=true")).toInt(),
        0);
}

TEST_F(FormLoginTest, ANameHoldingNulIsRefused)
{
    // A name with a NUL inside cannot go through the table, since a const char* field ends at its
    // first NUL.
    addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    start();
    desktop.expectMessage(kBadName, QStringLiteral("提示"), Icon::Exclamation);
    // The name is "alice", then a NUL, then "x". Its start matches a real user, but the name check
    // refuses it before any credential check.
    signIn(QStringLiteral("alice") + QChar(0) + QStringLiteral("x"), QStringLiteral("secret"), true);
    desktop.verifyAllConsumed();
    EXPECT_EQ(MainForm(), nullptr);
}

// Blank-only fields count as empty. The offline password must match exactly, so both "Secret" and
// " secret " are refused. The name checks ignore case and surrounding blanks, so "DATA" and " User
// " are reserved too.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SignInRefusalTest,
    ::testing::Values(
        RefusalCase{"BlankUser", "   ", "pw", false, "请输入用户名！", "提示", Icon::Exclamation, false},
        RefusalCase{"BlankPassword", "alice", " ", false, "请输入密码！", "提示", Icon::Exclamation, false},
        RefusalCase{"OfflineUnknownUser", "bob", "secret", true, "本地验证用户名错误！", "验证失败", Icon::Exclamation,
                    true},
        RefusalCase{"OfflineWrongPassword", "alice", "Secret", true, "本地密码验证错误！", "验证失败",
                    Icon::Exclamation, true},
        RefusalCase{"OfflinePasswordWithBlanks", "alice", " secret ", true, "本地密码验证错误！", "验证失败",
                    Icon::Exclamation, true},
        RefusalCase{"OnlineWrongPassword", "demo", "wrong", false, "帐号或者密码错误！", "登陆失败", Icon::Exclamation,
                    true},
        // the name is a file name in the program folder: none that leaves it
        RefusalCase{"ParentFolder", "../alice", "secret", true, kBadName, "提示", Icon::Exclamation, false},
        RefusalCase{"Slash", "a/b", "secret", false, kBadName, "提示", Icon::Exclamation, false},
        RefusalCase{"Backslash", "a\\b", "secret", true, kBadName, "提示", Icon::Exclamation, false},
        RefusalCase{"TwoDots", "demo..", "secret", false, kBadName, "提示", Icon::Exclamation, false},
        // "<name>.mdb" would be the template or the user list
        RefusalCase{"Data", "data", "secret", true, kReservedName, "提示", Icon::Exclamation, false},
        RefusalCase{"DataUpperOnline", "DATA", "demo123", false, kReservedName, "提示", Icon::Exclamation, false},
        RefusalCase{"UserWithBlanks", " User ", "secret", true, kReservedName, "提示", Icon::Exclamation, false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(FormLoginTest, SignInWaitsForTheUpdateCheck)
{
    start();
    // Set after start() to imitate a check still running. The refusal then comes before update.ini
    // is written or any login request is sent.
    UpdateCheckStatus::instance().setAllowLogin(false); // as while the check still runs
    desktop.expectMessage("请先等待程序检查更新完再登录！", "正在检查更新", Icon::Information);
    signIn(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    desktop.verifyAllConsumed();
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("update.ini"))));
    EXPECT_EQ(sandbox().requestCount(QStringLiteral("login")), 0);
}

TEST_F(FormLoginTest, EnterMovesOnFromTheNameAndSignsInFromThePassword)
{
    start();
    // The dialog is shown and exposed so that focus and key events reach the text boxes.
    login->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login.get()));
    userBox()->setFocus();
    QTest::keyClicks(userBox(), QStringLiteral("nobody"));
    // Return in the name box moves focus to the password box and leaves the text as typed.
    QTest::keyClick(userBox(), Qt::Key_Return);
    EXPECT_EQ(userBox()->text(), QStringLiteral("nobody"));
    EXPECT_TRUE(passwordBox()->hasFocus());
    QTest::keyClicks(passwordBox(), QStringLiteral("pw"));
    // Offline, so the refusal comes from the local check and needs no server.
    offlineBox()->setChecked(true);
    desktop.expectMessage("本地验证用户名错误！", "验证失败", Icon::Exclamation);
    // Enter, the keypad key, is used here, unlike Return above, so the password box signs in on
    // it.
    QTest::keyClick(passwordBox(), Qt::Key_Enter);
    desktop.verifyAllConsumed();
    EXPECT_EQ(passwordBox()->text(), QStringLiteral("pw"));
}

// The bool picks the program's style (true) or Fusion (false).
class LoginPasswordStyleTest : public FormLoginTest, public ::testing::WithParamInterface<bool>
{
};

// Each character typed into the password box shows as "*", under the platform's style (false)
// and the program's (true).
TEST_P(LoginPasswordStyleTest, ShowsAStarForEachCharacter)
{
    // QApplication takes ownership of the style passed to setStyle.
    QApplication::setStyle(GetParam() ? new ProgramStyle : QStyleFactory::create(QStringLiteral("Fusion")));
    start();
    login->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login.get()));
    // Starts from an empty box, whatever the load filled in.
    passwordBox()->clear();
    QTest::keyClicks(passwordBox(), QStringLiteral("pa5s"));
    // displayText is the masked form; text() still holds the typed characters.
    EXPECT_EQ(passwordBox()->displayText(), QStringLiteral("****"));
}

INSTANTIATE_TEST_SUITE_P(Styles, LoginPasswordStyleTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Program" : "Platform"); });

TEST_F(FormLoginTest, EverySignInAttemptRewritesUpdateIni)
{
    // Each sign-in rewrites update.ini with the typed name, even one that is refused. The blanks
    // around " 张三 " are dropped and its characters appear as percent-escaped bytes. In "b&c" the &
    // becomes %26, so it cannot start a new query parameter.
    start();
    desktop.expectMessage("本地验证用户名错误！", "验证失败", Icon::Exclamation);
    signIn(QStringLiteral(" 张三 "), QStringLiteral("pw"), true);
    EXPECT_EQ(fileBytes(QStringLiteral("update.ini")),
              QByteArray("http://") + qgetenv("QUORVEL_SUPPORT_HOST") + "/update.php?username=%D5%C5%C8%FD\r\n");
    desktop.expectMessage("本地验证用户名错误！", "验证失败", Icon::Exclamation);
    signIn(QStringLiteral("b&c"), QStringLiteral("pw"), true);
    EXPECT_EQ(fileBytes(QStringLiteral("update.ini")),
              QByteArray("http://") + qgetenv("QUORVEL_SUPPORT_HOST") + "/update.php?username=b%26c\r\n");
}

// ---- Write failures ---------------------------------------------------------------------

struct WriteFailureCase
{
    const char* name;
    const char* sabotage; // run on the dialog's own connection to user.mdb
    const char* message;  // part of the box text
    const char* title;
};

class SignInWriteFailureTest : public FormLoginTest, public ::testing::WithParamInterface<WriteFailureCase>
{
};

TEST_P(SignInWriteFailureTest, IsShownAndNoMainWindowOpens)
{
    // One case makes the database refuse every write. The other makes only updates to [User] fail,
    // with its own text.
    const WriteFailureCase& c = GetParam();
    addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    start();
    // After load, g_Conn is open on user.mdb, so the sabotage hits the connection the sign-in
    // writes through.
    g_Conn->execute(QString::fromUtf8(c.sabotage));
    // Only part of the box text is matched: the read-only case has a fixed message, and the other
    // case quotes the database's own error text.
    desktop.expectMessage(ScriptedDesktop::contains(QString::fromUtf8(c.message)), QString::fromUtf8(c.title),
                          Icon::Exclamation);
    signIn(QStringLiteral("alice"), QStringLiteral("secret"), true);
    desktop.verifyAllConsumed();
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_EQ(g_UserName, QStringLiteral("alice")); // set by the attempt, and it stays
    // The attempt was offline, and the online flag is still off.
    EXPECT_FALSE(g_Online);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SignInWriteFailureTest,
    ::testing::Values(WriteFailureCase{"ReadOnly", "PRAGMA query_only=1",
                                       "无法写入数据，请检查是否有权限写入当前程序路径！", "写入失败"},
                      WriteFailureCase{"OtherFailure",
                                       "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON [User] BEGIN "
                                       "SELECT RAISE(ABORT, 'refused by trigger'); END",
                                       "refused by trigger", "程序运行错误"}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& info) { return std::string(info.param.name); });

// ---- One sign-in per user ----------------------------------------------------------------

struct SecondSignInCase
{
    const char* name;
    // Held through OtherSignIn, the way another running process would hold it.
    const char* held;  // the user the other process signed in as
    const char* typed; // this sign-in
    bool offline;
};

class SecondSignInTest : public FormLoginTest, public ::testing::WithParamInterface<SecondSignInCase>
{
};

// While another process is signed in as the user, a sign-in says so and changes nothing: no
// request, no update address, no user row, no database. Once that process has been killed, the
// same sign-in goes through.
TEST_P(SecondSignInTest, IsRefusedWhileTheFirstLives)
{
    const SecondSignInCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    addUser(QStringLiteral("demo"), QStringLiteral("demo123"));
    start();
    // The hold is taken after the dialog has loaded. holds() confirms it took effect before the
    // test relies on it.
    OtherSignIn other(folder.folder(), QString::fromUtf8(c.held));
    ASSERT_TRUE(other.holds());

    desktop.expectMessage("该用户已在本机登录，不能重复登录！", "登陆失败", Icon::Exclamation);
    signIn(typed, QStringLiteral("demo123"), c.offline);
    desktop.verifyAllConsumed();
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_EQ(sandbox().requestCount(QStringLiteral("login")), 0);
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("update.ini"))));
    EXPECT_EQ(
        scalar(QStringLiteral("user.mdb"), QStringLiteral("select count(*) from [User] where LastLogin=true")).toInt(),
        0);
    // Only data.mdb and user.mdb are present, so no database was created for the typed user.
    EXPECT_EQ(QDir(folder.folder()).entryList({QStringLiteral("*.mdb")}).size(), 2) << "only data and user";

    // Once the other process has ended, the same name, password and mode sign in and open the main
    // window.
    other.end();
    signIn(typed, QStringLiteral("demo123"), c.offline);
    EXPECT_NE(MainForm(), nullptr);
}

// "Demo" held and "DEMO" typed are the same user, so the hold is compared without regard to letter
// case.
INSTANTIATE_TEST_SUITE_P(Users, SecondSignInTest,
                         ::testing::Values(SecondSignInCase{"Online", "demo", "demo", false},
                                           SecondSignInCase{"OfflineInOtherLetters", "Demo", "DEMO", true}),
                         NameFrom(&SecondSignInCase::name));

// ---- A folder that cannot be written -------------------------------------------------------

// An install whose program folder the user may not write: the dialog starts from the files it
// can read, and a sign-in that cannot be saved says so and leaves the dialog open; nothing goes
// anywhere else instead. The dialog runs in a child process under an ordinary user's id, as root
// would write into the folder anyway.
TEST_F(FormLoginTest, AReadOnlyFolderOpensTheDialogAndRefusesTheSignInWithoutWritingElsewhere)
{
    // The fast style forks without re-running the binary, so the child keeps this fixture's
    // folder, sandbox and scripted desktop.
    GTEST_FLAG_SET(death_test_style, "fast"); // the child works on this test's folders
    // alice is both remembered and last, so a dialog that loaded fills her name in. That is the
    // "loaded" check in the child.
    addUser(QStringLiteral("alice"), QStringLiteral("secret"), true, true);
    QTemporaryDir elsewhere;
    // XDG_DATA_HOME points at an empty directory. The final check shows the child wrote nothing
    // there.
    ScopedEnv dataHome("XDG_DATA_HOME", elsewhere.path().toLocal8Bit());
    // In QFileDevice flags, 0x7777 sets every read, write and execute bit. 0x5555 sets read and
    // execute only, so the folder can be listed and entered but not written.
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777)));
    ASSERT_TRUE(QFile::setPermissions(folder.folder(), QFileDevice::Permissions(0x5555)));
    // As root, the child switches group before user, since it can no longer change group once it
    // has given up root. If either switch fails it exits with 2. It exits with 0 only when exactly
    // one box titled 写入失败 was shown, the name was filled in, no main window opened and the dialog
    // stayed visible.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(2);
            start();
            login->show();
            signIn(QStringLiteral("alice"), QStringLiteral("secret"), true);
            const auto boxes = desktop.calls(ScriptedDesktop::Kind::Message);
            const bool refused = boxes.size() == 1 && boxes[0].title == QStringLiteral("写入失败");
            const bool loaded = userBox()->text() == QStringLiteral("alice");
            std::_Exit(refused && loaded && !MainForm() && login->isVisible() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // 0x7700 gives the owner every right again, so the fixture can clean up the folder.
    ASSERT_TRUE(QFile::setPermissions(folder.folder(), QFileDevice::Permissions(0x7700)));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// ---- Successful sign-in -----------------------------------------------------------------

TEST_F(FormLoginTest, OnlineSignInSetsTheSessionAndOpensTheMainWindow)
{
    // The account the sandbox server will accept. 67 differs from the 70 seen before any sign-in,
    // so g_CharsPerSms shows the value came from this account.
    SandboxServer::Account shop;
    shop.name = QStringLiteral("shop");
    shop.password = QStringLiteral("pw1");
    shop.balance = 42;
    shop.charsPerSms = 67;
    sandbox().addAccount(shop);
    writeUpdateIni();
    start();
    // Online, with remember checked.
    signIn(QStringLiteral("shop"), QStringLiteral("pw1"), false, true);

    ASSERT_NE(MainForm(), nullptr);
    // The main window deletes itself when closed.
    EXPECT_TRUE(MainForm()->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(g_Online);
    EXPECT_EQ(g_UserName, QStringLiteral("shop"));
    EXPECT_EQ(g_Password, QStringLiteral("pw1"));
    EXPECT_EQ(g_CharsPerSms.load(), 67);
    EXPECT_FALSE(login->isVisible());
    // A successful sign-in stops the offer timer and hides the dialog.
    EXPECT_FALSE(offerTimer()->isActive());
    // Signing in created the database for the new user.
    EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("shop.mdb"))));
    EXPECT_EQ(scalar(QStringLiteral("user.mdb"),
                     QStringLiteral("select count(*) from [User] where username='shop' and password='pw1' and "
                                    "remember=true and LastLogin=true"))
                  .toInt(),
              1);
}

// The whole main road: sign in, write, send, and find the run in the history.
TEST_F(FormLoginTest, ASignedInUserSendsAndFindsTheRunInTheHistory)
{
    writeUpdateIni();
    start();
    // demo/demo123 is accepted online, with update.ini written so the check succeeds.
    signIn(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    Form1* form = MainForm();
    ASSERT_NE(form, nullptr);
    // With interval 0 the timer's pending work runs at the next event pass. The wait ends once it
    // has stopped itself.
    form->Timer3->setInterval(0);
    ASSERT_TRUE(QTest::qWaitFor([form] { return !form->Timer3->isActive(); }, 5000));

    SendPage* page = Control<SendPage>(*form, "SendPage");
    // Three numbers with one repeated: DelRepeat removes one and returns 1, so two are sent.
    page->AddNumberLines(QStringLiteral("13800138000\r\n13900139000\r\n13800138000"));
    EXPECT_EQ(page->DelRepeat(), 1);
    Control<QPlainTextEdit>(*page, "Text1")->setPlainText(QStringLiteral("主路测试：周五下午三点开会"));

    // The send dialog is modal: start the run from inside it, then close it.
    bool sawDialog = false;
    // The zero-delay single shot runs inside the modal dialog's own event loop. It finds the
    // visible SendMsg among the top-level widgets and clicks its two buttons in turn.
    QTimer::singleShot(0, [&sawDialog] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<SendMsg*>(w); dialog && dialog->isVisible()) {
                sawDialog = true;
                Control<QPushButton>(*dialog, "AeroButton2")->click();
                Control<QPushButton>(*dialog, "AeroButton1")->click();
            }
        }
    });
    // The click returns once the modal dialog has closed.
    Control<QPushButton>(*page, "AeroButton8")->click();

    EXPECT_TRUE(sawDialog);
    ASSERT_EQ(sandbox().sends().size(), 1);
    // The sandbox received one send with the two distinct numbers, in list order.
    EXPECT_EQ(sandbox().sends()[0].numbers, (QStringList{QStringLiteral("13800138000"), QStringLiteral("13900139000")}));
    EXPECT_EQ(page->numberList()->count(), 0) << "a completed list run empties the list";

    // Toolbar index 2 shows the history page, and AeroButton15_Click fills ListView3.
    form->toobarImg_Click(2);
    Control<HistoryPage>(*form, "HistoryPage")->AeroButton15_Click();
    ListViewModel* history = Control<ListView>(*form, "ListView3")->listModel();
    ASSERT_EQ(history->rowCount(), 1);
    // Amount counts the two numbers, and [Finish] holds one sent row per number.
    EXPECT_EQ(g_Conn->scalar(QStringLiteral("select Amount from [Messages]")).toInt(), 2);
    EXPECT_EQ(g_Conn->scalar(QStringLiteral("select count(*) from [Finish] where State='已发送'")).toInt(), 2);
}

TEST_F(FormLoginTest, SignInStoresTrimmedTextsInOneRowButKeepsTheTypedOnes)
{
    addUser(QStringLiteral("alice"), QStringLiteral("secret"));
    start();
    // Offline first: this creates the remembered, last row for alice.
    signIn(QStringLiteral("alice"), QStringLiteral("secret"), true, true);
    ASSERT_NE(MainForm(), nullptr);
    closeMainWindow();

    // Online with blanks around both texts: the platform trims them, the row is found again.
    SandboxServer::Account alice;
    alice.name = QStringLiteral("alice");
    alice.password = QStringLiteral("secret");
    sandbox().addAccount(alice);
    start();
    // Online, with a blank before the name and after the password. The session keeps the typed
    // texts, but the stored row is matched on the trimmed ones, so no second row is added.
    signIn(QStringLiteral(" alice"), QStringLiteral("secret "), false, true);
    ASSERT_NE(MainForm(), nullptr);
    EXPECT_EQ(g_UserName, QStringLiteral(" alice"));
    EXPECT_EQ(g_Password, QStringLiteral("secret "));
    EXPECT_EQ(scalar(QStringLiteral("user.mdb"), QStringLiteral("select count(*) from [User]")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("user.mdb"),
                     QStringLiteral("select count(*) from [User] where username='alice' and password='secret' and "
                                    "LastLogin=true and remember=true"))
                  .toInt(),
              1);
}

TEST_F(FormLoginTest, TheLastUserIsFilledInAndSwitchesWithTheNextSignIn)
{
    addUser(QStringLiteral("alice"), QStringLiteral("pw-a"));
    addUser(QStringLiteral("bob"), QStringLiteral("pw-b"));

    start();
    // No last user yet: nothing is filled in; the connection has moved on to user.mdb.
    EXPECT_TRUE(userBox()->text().isEmpty());
    EXPECT_FALSE(rememberBox()->isChecked());
    // After load, g_Conn is open on user.mdb. 70 is the count per message before any account has
    // set it.
    EXPECT_EQ(g_Conn->path(), folder.path(QStringLiteral("user.mdb")));
    EXPECT_EQ(g_CharsPerSms.load(), 70);
    // Remembered: the next start fills in name and password and checks the box.
    signIn(QStringLiteral("alice"), QStringLiteral("pw-a"), true, true);
    ASSERT_NE(MainForm(), nullptr);
    closeMainWindow();

    start();
    EXPECT_EQ(userBox()->text(), QStringLiteral("alice"));
    EXPECT_EQ(passwordBox()->text(), QStringLiteral("pw-a"));
    EXPECT_TRUE(rememberBox()->isChecked());
    // bob is not remembered. The next start fills in only his name, and alice loses both marks.
    signIn(QStringLiteral("bob"), QStringLiteral("pw-b"), true, false);
    ASSERT_NE(MainForm(), nullptr);
    closeMainWindow();

    start();
    EXPECT_EQ(userBox()->text(), QStringLiteral("bob"));
    EXPECT_TRUE(passwordBox()->text().isEmpty());
    EXPECT_FALSE(rememberBox()->isChecked());
    EXPECT_EQ(scalar(QStringLiteral("user.mdb"),
                     QStringLiteral("select count(*) from [User] where remember=true or LastLogin=true"))
                  .toInt(),
              1);
    // The boolean column reads back as 1.
    EXPECT_EQ(
        scalar(QStringLiteral("user.mdb"), QStringLiteral("select LastLogin from [User] where username='bob'")).toInt(),
        1);
}

// A name with quotes, or typed in another case than stored, finds its own row: the sign-in
// keeps one row for it, marks it alone as the last and remembered one, and fills it in next time.
struct UserRowCase
{
    const char* name;
    const char* stored;
    const char* typed;
    const char* password;
};

class UserRowTest : public FormLoginTest, public ::testing::WithParamInterface<UserRowCase>
{
};

TEST_P(UserRowTest, TheSignedInRowAloneKeepsTheMarks)
{
    const UserRowCase& c = GetParam();
    // bob starts as both remembered and last. Signing in as the case's user must take both marks
    // from him.
    addUser(QStringLiteral("bob"), QStringLiteral("pw-b"), true, true);
    addUser(QString::fromUtf8(c.stored), QString::fromUtf8(c.password));

    start();
    signIn(QString::fromUtf8(c.typed), QString::fromUtf8(c.password), true, true);
    ASSERT_NE(MainForm(), nullptr);
    closeMainWindow();

    start();
    // The box shows the typed spelling. The row count of 2 shows the typed spelling did not add a
    // row.
    EXPECT_EQ(userBox()->text(), QString::fromUtf8(c.typed));
    EXPECT_EQ(passwordBox()->text(), QString::fromUtf8(c.password));
    EXPECT_TRUE(rememberBox()->isChecked());
    EXPECT_EQ(scalar(QStringLiteral("user.mdb"), QStringLiteral("select count(*) from [User]")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("user.mdb"),
                     QStringLiteral("select count(*) from [User] where remember=true or LastLogin=true"))
                  .toInt(),
              1);
}

// Quotes puts a quote in both name and password. OtherCase stores Alice and types ALICE.
INSTANTIATE_TEST_SUITE_P(Names, UserRowTest,
                         ::testing::Values(UserRowCase{"Quotes", "o'neil", "o'neil", "pw'2"},
                                           UserRowCase{"OtherCase", "Alice", "ALICE", "pw-a"}),
                         NameFrom(&UserRowCase::name));

// ---- Pending restore --------------------------------------------------------------------

TEST_F(FormLoginTest, TwoPendingRestoresArePutInPlaceOverTwoStarts)
{
    // Both a and b get a pending restore, holding from-a and from-b.
    pendRestores({QStringLiteral("a"), QStringLiteral("b")});
    // a.mdb exists, with a log of writes left behind beside it.
    folder.makeUserDatabase(QStringLiteral("a"));
    // The stale row is written through an open connection, and its write log is copied beside
    // a.mdb while that connection is still open. Closing the connection may fold the log into the
    // database and remove it.
    const QString other = folder.makeUserDatabase(QStringLiteral("other"));
    {
        auto conn = db::Connection::open(other, QByteArray(kDatabasePassword));
        conn->execute(QStringLiteral("insert into [ContactCategory] (CategoryName) values ('stale')"));
        ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), folder.path(QStringLiteral("a.mdb-wal"))));
    }

    // Each start puts one restore in place. a, first in name order, goes in, while b.recover waits
    // and b.mdb is not created.
    start();
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("a.recover"))));
    EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("b.recover"))));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("b.mdb"))));
    const QString markers = QStringLiteral("select group_concat(CategoryName) from [ContactCategory]");
    // Only from-a is present, so the stale row from the copied log did not reach the restored
    // database.
    EXPECT_EQ(scalar(QStringLiteral("a.mdb"), markers).toString(), QStringLiteral("from-a"));
    // The dialog and database are released so the second start loads afresh.
    login.reset();
    CloseDatabase();

    start();
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("b.recover"))));
    // The second start puts b in place and leaves a as restored.
    EXPECT_EQ(scalar(QStringLiteral("b.mdb"), markers).toString(), QStringLiteral("from-b"));
    EXPECT_EQ(scalar(QStringLiteral("a.mdb"), markers).toString(), QStringLiteral("from-a"));
}

// A database that another process has open is not replaced under it: its restore waits for a
// start when nobody is signed in as its user, and the next one in name order goes in instead.
TEST_F(FormLoginTest, ARestoreWaitsWhileItsUserIsSignedInElsewhere)
{
    pendRestores({QStringLiteral("a"), QStringLiteral("b")});
    folder.makeUserDatabase(QStringLiteral("a"));
    const QString markers = QStringLiteral("select count(*) from [ContactCategory]");
    // Held as "A" while the files are spelled a. The hold blocks a's restore whatever the letter
    // case.
    OtherSignIn other(folder.folder(), QStringLiteral("A"));
    ASSERT_TRUE(other.holds());

    start();
    // a.recover stays, a.mdb keeps its 0 rows, and b's restore goes in during this start instead.
    EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("a.recover"))));
    EXPECT_EQ(scalar(QStringLiteral("a.mdb"), markers).toInt(), 0);
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("b.recover"))));
    login.reset();
    CloseDatabase();

    other.end();
    // With the hold gone, the next start puts a's restore in place.
    start();
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("a.recover"))));
    EXPECT_EQ(scalar(QStringLiteral("a.mdb"), markers).toInt(), 1);
}

TEST_F(FormLoginTest, ARestoreThatCannotBeCopiedKeepsTheOldDatabaseAndStaysPending)
{
    folder.makeUserDatabase(QStringLiteral("c"));
    execute(QStringLiteral("c.mdb"), QStringLiteral("insert into [ContactCategory] (CategoryName) values ('kept')"));
    // A restore file whose content is not a database.
    QFile restore(folder.path(QStringLiteral("c.recover")));
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
    restore.write("not a database");
    restore.close();
    // A folder in the way of the copy makes it fail, whatever rights the tests run with.
    ASSERT_TRUE(QDir(folder.folder()).mkpath(QStringLiteral("c.mdb.part")));
    // The load goes on despite the failed restore: the old c.mdb keeps its row, and c.recover
    // stays for a later start.
    start();
    EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("c.recover"))));
    EXPECT_EQ(scalar(QStringLiteral("c.mdb"), QStringLiteral("select CategoryName from [ContactCategory]")).toString(),
              QStringLiteral("kept"));
}

// ---- One user whatever the letter case ---------------------------------------------------

struct SpellingCase
{
    const char* stored; // the user's row and database, from an earlier sign-in
    const char* typed;  // this sign-in, and the name of a restore an older version left
};

class LetterCaseTest : public FormLoginTest, public ::testing::WithParamInterface<SpellingCase>
{
};

// The row and database use the stored spelling, while the restore file uses the typed one. Signing
// in with the typed spelling must land on the stored database, now holding the restored row, and
// leave no files under the typed spelling.
TEST_P(LetterCaseTest, TheDatabaseItsRestoreAndItsBackupNameAreTheExistingOnes)
{
    const QString stored = QString::fromUtf8(GetParam().stored);
    const QString typed = QString::fromUtf8(GetParam().typed);
    addUser(stored, QStringLiteral("pw"));
    folder.makeUserDatabase(stored);
    const QString backup = folder.makeUserDatabase(QStringLiteral("backup"));
    execute(QStringLiteral("backup.mdb"), QStringLiteral("insert into [ContactCategory] (CategoryName) values ('restored')"));
    // The restore is named with the typed spelling, so the load has to match it to the stored
    // database without regard to letter case.
    ASSERT_TRUE(QFile::rename(backup, folder.path(typed + QStringLiteral(".recover"))));

    start();
    signIn(typed, QStringLiteral("pw"), true);

    ASSERT_NE(MainForm(), nullptr);
    const QString database = folder.path(stored + QStringLiteral(".mdb"));
    EXPECT_EQ(g_Conn->path(), database);
    EXPECT_EQ(g_Conn->scalar(QStringLiteral("select CategoryName from [ContactCategory]")).toString(),
              QStringLiteral("restored"));
    EXPECT_FALSE(QFile::exists(folder.path(typed + QStringLiteral(".mdb"))));
    EXPECT_FALSE(QFile::exists(folder.path(typed + QStringLiteral(".recover"))));
    EXPECT_EQ(UserDatabasePath(), database);
    // Both path helpers give the stored spelling after the sign-in.
    EXPECT_EQ(PendingRestorePath(), folder.path(stored + QStringLiteral(".recover")));
}

// The cases vary letter case, and one mixes Chinese with Latin letters.
INSTANTIATE_TEST_SUITE_P(Spellings, LetterCaseTest,
                         ::testing::Values(SpellingCase{"demo", "DEMO"}, SpellingCase{"Alice", "aLICE"},
                                           SpellingCase{"张Wei", "张wEI"}),
                         NameFrom(&SpellingCase::typed));

class ReservedRestoreTest : public FormLoginTest, public ::testing::WithParamInterface<const char*>
{
};

// A restore named after data or user, in any letter case, never replaces that file. For
// "Data.recover", the target is worked out as data.recover, then data.mdb.
TEST_P(ReservedRestoreTest, IsNeverPutInPlace)
{
    const QString restore = QString::fromUtf8(GetParam());
    const QString target = restore.toLower().replace(QStringLiteral(".recover"), QStringLiteral(".mdb"));
    const QByteArray before = fileBytes(target);
    // The restore is a valid user database, so it is its reserved name alone that keeps it out.
    ASSERT_TRUE(QFile::rename(folder.makeUserDatabase(QStringLiteral("someone")), folder.path(restore)));

    start();

    // The target's bytes are unchanged and the restore file stays where it was.
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_TRUE(QFile::exists(folder.path(restore)));
}

// The file names themselves serve as test names.
INSTANTIATE_TEST_SUITE_P(Files, ReservedRestoreTest,
                         ::testing::Values("data.recover", "Data.recover", "USER.recover"), ByValue());

// ---- Load failures ----------------------------------------------------------------------

struct LoadFailureCase
{
    const char* name;
    const char* removeFile;    // removed before the start, or empty
    // Such as deleting the version row or setting it to NULL.
    const char* dataMdbScript; // run on data.mdb before the start, or empty
    const char* messageStart;
    const char* title;
    Icon icon;
};

class LoadFailureTest : public FormLoginTest, public ::testing::WithParamInterface<LoadFailureCase>
{
};

TEST_P(LoadFailureTest, IsShownAndEndsTheProgram)
{
    const LoadFailureCase& c = GetParam();
    // Dereferencing tests the first character, so "" skips the step.
    if (*c.removeFile) {
        ASSERT_TRUE(QFile::remove(folder.path(QString::fromUtf8(c.removeFile))));
    }
    if (*c.dataMdbScript)
        execute(QStringLiteral("data.mdb"), QString::fromUtf8(c.dataMdbScript));
    // Only the start of the message is matched, since the rest comes from the underlying error.
    desktop.expectMessage(ScriptedDesktop::startsWith(QString::fromUtf8(c.messageStart)), QString::fromUtf8(c.title),
                          c.icon);
    try {
        // Constructing the dialog runs its load. A load failure shows the box and ends the program
        // by throwing Exited.
        login = std::make_unique<FormLogin>();
        // Reached only if construction returned normally, which counts as a failure.
        ADD_FAILURE() << "the load went on";
    } catch (const ScriptedDesktop::Exited& exited) {
        // Every load failure ends with exit code 1.
        EXPECT_EQ(exited.code, 1);
    }
    desktop.verifyAllConsumed();
}

// A missing database file gives an information box titled 打开本地数据库出错. A missing or NULL version row
// gives an exclamation box titled 程序运行错误, with text naming the error.
INSTANTIATE_TEST_SUITE_P(
    Loads, LoadFailureTest,
    ::testing::Values(LoadFailureCase{"NoDataMdb", "data.mdb", "", "错误号：", "打开本地数据库出错", Icon::Information},
                      LoadFailureCase{"NoUserMdb", "user.mdb", "", "错误号：", "打开本地数据库出错", Icon::Information},
                      LoadFailureCase{"NoVersionRow", "", "delete from [config] where [key]='Verson'", "BOF 或 EOF",
                                      "程序运行错误", Icon::Exclamation},
                      LoadFailureCase{"NullVersion", "", "update [config] set [value]=NULL where [key]='Verson'",
                                      "无效使用 Null", "程序运行错误", Icon::Exclamation}),
    [](const ::testing::TestParamInfo<LoadFailureCase>& info) { return std::string(info.param.name); });

} // namespace
