/*
 * Tests the dialog that imports phone numbers from a text file into the send page's number list,
 * driving it the way a user would. Each test gets a fresh page and dialog. It scripts the
 * desktop's open-file dialog and message boxes in advance, clicks controls found by their object
 * names, and then checks the list, the labels and the dialog result. Parameterised suites run file
 * contents through both layouts and through small read chunks, and cover the loading label, a
 * missing file, cancelling and a second OK press. The duringImport helper uses a zero-interval
 * timer to run a step at the import's pauses.
 */
#include "ImportTXT2.h"
#include "Controls.h"

#include "DataStore.h"
#include "GlobalState.h"
#include "NumberListModel.h"
#include "QtPrinters.h"
#include "ScriptedDesktop.h"
#include "SendPage.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Icon = Desktop::Icon;

// The open-file expectations are matched against this exact filter string.
const QString kFilter = QStringLiteral("文本文件(*.txt)|*.txt");

// choose() maps Lines to AeroOptionButton1 and Semicolons to AeroOptionButton2.
enum class Layout
{
    Lines,
    Semicolons
};

// This gives gtest readable layout names in failure output and parameter printing.
void PrintTo(Layout layout, std::ostream* os)
{
    *os << (layout == Layout::Lines ? "one per line" : "separated by ;");
}

class ImportTXT2Test : public ::testing::Test
{
protected:
    // Global state is reset before the page is built, so neither the page nor the dialog sees
    // values such as g_Online that an earlier test left set.
    void SetUp() override
    {
        ResetGlobalState();
        page = std::make_unique<SendPage>();
        dialog = std::make_unique<ImportTXT2>(*page, nullptr);
        dialog->show();
        // Clicks are sent to the dialog's widgets, so the test stops here if the window never
        // becomes exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // The dialog is destroyed before the page because it was built with a reference to the page.
    // The scripted desktop then fails the test if any expected message or file dialog was never
    // used.
    void TearDown() override
    {
        dialog.reset();
        page.reset();
        folder.reset();
        desktop.verifyAllConsumed();
    }

    // If writing fails, the failure is recorded but the path is still returned, so the test runs
    // on and fails again at its own checks.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("numbers.txt"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    // Chooses the file through "…" and sets the layout.
    void choose(const QString& path, Layout layout)
    {
        // The open-file reply has to be queued before the click that asks for the file.
        desktop.expectOpenFile(kFilter, path);
        QTest::mouseClick(Control<QPushButton>(*dialog, "AeroButton1"), Qt::LeftButton);
        // ASSERT_EQ in a void helper returns only from choose(), not from the test that calls it.
        ASSERT_EQ(Control<QLineEdit>(*dialog, "Text1")->text(), path);
        (layout == Layout::Lines ? Control<QRadioButton>(*dialog, "AeroOptionButton1")
                                 : Control<QRadioButton>(*dialog, "AeroOptionButton2"))
            ->setChecked(true);
    }

    // The text may be an exact string or a ScriptedDesktop match such as anyText().
    void expectClosingMessage(const ScriptedDesktop::Match& text)
    {
        desktop.expectMessage(text, QStringLiteral("导入完成"), Icon::Information);
    }

    // Runs step at every pause of the import until it returns true.
    void duringImport(std::function<bool()> step)
    {
        // The timer is parented to the dialog, so it dies with the dialog. With an interval of 0
        // it fires whenever the event loop runs, which here happens at the import's pauses. The
        // step is copied into the lambda because it must outlive this call.
        dialog->setYieldInterval(0);
        auto* timer = new QTimer(dialog.get());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
            if (step())
                timer->stop();
        });
        timer->start();
    }

    void pressOk() { QTest::mouseClick(Control<QPushButton>(*dialog, "AeroButton2"), Qt::LeftButton); }
    QStringList list() const { return page->numberList()->texts(); }

    // The members are destroyed in reverse order, so the desktop outlives everything that might
    // still show a message through it.
    ScriptedDesktop desktop;
    QTemporaryDir dir;
    // Only the database test creates this folder.
    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<SendPage> page;
    std::unique_ptr<ImportTXT2> dialog;
};

// The list holds before plus the file's valid numbers with duplicates removed; message is the
// closing report.
struct ImportCase
{
    const char* name;
    Layout layout;
    QByteArray file;
    QStringList before; // already in the list
    QStringList after;
    QString message;
};

