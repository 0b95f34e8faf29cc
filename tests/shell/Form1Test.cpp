/*
 * Tests the main window Form1 inside a sandbox. A scripted desktop answers message boxes, file
 * dialogs and URL opening in the order each test expects, a tray recorder keeps the tray tip and
 * balloons, and a test program folder holds the shipped template databases. Each test resets the
 * global state and logs the demo user in offline. open builds the window, whose load copies or
 * opens the user database and sets up the tray, mouse hook and timers. runStartup then fires
 * Timer3's start-up sequence at once. From there the tests drive toolbar clicks, page buttons,
 * modal import and export dialogs, and the three ways of exiting.
 */
#include "Form1.h"
#include "CaseName.h"
#include "ContactsPage.h"
#include "Controls.h"
#include "DataStore.h"
#include "ExportContact.h"
#include "ExpressExcel.h"
#include "GlobalState.h"
#include "ImportAccess.h"
#include "ImportExcel2.h"
#include "ImportTXT2.h"
#include "ListView.h"
#include "ListViewModel.h"
#include "Modal.h"
#include "MouseHook.h"
#include "MultiThread.h"
#include "MyTrayIcon.h"
#include "NumberListModel.h"
#include "PhrasePage.h"
#include "SandboxFixture.h"
#include "ScriptedDesktop.h"
#include "SendPage.h"
#include "Service.h"
#include "SettingsPage.h"
#include "SmsCtrl.h"
#include "WhiteListWorker.h"
#include "TestProgramFolder.h"
#include "ToolbarImage.h"
#include "WebPanel.h"
#include "WorkbookView.h"
#include "db/Connection.h"
#include "mouseMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using Icon = Desktop::Icon;
using Buttons = Desktop::Buttons;
using Answer = Desktop::Answer;

// The user name; the user database is this name plus ".mdb" in the program folder.
const QString kUser = QStringLiteral("demo");

class Form1Test : public SandboxFixture
{
protected:
    // Globals are reset so that nothing from an earlier test leaks in. The shipped databases must
    // be present because the load copies its template from them. Each test starts offline, so no
    // network worker runs unless the test turns it on.
    void SetUp() override
    {
        SandboxFixture::SetUp();
        ResetGlobalState();
        ASSERT_TRUE(folder.hasShippedDatabases());
        g_UserName = kUser;
        g_Password = QStringLiteral("demo123");
        g_Online = false;
    }

    // The window is destroyed before the fixture's own teardown, so its shutdown runs while the
    // sandbox still exists.
    void TearDown() override
    {
        form.reset();
        SandboxFixture::TearDown();
    }

    // Building the window runs the whole load. That is why a failed load surfaces here as the
    // scripted desktop's Exited exception. Any earlier window is replaced.
    Form1& open()
    {
        form = std::make_unique<Form1>();
        return *form;
    }

    // The start-up sequence, without waiting out its half second.
    void runStartup()
    {
        // With a zero interval the pending tick fires on the next pass of the event loop. The wait
        // then lasts until the timer stops after that single run, for at most 5 seconds.
        form->Timer3->setInterval(0);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Timer3->isActive(); }, 5000));
    }

    Form1& openAndStart()
    {
        open();
        runStartup();
        return *form;
    }

    // Preference rows are the queued white-list numbers that the white-list worker uploads.
    int preferenceRows() { return g_Conn->scalar(QStringLiteral("SELECT count(*) FROM Preference")).toInt(); }

    // The host comes from the support-host environment variable, so the expected page addresses
    // point at the sandbox's server.
    QUrl support(const char* path) const
    {
        return QUrl(QStringLiteral("http://") + QString::fromLatin1(qgetenv("QUORVEL_SUPPORT_HOST")) +
                    QString::fromLatin1(path));
    }

    // Scripts the single exit confirmation: Question icon, Yes/No buttons, answered with the given
    // choice.
    void expectExitQuestion(Answer answer)
    {
        desktop.expectMessage("确定退出程序吗？", "退出确认", Icon::Question, Buttons::YesNo, answer);
    }

    TestProgramFolder folder;
    ScriptedDesktop desktop;
    TrayRecorder tray;
    std::unique_ptr<Form1> form;
};

// The first open copies the template into the user database and leaves no ".part" file behind. A
// row added before closing is still there after a second open, so the copy happens only when the
// file is missing.
TEST_F(Form1Test, TheFirstStartCreatesTheUserDatabaseAndALaterStartKeepsIt)
{
    const QString userDb = folder.path(kUser + QStringLiteral(".mdb"));
    ASSERT_FALSE(QFile::exists(userDb));
    open();
    ASSERT_TRUE(QFile::exists(userDb));
    EXPECT_EQ(g_Conn->path(), userDb);
    EXPECT_FALSE(QFile::exists(userDb + QStringLiteral(".part")));
    g_Conn->execute(QStringLiteral("INSERT INTO [ContactCategory] (CategoryName) VALUES ('kept')"));
    form.reset();

    open();
    EXPECT_EQ(
        g_Conn->scalar(QStringLiteral("SELECT count(*) FROM [ContactCategory] WHERE CategoryName='kept'")).toInt(), 1);
}

