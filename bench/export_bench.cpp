// Figures for the contact export: 60,000 contacts with all twelve columns filled, written into
// a copy of the shipped template. Prints the median of several runs and the peak memory growth,
// beside a baseline of reading the same rows through a recordset.
#include "BenchSupport.h"
#include "Controls.h"
#include "DataStore.h"
#include "Desktop.h"
#include "ExportContact.h"
#include "GlobalState.h"
#include "TestProgramFolder.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

// Five runs: median() sorts them and takes index 5/2 = 2, the third of the sorted values.
constexpr int kRuns = 5;
// Each contact fills twelve columns, so the export reserves 60,000 × 12 = 720,000 cells in the
// sheet.
constexpr int kContacts = 60000;

// The process's processor time across all its threads, in ms: for example, 2 s and 500,000,000 ns
// give 2000 + 500 = 2500 ms.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Answers the save dialog with the next file and every box with Ok.
class ExportDesktop final : public Desktop
{
public:
    // The path the save dialog answers. It is set before each run, so every run writes a file of
    // its own.
    QString next;
    // Counts every box shown. A finished export ends with one box, so five clean runs print 5.
    int boxes = 0;
    Answer message(const QString&, const QString&, Icon, Buttons, QWidget*) override
    {
        ++boxes;
        return Answer::Ok;
    }
    QString openFile(const QString&, QWidget*) override { return QString(); }
    QString saveFile(const QString&, QWidget*) override { return next; }
    bool startProgram(const QString&) override { return false; }
    bool openUrl(const QString&) override { return false; }
    [[noreturn]] void exitNow(int code) override { std::exit(code); }
};

// All 60,000 inserts go through one prepared statement inside one transaction that is committed
// once at the end.
void fillContacts()
{
    db::Transaction transaction(*g_Conn);
    auto insert = g_Conn->prepare(QStringLiteral(
        "insert into [ContactList] (Name, MobilePhone, Sex, Birthday, Vocation, Job, IdCardNum, EMail, Marriage, "
        "Favorite, Address, Remark, CatID) values (?,?,?,?,?,?,?,?,?,?,?,?,1)"));
    for (int i = 0; i < kContacts; ++i) {
        // For example, i = 42 gives the phone 13800000042 and the birthday "1992-07-15 00:00:00"
        // (year 50 + 42 % 50, month 1 + 42 % 12, day 1 + 42 % 28). That is the form the export's
        // quick date path takes.
        insert->bindAll({QStringLiteral("联系人%1").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')),
                         i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                         QStringLiteral("19%1-%2-%3 00:00:00")
                             .arg(50 + i % 50)
                             .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                             .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                         QStringLiteral("行业%1").arg(i % 40), QStringLiteral("职位%1").arg(i % 90),
                         QStringLiteral("1101011990%1").arg(i, 8, 10, QLatin1Char('0')),
                         QStringLiteral("user%1@example.cn").arg(i), i % 3 ? QStringLiteral("已婚") : QStringLiteral("未婚"),
                         QString::number(100000 + i), QStringLiteral("北京市海淀区某某路%1号").arg(i),
                         QStringLiteral("备注：第%1位客户").arg(i)});
        insert->execute();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller already chose a platform, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ResetGlobalState();
    TestProgramFolder folder;
    g_UserName = QStringLiteral("bench");
    // g_UserName must be set first: the database created here is the one opened next, as
    // "bench.mdb".
    folder.makeUserDatabase(g_UserName);
    OpenDatabaseOrThrow(g_UserName + QStringLiteral(".mdb"));
    fillContacts();

    ExportDesktop desktop;
    // Installed before any dialog exists, so the save dialog and every box are answered without a
    // user. It is removed again before the object goes out of scope.
    Desktop::install(&desktop);
    // A folder given on the command line keeps the written workbooks, to open them elsewhere.
    QTemporaryDir temporary;
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());

    std::vector<double> runs;
    std::vector<double> cpu;
    long growthKb = 0;
    qint64 fileSize = 0;
    for (int r = 0; r < kRuns; ++r) {
        desktop.next = out.filePath(QStringLiteral("contacts%1.xls").arg(r));
        ExportContact dialog;
        QPushButton* start = Control<QPushButton>(dialog, "AeroButton1");
        // Sampled from /proc just before the click. The growth is the getrusage peak minus this
        // value.
        const long before = currentRssKb();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuMs();
        // The click runs the whole export before returning (count, choose the file, write, final
        // box), so the timer covers all of it.
        start->click();
        runs.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - cpuBefore);
        // The first run sets the peak; later runs reuse memory freed by the one before.
        if (r == 0)
            growthKb = peakRssKb() - before;
        // Only the last run's file size is printed.
        fileSize = QFile(desktop.next).size();
    }
    std::vector<double> baseline;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer timer;
        timer.start();
        db::Recordset rs;
        // The baseline reads every column of every row, with no filter and no file written.
        rs.Open(QStringLiteral("select * from [ContactList]"), *g_Conn);
        int n = 0;
        for (; !rs.IsEOF(); rs.MoveNext())
            n += rs.Field(1).isNull() ? 0 : 1;
        baseline.push_back(timer.nsecsElapsed() / 1e6);
    }

    Desktop::install(nullptr);

    std::printf("contact export, %d contacts x 12 columns (median of %d)\n", kContacts, kRuns);
    std::printf("  read the rows through a recordset (baseline): %8.1f ms\n", median(baseline));
    // A ratio above 1 means the export is slower than reading: for example, 900 ms against 300 ms
    // prints x3.00.
    std::printf("  export to .xls:                               %8.1f ms  (x%.2f of baseline)\n", median(runs),
                median(runs) / median(baseline));
    std::printf("  processor time of the export:                 %8.1f ms\n", median(cpu));
    // Kilobytes to megabytes: 51,200 KB prints 50.0 MB.
    std::printf("  peak memory growth during the first export:   %8.1f MB\n", growthKb / 1024.0);
    std::printf("  file size: %.1f MB, boxes shown: %d (one a run)\n", fileSize / 1048576.0, desktop.boxes);
    return 0;
}