void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportTXT2Files : public ImportTXT2Test, public ::testing::WithParamInterface<ImportCase>
{
protected:
    void importCase(const ImportCase& c);
};

// The seeded numbers are de-duplicated before the import. Only the semicolon layout reports an
// empty file, so only that case expects the extra message. Label5 must show the final list size,
// and the dialog closes with Accepted.
void ImportTXT2Files::importCase(const ImportCase& c)
{
    for (const QString& number : c.before)
        page->numberList()->add(number);
    page->DelRepeat();
    choose(write(c.file), c.layout);
    if (c.layout == Layout::Semicolons && c.file.isEmpty())
        desktop.expectMessage(QStringLiteral("你所选择的文件为空文件"), QStringLiteral("找不到号码"), Icon::Information);
    expectClosingMessage(c.message);
    pressOk();
    EXPECT_EQ(list(), c.after);
    EXPECT_EQ(Control<QLabel>(*page, "Label5")->text(), QStringLiteral("一共%1个号码").arg(c.after.size()));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_P(ImportTXT2Files, AddsTheValidNumbersRemovesDuplicatesReportsAndCloses)
{
    importCase(GetParam());
}

// Chunks of three bytes cut line breaks, byte-order marks and double-byte characters in two.
TEST_P(ImportTXT2Files, AFileReadInManySmallChunksGivesTheSame)
{
    // Three-byte chunks must give the same list and report as reading the whole file at once.
    dialog->setReadChunkBytes(3);
    importCase(GetParam());
}

const QString k138 = QStringLiteral("13800138000");
const QString k139 = QStringLiteral("13900139000");
const QString k150 = QStringLiteral("15000150000");

// Traced examples: "13800138000\r\n\r\n13900139000" by lines reads 3 lines but adds only 2
// numbers. In the lone-CR semicolon case, "13800138000\r" keeps its CR and is rejected, while
// "\r\n13900139000\n" loses its CRLF and LF and is accepted. In the duplicates case, 3 lines are
// read and 2 duplicates are cleared: the file's two copies of k138 plus the one already in the
// list leave k138 and k139.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportTXT2Files,
    ::testing::Values(
        // The count is of lines read in one layout and of valid numbers in the other.
        ImportCase{"LinesCountLinesRead", Layout::Lines, "13800138000\r\n\r\n13900139000", {}, {k138, k139},
                   QStringLiteral("共有号码3个")},
        ImportCase{"SemicolonsCountValidNumbers", Layout::Semicolons, "13800138000;13900139000", {}, {k138, k139},
                   QStringLiteral("共有号码2个")},
        ImportCase{"LinesAreNormalised", Layout::Lines, "+86 138 0013 8000\n0013900139000\n  15000150000  \n", {},
                   {k138, k139, k150}, QStringLiteral("共有号码3个")},
        ImportCase{"PiecesAreNormalised", Layout::Semicolons, " +8613800138000 ;00139 0013 9000", {}, {k138, k139},
                   QStringLiteral("共有号码2个")},
        ImportCase{"WrongSecondDigitAndTenDigitsAreSkipped", Layout::Lines, "17012345678\n1380013800\n13800138000",
                   {}, {k138}, QStringLiteral("共有号码3个")},
        ImportCase{"LoneCrPieceIsSkippedLineBreaksInPiecesAreNot", Layout::Semicolons,
                   "13800138000\r;\r\n13900139000\n;15000150000\n", {}, {k139, k150}, QStringLiteral("共有号码2个")},
        ImportCase{"LoneCrInALineIsSkipped", Layout::Lines, "13800138000\r13900139000\n15000150000", {}, {k150},
                   QStringLiteral("共有号码2个")},
        ImportCase{"EmptyFileByLines", Layout::Lines, "", {}, {}, QStringLiteral("共有号码0个")},
        ImportCase{"EmptyFileBySemicolons", Layout::Semicolons, "", {k138}, {k138}, QStringLiteral("共有号码0个")},
        ImportCase{"DuplicatesOfTheListAndTheFileAreRemoved", Layout::Lines, "13800138000\n13900139000\n13800138000",
                   {k138}, {k138, k139}, QStringLiteral("共有号码3个，自动清除重复号码2个")},
        ImportCase{"Utf8MarkFile", Layout::Lines, "\xEF\xBB\xBF" "13800138000\r\n13900139000", {}, {k138, k139},
                   QStringLiteral("共有号码2个")},
        ImportCase{"Utf16LittleEndianFile", Layout::Lines,
                   QByteArray("\xFF\xFE" "1\0" "3\0" "8\0" "0\0" "0\0" "1\0" "3\0" "8\0" "0\0" "0\0" "0\0" "\r\0\n\0",
                              28),
                   {}, {k138}, QStringLiteral("共有号码1个")},
        // Names beside the numbers, as a GBK editor saves them.
        ImportCase{"GbkFile", Layout::Semicolons, "\xD5\xC5\xC8\xFD;13800138000;\xC0\xEE\xCB\xC4;13900139000", {},
                   {k138, k139}, QStringLiteral("共有号码2个")}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// records is the count the loading label must show; chunkBytes overrides the dialog's read size
// when it is above zero.
struct RecordsCase
{
    const char* name;
    QByteArray file;
    int records;
    qint64 chunkBytes = 0; // 0: the dialog's own
};

class ImportTXT2Records : public ImportTXT2Test, public ::testing::WithParamInterface<RecordsCase>
{
};

// While the lines load, the label names L and the browse button is off.
TEST_P(ImportTXT2Records, TheLoadingLabelCountsTheFinalEmptyLine)
{
    // The chunk size is set after choose() but before pressOk(), since the import only starts on
    // OK.
    choose(write(GetParam().file), Layout::Lines);
    if (GetParam().chunkBytes > 0)
        dialog->setReadChunkBytes(GetParam().chunkBytes);
    QString label;
    bool browseEnabled = true;
    // The pauses of the pass that counts the lines come before the label.
    duringImport([&] {
        label = Control<QLabel>(*dialog, "Label2")->text();
        browseEnabled = Control<QPushButton>(*dialog, "AeroButton1")->isEnabled();
        return !label.isEmpty();
    });
    // This test checks only the label, so any closing text is accepted.
    expectClosingMessage(desktop.anyText());
    pressOk();
    EXPECT_EQ(label, QStringLiteral("检测到%1条记录,正在加载号码到内存……").arg(GetParam().records));
    EXPECT_FALSE(browseEnabled);
}

INSTANTIATE_TEST_SUITE_P(Files, ImportTXT2Records,
                         ::testing::Values(RecordsCase{"TwoLines", "13800138000\r\n13900139000", 2},
                                           RecordsCase{"TwoLinesAndFinalBreak", "13800138000\r\n13900139000\r\n", 3},
                                           RecordsCase{"BreaksInManyChunks", "1\n2\n\n3\n13800138000\r\n", 6, 3}),
                         [](const ::testing::TestParamInfo<RecordsCase>& info) { return std::string(info.param.name); });

// With no file chosen, OK only prompts. The defaults stay: the title, the first layout checked,
// browse enabled and an empty loading label.
TEST_F(ImportTXT2Test, OkWithoutAFileAsksForOneAndStaysOpen)
{
    desktop.expectMessage(QStringLiteral("请先选择文本文件！"), QStringLiteral("提示"), Icon::Information);
    pressOk();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("号码导入向导"));
    EXPECT_TRUE(Control<QRadioButton>(*dialog, "AeroOptionButton1")->isChecked());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Control<QPushButton>(*dialog, "AeroButton1")->isEnabled());
    EXPECT_TRUE(Control<QLabel>(*dialog, "Label2")->text().isEmpty());
}