TEST_F(Form1Test, AStaleLogBesideAMissingUserDatabaseIsNotReplayedIntoTheNewCopy)
{
    // A log of uncheckpointed writes, left behind under the user database's name.
    const QString userDb = folder.path(kUser + QStringLiteral(".mdb"));
    const QString other = folder.makeUserDatabase(QStringLiteral("other"));
    {
        // The connection stays open while its log is copied, so the log still holds the write.
        // Closing the connection first could fold the write into the database and leave nothing in
        // the log to replay.
        auto conn = db::Connection::open(other, QByteArray(kDatabasePassword));
        conn->execute(QStringLiteral("INSERT INTO [ContactCategory] (CategoryName) VALUES ('stale')"));
        ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), userDb + QStringLiteral("-wal")));
    }
    open();
    EXPECT_EQ(
        g_Conn->scalar(QStringLiteral("SELECT count(*) FROM [ContactCategory] WHERE CategoryName='stale'")).toInt(), 0);
}

// Two numbers are queued directly in the user database before the window exists. The load empties
// the Preference table, so nothing queued before start-up gets uploaded.
TEST_F(Form1Test, TheWhiteListQueueStartsEmpty)
{
    folder.makeUserDatabase(kUser);
    OpenDatabaseOrThrow(kUser + QStringLiteral(".mdb"));
    AddPreference(QStringLiteral("13800138000"));
    AddPreference(QStringLiteral("13900139000"));
    ASSERT_EQ(preferenceRows(), 2);
    CloseDatabase();

    open();
    EXPECT_EQ(preferenceRows(), 0);
}

// Without data.mdb there is no template to copy. The load shows an exclamation box and ends with
// code 1, registers no main window and leaves no user database.
TEST_F(Form1Test, AFailedLoadIsShownAndEndsTheProgram)
{
    QFile::remove(folder.path(QStringLiteral("data.mdb")));
    desktop.expectMessage(ScriptedDesktop::contains(QStringLiteral("无法创建用户数据库")), "程序运行错误",
                          Icon::Exclamation);
    try {
        open();
        ADD_FAILURE() << "the load went on without its template";
    } catch (const ScriptedDesktop::Exited& exited) {
        EXPECT_EQ(exited.code, 1);
    }
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_FALSE(QFile::exists(folder.path(kUser + QStringLiteral(".mdb"))));
}

// Checks the load before Timer3 has fired: the tray tip, the three-item tray menu with its command
// ids, the mouse hook, page 1 in send mode 1, both browsers on blank.htm, Timer3 at 500 ms and
// Timer1 at 5000 ms.
TEST_F(Form1Test, TheLoadPreparesTrayFirstPageAndMouseFilter)
{
    open();
    EXPECT_EQ(MainForm(), form.get());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvel2011"));
    EXPECT_EQ(form->FormStat, -1);
    EXPECT_TRUE(TrayIconShown());
    EXPECT_EQ(tray.tip, QStringLiteral("Quorvel2011"));
    ASSERT_NE(g_TrayMenu, nullptr);
    const QList<QAction*> items = g_TrayMenu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("打开主界面(&O)"));
    EXPECT_EQ(items[0]->data().toInt(), 100001);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("退出(&E)"));
    EXPECT_EQ(items[2]->data().toInt(), 100002);
    EXPECT_TRUE(MouseHook::isInstalled());
    EXPECT_EQ(form->currentPage(), 1);
    EXPECT_EQ(g_SendMode, 1);
    const QUrl blank = QUrl::fromLocalFile(folder.path(QStringLiteral("blank.htm")));
    EXPECT_EQ(Control<WebPanel>(*form, "WebBrowser1")->url(), blank);
    EXPECT_EQ(Control<WebPanel>(*form, "WebBrowser2")->url(), blank);
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 500);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 5000);
    // Status bar as designed, before the start-up sequence fills it.
    EXPECT_EQ(form->statusPanel(1), QStringLiteral("用户名"));
    EXPECT_EQ(form->statusPanel(3), QStringLiteral("余额"));
    EXPECT_EQ(form->statusPanel(7), QStringLiteral("状态"));
    EXPECT_FALSE(form->statusPanel(6).isEmpty());
}

// Label4 is built from g_CharsPerSms. With 70 the label adds the "(x/y)" separator note; with 67
// it does not.
struct LengthRuleCase
{
    int charsPerSms;
    const char* label;
};

class Form1LengthRule : public Form1Test, public ::testing::WithParamInterface<LengthRuleCase>
{
};

