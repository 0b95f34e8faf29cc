// Figures for the text-file import into the plain number list, DelRepeat included, in both
// layouts: at 100,000 lines beside the paste road of the same numbers as the baseline, then for
// large files (1,000,000 and 5,000,000 lines, or the line counts given as arguments) with the
// peak memory of the process. Each large import runs in a process of its own, so that its peak
// is its own and not the high-water mark of the runs before it. Prints the median of several
// runs.
#include "BenchSupport.h"
#include "Controls.h"
#include "Desktop.h"
#include "GlobalState.h"
#include "ImportTXT2.h"
#include "NumberListModel.h"
#include "SendPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kLargeRuns = 3;
constexpr int kLines = 100000;

struct Layout
{
    const char* name;
    const char* separator;
    bool lines;
};

const Layout kLayouts[] = {{"one per line (CR LF)", "\r\n", true}, {"separated by ;", ";", false}};

// Number i of a file of the given length: a scattered order, every tenth one a repeat of an
// earlier number.
QByteArray number(qint64 i, qint64 lines)
{
    const qint64 distinct = lines - lines / 10;
    const qint64 n = i % 10 == 9 ? (i * 7) % distinct : (i - i / 10);
    return "138" + QByteArray::number((n * 7919) % 100000000).rightJustified(8, '0');
}

QStringList numbers(int lines)
{
    QStringList list;
    list.reserve(lines);
    for (int i = 0; i < lines; ++i)
        list << QString::fromLatin1(number(i, lines));
    return list;
}

// Written a block at a time: the benchmark itself should not hold a large file.
bool writeNumbers(const QString& path, qint64 lines, const char* separator)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (qint64 i = 0; i < lines; ++i) {
        block += number(i, lines);
        if (i + 1 < lines)
            block += separator;
        if (block.size() > (1 << 20) || i + 1 == lines) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return true;
}

// Imports the file once through the wizard, shown over a shown send page, and prints
// "<ms> <peak KB> <KB before the import> <entries in the list>" and the closing message.
int importOnce(const QString& path, bool lines)
{
    BenchDesktop desktop;
    Desktop::install(&desktop);
    desktop.path = path;
    SendPage page;
    page.resize(900, 520);
    if (!showForBench(page))
        return 1;
    ImportTXT2 dialog(page, nullptr);
    if (!showForBench(dialog))
        return 1;
    dialog.AeroButton1_Click();
    Control<QRadioButton>(dialog, lines ? "AeroOptionButton1" : "AeroOptionButton2")->setChecked(true);
    const long before = currentRssKb();
    QElapsedTimer timer;
    timer.start();
    dialog.AeroButton2_Click();
    const double ms = timer.nsecsElapsed() / 1e6;
    // The view is shown the final list as the user would see it.
    page.numberList()->publish();
    QCoreApplication::processEvents();
    std::printf("%.1f %ld %ld %d\n%s\n", ms, peakRssKb(), before, page.numberList()->count(),
                desktop.lastMessage.toUtf8().constData());
    Desktop::install(nullptr);
    return 0;
}

struct LargeRun
{
    double ms = 0;
    double peakMb = 0;
    double growthMb = 0;
    int entries = 0;
    QString message;
};

bool runChild(const QString& path, bool lines, LargeRun& run)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--import-once"), path, lines ? QStringLiteral("lines") : QStringLiteral("pieces")});
    // The platform plugin's warnings would bury the figures; they are shown when the run fails.
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fputs(child.readAllStandardError().constData(), stderr);
        return false;
    }
    const QList<QByteArray> out = child.readAllStandardOutput().split('\n');
    const QList<QByteArray> fields = out.value(0).split(' ');
    if (fields.size() != 4)
        return false;
    run.ms = fields[0].toDouble();
    run.peakMb = fields[1].toLong() / 1024.0;
    run.growthMb = (fields[1].toLong() - fields[2].toLong()) / 1024.0;
    run.entries = fields[3].toInt();
    run.message = QString::fromUtf8(out.value(1));
    return true;
}

int largeFiles(const std::vector<qint64>& sizes)
{
    QTemporaryDir dir;
    std::printf("\nLarge files, each import in a process of its own, median of %d (peak: the process's peak "
                "resident memory; growth: peak minus the resident memory just before \"确定\")\n",
                kLargeRuns);
    for (const qint64 lines : sizes) {
        for (const Layout& layout : kLayouts) {
            const QString path = dir.filePath(QStringLiteral("large.txt"));
            if (!writeNumbers(path, lines, layout.separator))
                return 1;
            std::vector<double> ms, peak, growth;
            LargeRun run;
            for (int r = 0; r < kLargeRuns; ++r) {
                if (!runChild(path, layout.lines, run)) {
                    std::fprintf(stderr, "the import of %lld lines did not run to its end\n", lines);
                    return 1;
                }
                ms.push_back(run.ms);
                peak.push_back(run.peakMb);
                growth.push_back(run.growthMb);
            }
            std::printf("ImportTXT2 %s, %lld lines, %.1f MB file: %.0f ms, peak %.0f MB, growth %.0f MB; \"%s\", "
                        "%d in the list\n",
                        layout.name, lines, QFileInfo(path).size() / 1e6, median(ms), median(peak), median(growth),
                        qPrintable(run.message), run.entries);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ResetGlobalState();
    if (argc == 4 && std::strcmp(argv[1], "--import-once") == 0)
        return importOnce(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "lines") == 0);
    std::vector<qint64> largeSizes;
    for (int i = 1; i < argc; ++i)
        largeSizes.push_back(QByteArray(argv[i]).toLongLong());
    if (largeSizes.empty())
        largeSizes = {1000000, 5000000};

    BenchDesktop desktop;
    Desktop::install(&desktop);

    SendPage page;
    page.resize(900, 520);
    if (!showForBench(page))
        return 1;

    const QStringList list = numbers(kLines);
    QTemporaryDir dir;
    std::vector<double> baseline;
    for (int r = 0; r < kRuns; ++r) {
        page.AeroButton44_Click();
        const QString text = list.join(QStringLiteral("\r\n"));
        QElapsedTimer timer;
        timer.start();
        page.AddNumberLines(text);
        page.DelRepeat();
        baseline.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double base = median(baseline);
    std::printf("Baseline, paste road (AddNumberLines + DelRepeat) of the same %d lines: %.0f ms median of %d\n",
                kLines, base, kRuns);

    for (const Layout& layout : kLayouts) {
        desktop.path = dir.filePath(QStringLiteral("numbers.txt"));
        if (!writeNumbers(desktop.path, kLines, layout.separator))
            return 1;

        std::vector<double> runs;
        for (int r = 0; r < kRuns; ++r) {
            page.AeroButton44_Click();
            ImportTXT2 dialog(page, nullptr);
            dialog.show();
            dialog.AeroButton1_Click();
            Control<QRadioButton>(dialog, layout.lines ? "AeroOptionButton1" : "AeroOptionButton2")->setChecked(true);
            QElapsedTimer timer;
            timer.start();
            dialog.AeroButton2_Click();
            runs.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double ms = median(runs);
        std::printf("ImportTXT2 %s, %d lines (10 %% duplicates), DelRepeat included: %.0f ms median of %d, %.2fx "
                    "baseline; \"%s\", %d in the list\n",
                    layout.name, kLines, ms, kRuns, ms / base, qPrintable(desktop.lastMessage),
                    page.numberList()->count());
    }
    Desktop::install(nullptr);
    std::fflush(stdout);
    return largeFiles(largeSizes);
}