TEST_F(ImportTXT2Test, CancelledBrowseKeepsThePathChosenBefore)
{
    const QString path = write("13800138000");
    choose(path, Layout::Lines);
    // An empty path from the file dialog means it was cancelled, and Text1 must keep the earlier
    // path.
    desktop.expectOpenFile(kFilter, QString());
    QTest::mouseClick(Control<QPushButton>(*dialog, "AeroButton1"), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(*dialog, "Text1")->text(), path);
}

struct FailureCase
{
    const char* name;
    std::function<QString(QTemporaryDir&)> path;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportTXT2Failures : public ImportTXT2Test, public ::testing::WithParamInterface<FailureCase>
{
};

// No message is scripted here, so verifyAllConsumed together with the desktop's scripting checks
// that the failure closes the dialog silently with Rejected and leaves the list alone.
TEST_P(ImportTXT2Failures, CloseTheDialogWithoutAMessageAndLeaveTheList)
{
    page->numberList()->add(k150);
    choose(GetParam().path(dir), Layout::Lines);
    pressOk();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(list(), QStringList{k150});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ImportTXT2Failures,
    ::testing::Values(FailureCase{"Missing", [](QTemporaryDir& d) { return d.filePath(QStringLiteral("gone.txt")); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A file the user may read but not write imports like any other.
TEST_F(ImportTXT2Test, AReadOnlyFileImports)
{
    const QString path = write("13800138000\n");
    // Only read permission is granted to the owner and the group.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    choose(path, Layout::Lines);
    expectClosingMessage(QStringLiteral("共有号码1个"));
    pressOk();
    EXPECT_EQ(list(), QStringList{k138});
}

// With a user database open and g_Online set, importing must add no rows to the Preference table.
TEST_F(ImportTXT2Test, ImportedNumbersAreNotQueuedForTheWhiteListWhenOnline)
{
    folder = std::make_unique<TestProgramFolder>();
    ASSERT_TRUE(folder->hasShippedDatabases());
    folder->makeUserDatabase(QStringLiteral("tester"));
    OpenDatabaseOrThrow(QStringLiteral("tester.mdb"));
    g_Online = true;
    choose(write("13800138000;13900139000"), Layout::Semicolons);
    expectClosingMessage(QStringLiteral("共有号码2个"));
    pressOk();
    EXPECT_EQ(list().size(), 2);
    EXPECT_EQ(g_Conn->scalar(QStringLiteral("select count(*) from [Preference]")).toInt(), 0);
}

// The numbers are consecutive from 13800000000, and each one, including the last, is followed by
// the separator. For count 2 and ';' this gives "13800000000;13800000001;".
QByteArray manyNumbers(int count, char separator)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray::number(13800000000LL + i) + separator;
    return bytes;
}

class ImportTXT2Cancel : public ImportTXT2Test, public ::testing::WithParamInterface<Layout>
{
};

// "取消" during an import stops it at once: what reached the list stays, de-duplicated, and no
// count is reported.
TEST_P(ImportTXT2Cancel, StopsTheImportAndClosesWithoutACount)
{
    page->numberList()->add(k150);
    const Layout layout = GetParam();
    // The first two numbers are equal, so the list holds a duplicate when the cancel comes.
    const char separator = layout == Layout::Lines ? '\n' : ';';
    // The file holds 2001 numbers, of which 2000 are distinct, so with k150 a full import would
    // leave 2001 entries.
    choose(write("13800000000" + QByteArray(1, separator) + manyNumbers(2000, separator)), layout);
    int pauses = 0;
    // In the semicolon layout the step waits until the list holds k150 and both equal numbers, so
    // a duplicate is present when cancel comes. In the line layout it cancels at the first pause,
    // while the lines are still loading. Returning true stops the timer, so exactly one click is
    // expected.
    duringImport([&] {
        if (layout == Layout::Semicolons && page->numberList()->count() < 3)
            return false;
        ++pauses;
        QTest::mouseClick(Control<QPushButton>(*dialog, "AeroButton3"), Qt::LeftButton);
        return true;
    });
    pressOk();
    EXPECT_EQ(pauses, 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->importRunning());
    if (layout == Layout::Lines) {
        EXPECT_EQ(list(), QStringList{k150}); // the lines were still loading
    } else {
        // Exactly one copy shows the de-duplication ran on cancel, and fewer than 2001 entries
        // shows the import stopped early.
        EXPECT_EQ(list().count(QStringLiteral("13800000000")), 1);
        EXPECT_LT(list().size(), 2001);
    }
    EXPECT_EQ(Control<QLabel>(*page, "Label5")->text(), QStringLiteral("一共%1个号码").arg(list().size()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImportTXT2Cancel, ::testing::Values(Layout::Lines, Layout::Semicolons),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return info.param == Layout::Lines ? std::string("Lines") : std::string("Semicolons");
                         });

TEST_F(ImportTXT2Test, OkPressedAgainDuringAnImportStartsNoSecondOne)
{
    choose(write(manyNumbers(50, '\n')), Layout::Lines);
    // A second OK is clicked at the first pause. Only one closing message is scripted and the list
    // must hold exactly 50 numbers.
    duringImport([&] {
        QTest::mouseClick(Control<QPushButton>(*dialog, "AeroButton2"), Qt::LeftButton);
        return true;
    });
    expectClosingMessage(QStringLiteral("共有号码50个"));
    pressOk();
    EXPECT_EQ(list().size(), 50);
}

} // namespace