TEST_P(Form1LengthRule, Label4ShowsTheLengthRule)
{
    // Set before open, because the label text is fixed during the load.
    g_CharsPerSms = GetParam().charsPerSms;
    open();
    EXPECT_EQ(Control<QLabel>(*form, "Label4")->text(), QString::fromUtf8(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Rules, Form1LengthRule,
                         ::testing::Values(LengthRuleCase{70, "手机短信70字/条；超过70字每条短信增加分隔符“(x/y)”"},
                                           LengthRuleCase{67, "手机短信67字/条；"}),
                         NameFrom(&LengthRuleCase::charsPerSms));

// Offline: the send button stays disabled, the balance reads 0, both browsers stay blank, and
// neither worker thread 2 nor 3 runs. The sandbox also sees no balance request.
TEST_F(Form1Test, OfflineStartLeavesSendingDisabledAndStartsNoWorker)
{
    openAndStart();
    EXPECT_EQ(form->statusPanel(8), QStringLiteral("脱机登陆"));
    EXPECT_EQ(form->statusPanel(4), QStringLiteral("0条"));
    EXPECT_EQ(form->statusPanel(2), kUser);
    EXPECT_FALSE(Control<QPushButton>(*form, "AeroButton8")->isEnabled());
    ASSERT_NE(form->MyMsg(), nullptr);
    EXPECT_EQ(form->MyMsg()->username, kUser);
    EXPECT_EQ(Control<SettingsPage>(*form, "SettingsPage")->client(), form->MyMsg());
    // The one balloon is the offline greeting. Its icon flags are 1.
    ASSERT_EQ(tray.balloons.size(), 1);
    EXPECT_EQ(tray.balloons[0].title, QStringLiteral("Quorvel2011"));
    EXPECT_EQ(tray.balloons[0].text, QStringLiteral("demo您好，目前处于离线状态不能发送短信"));
    EXPECT_EQ(tray.balloons[0].iconFlags, 1);
    const QUrl blank = QUrl::fromLocalFile(folder.path(QStringLiteral("blank.htm")));
    EXPECT_EQ(Control<WebPanel>(*form, "WebBrowser1")->url(), blank);
    EXPECT_EQ(Control<WebPanel>(*form, "WebBrowser2")->url(), blank);
    EXPECT_FALSE(g_Threads(2).isRunning());
    EXPECT_FALSE(g_Threads(3).isRunning());
    EXPECT_EQ(sandbox().requestCount(QStringLiteral("getbalance")), 0);
}

// A 150-character name plus the greeting is cut to 128 characters. The name alone fills all 128,
// so none of the greeting's own text is left.
TEST_F(Form1Test, ABalloonTextKeepsItsFirst128Characters)
{
    g_UserName = QString(150, u'u');
    openAndStart();
    ASSERT_EQ(tray.balloons.size(), 1);
    EXPECT_EQ(tray.balloons[0].text, QString(128, u'u'));
}

// Online: the sandbox's balance of 4321 is shown in the status bar and balloon, the send button is
// enabled, and both browsers load the support pages.
TEST_F(Form1Test, OnlineStartShowsTheBalanceAndPagesAndStartsTheWorkers)
{
    g_Online = true;
    sandbox().setBalance(kUser, 4321);
    sandbox().setKeywords({QStringLiteral("违禁")});
    openAndStart();
    EXPECT_EQ(form->statusPanel(8), QStringLiteral("在线"));
    EXPECT_EQ(form->statusPanel(4), QStringLiteral("4321条"));
    EXPECT_EQ(form->statusPanel(2), kUser);
    EXPECT_TRUE(Control<QPushButton>(*form, "AeroButton8")->isEnabled());
    ASSERT_EQ(tray.balloons.size(), 1);
    EXPECT_EQ(tray.balloons[0].text, QStringLiteral("demo您好，短信余额：4321"));
    EXPECT_EQ(Control<WebPanel>(*form, "WebBrowser1")->url(), support("/parts/newWeather.html"));
    EXPECT_EQ(Control<WebPanel>(*form, "WebBrowser2")->url(), support("/parts/public.html"));

    // The sensitive-word worker fetches its list; the white-list worker uploads what is queued.
    EXPECT_TRUE(QTest::qWaitFor([] { return g_SensitiveWords.get().has_value(); }, 10000));
    EXPECT_EQ(g_SensitiveWords.get().value_or(QStringList()), QStringList{QStringLiteral("违禁")});
    // Queued after start-up, this number is uploaded by the running white-list worker, unlike
    // numbers queued before the load.
    AddPreference(QStringLiteral("13800138000"));
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return sandbox().whiteList().contains(QStringLiteral("13800138000")); }, 10000));
    EXPECT_TRUE(g_Threads(2).isRunning());
}

struct ToolbarCase
{
    int index;
    // A zero page means the page stays at 3, the page each case starts from.
    int page;     // the page shown afterwards; 0: the page shown before
    int sendMode; // 0: unchanged
};

// Lets gtest name a failing case by its icon index.
void PrintTo(const ToolbarCase& c, std::ostream* os)
{
    *os << "toolbar " << c.index;
}

class Form1Toolbar : public Form1Test, public ::testing::WithParamInterface<ToolbarCase>
{
};

// Every case starts on page 3 in send mode 1, so a case that keeps the page shows 3. Icon 6 opens
// help through the scripted desktop, icon 7 asks the exit question (answered No), and icon 9 opens
// the modal Service window.
TEST_P(Form1Toolbar, SwitchesPagesAndHighlightsTheIconClicked)
{
    const ToolbarCase c = GetParam();
    open();
    form->show();
    form->toobarImg_Click(3);
    ASSERT_EQ(form->currentPage(), 3);
    g_SendMode = 1;

    if (c.index == 6)
        desktop.expectOpenUrl(ScriptedDesktop::startsWith(QStringLiteral("http://")), true);
    if (c.index == 7)
        expectExitQuestion(Answer::No);
    bool serviceShown = false;
    if (c.index == 9) {
        // The single shot runs inside the modal's own event loop, where it records whether the
        // modal is a Service and closes it, so that toobarImg_Click can return.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            serviceShown = qobject_cast<Service*>(modal) != nullptr;
            if (modal)
                modal->close();
        });
    }
    form->toobarImg_Click(c.index);

    EXPECT_EQ(form->currentPage(), c.page ? c.page : 3);
    if (c.sendMode) {
        EXPECT_EQ(g_SendMode, c.sendMode);
    }
    if (c.index == 9) {
        EXPECT_TRUE(serviceShown);
    }
    // Exactly the clicked icon shows its ImageList2 picture; every other icon shows its ImageList1
    // picture.
    for (int i = 1; i <= Form1::kToolbarCount; ++i) {
        const QPixmap expected = i == c.index ? form->ImageList2(i) : form->ImageList1(i);
        EXPECT_EQ(Control<ToolbarImage>(*form, QStringLiteral("toobarImg%1").arg(i))->pixmap().toImage(), expected.toImage()) << "icon " << i;
    }
    // Nothing but the exit question may end the window.
    EXPECT_TRUE(form->isVisible());
}

// Icon 8 shows page 1 in grid mode 2, and icon 1 shows page 1 in mode 1. Icons 6, 7 and 9 open
// something without changing the page.
INSTANTIATE_TEST_SUITE_P(Icons, Form1Toolbar,
                         ::testing::Values(ToolbarCase{1, 1, 1}, ToolbarCase{2, 2, 0}, ToolbarCase{3, 3, 0},
                                           ToolbarCase{4, 4, 0}, ToolbarCase{5, 5, 0}, ToolbarCase{6, 0, 0},
                                           ToolbarCase{7, 0, 0}, ToolbarCase{8, 1, 2}, ToolbarCase{9, 0, 0}),
                         NameFrom(&ToolbarCase::index));

TEST_F(Form1Test, TxtImportOfTheNumberListFillsItFromAFile)
{
    open();
    form->show();
    const QString path = folder.path(QStringLiteral("numbers.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two CRLF-ended lines, so the import should report two numbers.
    file.write("13800138000\r\n13900139000\r\n");
    file.close();
    desktop.expectOpenFile("文本文件(*.txt)|*.txt", path);
    desktop.expectMessage("共有号码2个", "导入完成", Icon::Information);
    QWidget* owner = nullptr;
    // The first function opens the dialog; the second runs inside it. AeroButton1 gets the file
    // from the scripted open dialog, and AeroButton2 imports it and shows the count. The owner is
    // kept to check that the dialog is parented to the main window.
    EXPECT_TRUE(driveModal<ImportTXT2>(
        [this] { QTest::mouseClick(Control<QPushButton>(*form, "AeroButton49"), Qt::LeftButton); },
        [&owner](ImportTXT2& dialog) {
            owner = dialog.parentWidget();
            QTest::mouseClick(Control<QPushButton>(dialog, "AeroButton1"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(dialog, "AeroButton2"), Qt::LeftButton);
        }));
    EXPECT_EQ(owner, form.get());
    EXPECT_EQ(Control<SendPage>(*form, "SendPage")->numberList()->texts(),
              (QStringList{QStringLiteral("13800138000"), QStringLiteral("13900139000")}));
}

TEST_F(Form1Test, TheToolbarPicturesDifferBetweenNormalAndHighlighted)
{
    open();
    for (int i = 1; i <= Form1::kToolbarCount; ++i) {
        ASSERT_FALSE(form->ImageList1(i).isNull()) << i;
        ASSERT_FALSE(form->ImageList2(i).isNull()) << i;
        // If a normal and a highlighted picture were equal, the toolbar test could not tell which
        // icon is highlighted.
        EXPECT_NE(form->ImageList1(i).toImage(), form->ImageList2(i).toImage()) << i;
    }
    // The background strip is 8 pixels wide and 112 high; the last test in this group tiles it.
    EXPECT_EQ(form->ImageBg().size(), QSize(8, 112));
}

// Mode 2 shows the grid box, hides the plain list and enables AeroButton6. Going back with icon 1
// reverses all three and sets mode 1.
TEST_F(Form1Test, GridModeThenPlainListShowsThePlainListAgain)
{
    open();
    form->show();
    SendPage* page = Control<SendPage>(*form, "SendPage");
    form->toobarImg_Click(8);
    EXPECT_FALSE(Control<QGroupBox>(*page, "SendListBox1")->isVisible());
    EXPECT_TRUE(Control<QGroupBox>(*page, "SendListBox2")->isVisible());
    EXPECT_TRUE(Control<QPushButton>(*page, "AeroButton6")->isEnabled());
    EXPECT_EQ(g_SendMode, 2);

    form->toobarImg_Click(1);
    EXPECT_TRUE(Control<QGroupBox>(*page, "SendListBox1")->isVisible());
    EXPECT_FALSE(Control<QGroupBox>(*page, "SendListBox2")->isVisible());
    EXPECT_FALSE(Control<QPushButton>(*page, "AeroButton6")->isEnabled());
    EXPECT_EQ(g_SendMode, 1);
}

TEST_F(Form1Test, AClickOnAToolbarPictureIsAToolbarClick)
{
    open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The click goes to the picture widget itself, not to toobarImg_Click, and still switches to
    // page 5.
    QTest::mouseClick(Control<ToolbarImage>(*form, "toobarImg5"), Qt::LeftButton);
    EXPECT_EQ(form->currentPage(), 5);
    // The send page asks for the address book with "通讯录导入".
    Control<QPushButton>(*form, "AeroButton2")->click();
    EXPECT_EQ(form->currentPage(), 3);
}

// The scripted desktop refuses the URL, so the window reports it in a plain OK box and the page
// stays at 1, the page after the load.
TEST_F(Form1Test, AHelpPageThatCannotBeOpenedIsReported)
{
    open();
    desktop.expectOpenUrl(ScriptedDesktop::anyText(), false)
        .expectMessage("打开帮助失败！", "Quorvel2011", Icon::None, Buttons::Ok);
    form->toobarImg_Click(6);
    EXPECT_EQ(form->currentPage(), 1);
}

class Form1ServicePlacement : public Form1Test, public ::testing::WithParamInterface<QPoint>
{
};

TEST_P(Form1ServicePlacement, TheServiceWindowOpensBelowItsIcon)
{
    open();
    form->move(GetParam());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* icon = Control<ToolbarImage>(*form, "toobarImg9");
    // The expected place is the window's position plus the icon's bottom-left corner mapped into
    // the window. Two window positions show that the Service window follows the window, not a
    // fixed point.
    const QPoint expected = form->pos() + icon->mapTo(form.get(), QPoint(0, icon->height()));
    QPoint placed;
    QString title;
    QUrl page;
    EXPECT_TRUE(driveModal<Service>([this] { form->toobarImg_Click(9); },
                                    [&](Service& service) {
                                        placed = service.pos();
                                        title = service.windowTitle();
                                        page = Control<WebPanel>(service, "WebBrowser1")->url();
                                        service.close();
                                    }));
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(title, QStringLiteral("在线客服"));
    EXPECT_EQ(page, support("/parts/service.html"));
}

INSTANTIATE_TEST_SUITE_P(Positions, Form1ServicePlacement, ::testing::Values(QPoint(40, 30), QPoint(260, 190)),
                         ByValue());

enum class ExitPath
{
    CloseBox,
    TrayMenu,
    Toolbar
};

void PrintTo(ExitPath path, std::ostream* os)
{
    *os << (path == ExitPath::CloseBox ? "close box" : path == ExitPath::TrayMenu ? "tray menu" : "toolbar");
}

// Each path issues the exit request in its own way. Only the toolbar ends the program, which the
// scripted desktop turns into an Exited exception with code 0. The close box and the tray menu
// return normally.
class Form1Exit : public Form1Test, public ::testing::WithParamInterface<ExitPath>
{
protected:
    // Returns true when the exit ended the program (the toolbar's way).
    bool requestExit()
    {
        switch (GetParam()) {
        case ExitPath::CloseBox:
            form->close();
            return false;
        case ExitPath::TrayMenu:
            TrayMenuCommand(g_MenuIdExit);
            return false;
        case ExitPath::Toolbar:
            try {
                form->toobarImg_Click(7);
            } catch (const ScriptedDesktop::Exited& exited) {
                EXPECT_EQ(exited.code, 0);
                return true;
            }
            return false;
        }
        return false;
    }

    // Worker 2 must be running first, so that finding it stopped after Yes means something.
    void startOnline()
    {
        g_Online = true;
        openAndStart();
        form->show();
        ASSERT_TRUE(g_Threads(2).isRunning());
    }
};

// Answering No leaves the window, tray icon and menu, worker 2, connection and mouse hook as they
// were, on every path.
TEST_P(Form1Exit, NoLeavesWindowTrayWorkersAndConnectionAsTheyWere)
{
    startOnline();
    expectExitQuestion(Answer::No);
    EXPECT_FALSE(requestExit());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(TrayIconShown());
    EXPECT_NE(g_TrayMenu, nullptr);
    EXPECT_TRUE(g_Threads(2).isRunning());
    EXPECT_NE(g_Conn, nullptr);
    EXPECT_TRUE(MouseHook::isInstalled());
}

// Yes removes the tray icon and menu, stops workers 2 and 3, drops the connection and removes the
// hook on all three paths. Visibility is checked only when the program did not end.
TEST_P(Form1Exit, YesRunsTheShutdownSteps)
{
    startOnline();
    expectExitQuestion(Answer::Yes);
    const bool ended = requestExit();
    EXPECT_EQ(ended, GetParam() == ExitPath::Toolbar);
    EXPECT_FALSE(TrayIconShown());
    EXPECT_EQ(g_TrayMenu, nullptr);
    EXPECT_FALSE(g_Threads(2).isRunning());
    EXPECT_FALSE(g_Threads(3).isRunning());
    EXPECT_EQ(g_Conn, nullptr);
    EXPECT_FALSE(MouseHook::isInstalled());
    if (!ended) {
        EXPECT_FALSE(form->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Form1Exit, ::testing::Values(ExitPath::CloseBox, ExitPath::TrayMenu, ExitPath::Toolbar),
                         ByValue());

TEST_F(Form1Test, TheTrayExitWhileHiddenAsksToo)
{
    open();
    form->show();
    form->showMinimized();
    // Minimising hides the window in the tray. The exit question is asked even though no window is
    // shown.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 2000));
    expectExitQuestion(Answer::No);
    TrayMenuCommand(g_MenuIdExit);
    EXPECT_TRUE(TrayIconShown());
    EXPECT_NE(g_Conn, nullptr);
}

// The menu opens inside the icon's own mouse event, and the exit removes the icon: the exit
// must wait until that event is over, or the icon would be deleted under it.
TEST_F(Form1Test, TheTrayMenusExitRunsOnceTheIconsOwnEventIsOver)
{
    open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == g_MenuIdExit)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
    });
    expectExitQuestion(Answer::Yes);

    // The context click opens the tray menu, and the single shot above picks the exit inside the
    // menu's loop. The checks right after show that the exit has not run yet when this call
    // returns; it runs later, within the 2-second wait.
    TrayActivated(QSystemTrayIcon::Context);

    ASSERT_TRUE(chosen);
    EXPECT_TRUE(TrayIconShown());
    EXPECT_NE(g_Conn, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return !TrayIconShown(); }, 2000));
    EXPECT_EQ(g_Conn, nullptr);
    EXPECT_FALSE(form->isVisible());
}

// A dialog still works on the window's connection and workers: the tray's exit is refused
// while it is open, as the close box is.
TEST_F(Form1Test, TheTrayExitIsRefusedWhileAModalDialogIsOpen)
{
    open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QDialog dialog(form.get());
    bool connectionKept = false;
    QTimer::singleShot(0, [&] {
        // processEvents gives any deferred exit the chance to run before the window's state is
        // checked, still inside the dialog's loop.
        TrayMenuCommand(g_MenuIdExit); // no exit question is scripted: none may come
        QCoreApplication::processEvents();
        connectionKept = g_Conn != nullptr && TrayIconShown() && dialog.isVisible();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(connectionKept);

    expectExitQuestion(Answer::No); // without the dialog the exit asks again
    TrayMenuCommand(g_MenuIdExit);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Form1Test, WithoutANotificationAreaMinimisingIsAnOrdinaryMinimise)
{
    // With no notification area, minimising leaves the window visible and minimised, and FormStat
    // stays -1.
    tray.trayAvailable = false;
    open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->showMinimized();
    QTest::qWait(100);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(form->FormStat, -1);
}

// FormStat is -1 while shown and 0 while hidden in the tray. A double click on the tray restores
// the window to -1. Setting FormStat to 0 by hand while the window is shown makes the next
// minimise an ordinary one, so hiding in the tray depends on FormStat being -1.
TEST_F(Form1Test, MinimisingHidesTheWindowInTheTrayOnlyWhileItIsShown)
{
    open();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 2000));
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->FormStat, 0);

    TrayDoubleClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->FormStat, -1);

    form->FormStat = 0;
    form->showMinimized();
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(form->FormStat, 0);
}

TEST_F(Form1Test, TheBackgroundStripIsRepeatedAcrossTheWholeTop)
{
    open();
    form->resize(1003, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QImage shot = form->grab().toImage();
    // 1003 pixels hold 125 whole strips of 8 (1000 pixels) and a partial one. Pixel 1002 therefore
    // takes column 1002 % 8 = 2 of the strip, and pixels 7 and 8 check the seam between the first
    // two copies.
    const QImage strip = form->ImageBg().toImage();
    // Row 4 lies above the toolbar pictures; the last columns are covered by a partial strip.
    for (int x : {0, 7, 8, 500, 999, 1002})
        EXPECT_EQ(shot.pixelColor(x, 4), strip.pixelColor(x % strip.width(), 4)) << "x " << x;
}

} // namespace

namespace {

// The pages of other modules, wired into the main window.
class Form1PagesTest : public Form1Test
{
};

TEST_F(Form1PagesTest, APhraseReplacesTheEditorsTextAndReturnsToTheSendPageOfTheMode)
{
    folder.makeUserDatabase(kUser);
    OpenDatabaseOrThrow(kUser + QStringLiteral(".mdb"));
    // A single category and phrase, so List1 shows exactly one row once the phrase page opens.
    g_Conn->execute(QStringLiteral("insert into [MsgCategory](CategoryName,ParentId) values('节日',0)"));
    g_Conn->execute(QStringLiteral("insert into [DestineMsg](CatID,Message) values(1,'新年快乐')"));
    CloseDatabase();
    Form1& f = openAndStart();
    Control<QPlainTextEdit>(f, "Text1")->setPlainText(QStringLiteral("旧的内容"));

    // Grid mode comes first, so that picking the phrase must return to the grid page of that mode,
    // not to the plain list.
    f.toobarImg_Click(8);
    f.toobarImg_Click(4);
    QListWidget* list = Control<QListWidget>(f, "List1");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    Control<PhrasePage>(f, "PhrasePage")->AeroButton23_Click();

    EXPECT_EQ(Control<QPlainTextEdit>(f, "Text1")->toPlainText(), QStringLiteral("新年快乐"));
    EXPECT_EQ(f.currentPage(), 1);
    EXPECT_EQ(g_SendMode, 2) << "back to the grid, the mode it came from";
    EXPECT_TRUE(Control<QGroupBox>(f, "SendListBox2")->isVisibleTo(&f));
}

TEST_F(Form1PagesTest, TheListsExcelImportShowsTheSelectionImportOnTheChosenWorkbook)
{
    Form1& f = openAndStart();
    desktop.expectOpenFile("Excel文件(*.xls,*.xlsx)|*.xls;*.xlsx",
                           QStringLiteral(QUORVEL_SOURCE_DIR "/tests/core/workbooks/people.xls"));
    desktop.expectMessage("导入号码3个,自动删除重复号码0个", "完成", Icon::Information);
    // The selection sets the cells to import before AeroButton2 runs. The scripted message reports
    // three numbers with no duplicates removed.
    const bool shown = driveModal<ExpressExcel>([&f] { Control<QPushButton>(f, "AeroButton46")->click(); },
                                                [](ExpressExcel& dialog) {
                                                    // The workbook opens on the sheet it was saved on; the
                                                    // numbers are on the first.
                                                    auto* view = Control<WorkbookView>(dialog, "FramerControl1");
                                                    view->setActiveSheet(0);
                                                    view->selectArea(4, 3, 6, 3);
                                                    dialog.AeroButton2_Click();
                                                });
    EXPECT_TRUE(shown);
    EXPECT_EQ(Control<SendPage>(f, "SendPage")->numberList()->count(), 3);
    EXPECT_EQ(Control<QLabel>(f, "Label5")->text(), QStringLiteral("一共3个号码"));
}

TEST_F(Form1PagesTest, CheckedContactsGoToTheGridPage)
{
    folder.makeUserDatabase(kUser);
    OpenDatabaseOrThrow(kUser + QStringLiteral(".mdb"));
    g_Conn->execute(QStringLiteral("insert into [ContactList](Name,MobilePhone,Sex,CatID) values('张三','13800138000','男',0)"));
    CloseDatabase();
    Form1& f = openAndStart();
    f.toobarImg_Click(3);
    ListView* contacts = Control<ListView>(f, "ListView2");
    ASSERT_EQ(contacts->listModel()->rowCount(), 1);
    // Ticking the row through the model is how the contact counts as checked for AeroButton18.
    contacts->listModel()->setData(contacts->listModel()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    Control<ContactsPage>(f, "ContactsPage")->AeroButton18_Click();

    EXPECT_EQ(f.currentPage(), 1);
    EXPECT_EQ(g_SendMode, 2);
    ASSERT_EQ(Control<ListView>(f, "ListView1")->listModel()->rowCount(), 1) << "the grid was rebuilt";
    // The grid's rows live in the DraftBox table, which this query reads back from the stored
    // contact.
    EXPECT_EQ(g_Conn->scalar(QStringLiteral("select B from [DraftBox]")).toString(), QStringLiteral("先生"));
}

TEST_F(Form1PagesTest, TheReminderTickShowsTheBirthdayBalloonOnce)
{
    folder.makeUserDatabase(kUser);
    OpenDatabaseOrThrow(kUser + QStringLiteral(".mdb"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A birthday dated today falls inside the seven-day window the reminder looks at.
    g_Conn->execute("insert into [ContactList](Name,MobilePhone,Birthday,CatID) values('李四','13900139000',#" +
                    today + "#,0)");
    CloseDatabase();
    Form1& f = openAndStart();
    // Drops the start-up balloon, so that only the reminder's own balloon is counted.
    tray.balloons.clear();
    // A zero interval fires the reminder on the next loop pass. The wait then lasts until Timer1
    // stops after that one tick, and the single balloon shows the reminder ran once.
    f.Timer1->setInterval(0);
    ASSERT_TRUE(QTest::qWaitFor([&f] { return !f.Timer1->isActive(); }, 5000));
    ASSERT_EQ(tray.balloons.size(), 1);
    EXPECT_EQ(tray.balloons[0].title, QStringLiteral("Quorvel提醒您"));
    EXPECT_EQ(tray.balloons[0].text, QStringLiteral("最近7天内您的联系人名单中有1位联系人最近过生日"));
}

TEST_F(Form1Test, AccessImportFillsTheGridThroughTheMainWindow)
{
    openAndStart();
    const QString source = folder.path(QStringLiteral("numbers.db"));
    // Both rows share a phone number; the scripted message and the grid count of 2 show that the
    // import keeps both.
    db::Connection::create(source, QByteArray())
        ->executeScript(QStringLiteral("create table list (phone text, name text);"
                                 "insert into list values ('13800000001', 'a'), ('13800000001', 'b')"));
    desktop.expectOpenFile("Access数据库(*.mdb)|*.mdb", source);
    desktop.expectMessage("共有2条记录，错误数据0条！", QStringLiteral("完成"), Icon::Information);
    ASSERT_TRUE(driveModal<ImportAccess>([this] { Control<QPushButton>(*form, "AeroButton12")->click(); },
                                         [](ImportAccess& dialog) {
                                             dialog.AeroButton1_Click();
                                             Control<QComboBox>(dialog, "Combo7")->setCurrentIndex(0);
                                             Control<QComboBox>(dialog, "Combo1")->setCurrentIndex(1);
                                             Control<QComboBox>(dialog, "Combo2")->setCurrentIndex(2);
                                             dialog.AeroButton2_Click();
                                         }));
    const ListViewModel& grid = *Control<ListView>(*form, "ListView1")->listModel();
    ASSERT_EQ(grid.count(), 2);
    EXPECT_EQ(grid.cell(1, 2), QStringLiteral("b"));
    EXPECT_EQ(Control<QLabel>(*form, "Label9")->text(), QStringLiteral("一共有2个号码"));
}

TEST_F(Form1Test, WorkbookImportFillsTheGridThroughTheMainWindow)
{
    openAndStart();
    desktop.expectOpenFile("Excel文件(*.xls,*.xlsx)|*.xls;*.xlsx",
                           QStringLiteral(QUORVEL_SOURCE_DIR "/tests/import/workbooks/grid.xlsx"));
    desktop.expectMessage("成功导入号码3个，其中重复号码1个", QStringLiteral("导入完成"), Icon::Information);
    ASSERT_TRUE(driveModal<ImportExcel2>([this] { Control<QPushButton>(*form, "AeroButton3")->click(); },
                                         [](ImportExcel2& dialog) {
                                             // Called directly rather than waiting for the
                                             // dialog's own timer, so the workbook is loaded
                                             // before the combo boxes are set.
                                             dialog.Timer1_Timer();
                                             Control<QComboBox>(dialog, "Combo1")->setCurrentIndex(1);
                                             Control<QComboBox>(dialog, "Combo2")->setCurrentIndex(2);
                                             dialog.AeroButton2_Click();
                                         }));
    const ListViewModel& grid = *Control<ListView>(*form, "ListView1")->listModel();
    ASSERT_EQ(grid.count(), 3);
    EXPECT_EQ(grid.cell(1, 2), QStringLiteral("李四"));
}

} // namespace

namespace {

TEST_F(Form1PagesTest, TheImportAndExportButtonsOfTheAddressBookOpenTheirDialogs)
{
    folder.makeUserDatabase(kUser);
    Form1& f = openAndStart();
    f.toobarImg_Click(3);
    // shownBy captures the class name and title of the modal that the click opens, so each button
    // can be checked against the dialog it should open.
    auto shownBy = [](const std::function<void()>& click) {
        QString shown;
        driveModalWidget(click, [&shown](QWidget& dialog) {
            shown = QString::fromLatin1(dialog.metaObject()->className()) + QLatin1Char(' ') + dialog.windowTitle();
            return true;
        });
        return shown;
    };
    EXPECT_EQ(shownBy([&] { Control<ContactsPage>(f, "ContactsPage")->AeroButton37_Click(); }),
              QStringLiteral("ImportContact 从Excel导入联系人"));
    EXPECT_EQ(shownBy([&] { Control<ContactsPage>(f, "ContactsPage")->AeroButton38_Click(); }),
              QStringLiteral("ExportContact 导出通讯录"));
}

} // namespace

namespace {

// A page's save dialog through the main window; save runs it and announces the box that ends
// it, if any.
struct SaveCase
{
    // Names the case in gtest output.
    const char* name;
    const char* filter;
    const char* extension;
    // The text and title of the box shown when the chosen name is already taken.
    const char* takenText;
    const char* takenTitle;
    // Runs the page's save through the main window and scripts any box that ends the dialog after
    // the fresh name is accepted.
    std::function<void(Form1&, ScriptedDesktop&)> save;
};

class Form1SaveDialogTest : public Form1Test, public ::testing::WithParamInterface<SaveCase>
{
};

// A name typed without an extension is saved with the filter's; when a file of that name
// exists, the dialog says so and comes again, and the file is left as it was.
TEST_P(Form1SaveDialogTest, ANameWithoutExtensionGetsTheFiltersAndIsCheckedWithIt)
{
    const SaveCase& c = GetParam();
    Form1& f = openAndStart();
    const QString taken = folder.path(QStringLiteral("taken"));
    const QString fresh = folder.path(QStringLiteral("fresh"));
    QFile existing(taken + QLatin1String(c.extension));
    // Seven bytes, so the later read proves the taken file was not overwritten.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly) && existing.write("keep me") == 7);
    existing.close();
    // Three scripted steps in order: the taken name, the "already exists" box, then a fresh name.
    // verifyAllConsumed later shows every step was used.
    desktop.expectSaveFile(c.filter, taken)
        .expectMessage(c.takenText, c.takenTitle, Icon::Information)
        .expectSaveFile(c.filter, fresh);

    c.save(f, desktop);

    desktop.verifyAllConsumed();
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
    // The extension comes from the filter, so only the name with the extension exists, not the
    // bare name.
    EXPECT_TRUE(QFile::exists(fresh + QLatin1String(c.extension)));
    EXPECT_FALSE(QFile::exists(fresh));
}

const char* const kTaken = "已经存在一个相同名字的文件，请更换其他名字！";

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Form1SaveDialogTest,
    ::testing::Values(SaveCase{"NumberList", "文本文件(*.txt)|*.txt", ".txt", kTaken, "文件已存在",
                               [](Form1& f, ScriptedDesktop&) {
                                   Control<QLineEdit>(f, "Text10")->setText(QStringLiteral("13800138000"));
                                   Control<QPushButton>(f, "AeroButton43")->click();
                               }},
                      SaveCase{"ContactExport", "Excel文件(*.xls)|*.xls", ".xls",
                               "已存在一个同名的文件，请修改要保存的文件名！", "提示",
                               [](Form1& f, ScriptedDesktop& desktop) {
                                   // Queued after the test's save steps, so this box is expected
                                   // only once the fresh name has been written.
                                   desktop.expectMessage("导出通讯录资料0个", "导出完成", Icon::Information);
                                   driveModal<ExportContact>(
                                       [&f] { Control<ContactsPage>(f, "ContactsPage")->AeroButton38_Click(); },
                                       [](ExportContact& d) { Control<QPushButton>(d, "AeroButton1")->click(); });
                               }},
                      SaveCase{"Backup", "Brenlo备份文件(*.qbk)|*.qbk", ".qbk", kTaken, "文件已存在",
                               [](Form1& f, ScriptedDesktop& desktop) {
                                   // The backup's closing box, expected after the fresh name is
                                   // accepted.
                                   desktop.expectMessage("备份完成", "提示", Icon::Information);
                                   Control<QPushButton>(f, "AeroButton9")->click();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
