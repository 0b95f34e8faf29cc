#include "ImportTXT2.h"
#include "ui_ImportTXT2.h"

#include "Desktop.h"
#include "HintBox.h"
#include "NumberListModel.h"
#include "PublicFunction.h"
#include "SendPage.h"
#include "TextFileNumbers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace {

qint64 nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

using textfile::NumberScanner;

// The imported count is 32 bits wide; a file of more lines fails as an overflow would.
constexpr qint32 kMaxCount = std::numeric_limits<qint32>::max();

} // namespace

ImportTXT2::ImportTXT2(SendPage& list, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::ImportTXT2>()), m_list(list)
{
    ui->setupUi(this);
    connect(ui->AeroButton1, &QPushButton::clicked, this, &ImportTXT2::AeroButton1_Click);
    connect(ui->AeroButton2, &QPushButton::clicked, this, &ImportTXT2::AeroButton2_Click);
    connect(ui->AeroButton3, &QPushButton::clicked, this, &ImportTXT2::reject);
}

ImportTXT2::~ImportTXT2() = default;

void ImportTXT2::AeroButton1_Click()
{
    const QString path = Desktop::instance().openFile(QStringLiteral("文本文件(*.txt)|*.txt"), this);
    if (!path.isEmpty())
        ui->Text1->setText(path);
}

void ImportTXT2::AeroButton2_Click()
{
    // "确定" stays clickable while its own import yields; a second import on top of the first
    // would add every number twice.
    if (m_running)
        return;
    if (TrimBlanks(ui->Text1->text()).isEmpty()) {
        ShowHint(QStringLiteral("请先选择文本文件！"), this);
        return;
    }
    ui->AeroButton1->setEnabled(false);
    m_running = true;
    m_cancelled = false;
    m_sliceStart = nowMs();
    qint32 count = 0;

    Outcome outcome = Outcome::Failed;
    QFile file(ui->Text1->text());
    // Unbuffered: the reader asks for whole chunks, which a buffer would only copy once more.
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        QPointer<ImportTXT2> self(this);
        outcome = ui->AeroOptionButton1->isChecked() ? importLines(file, count) : importPieces(file, count);
        if (!self)
            return;
    }
    m_running = false;

    if (outcome == Outcome::Failed) {
        done(QDialog::Rejected);
        return;
    }
    const int removed = m_list.DelRepeat();
    if (outcome == Outcome::Cancelled)
        return; // the dialog is closed already
    const QString message = removed > 0 ? QStringLiteral("共有号码%1个，自动清除重复号码%2个").arg(count).arg(removed)
                                        : QStringLiteral("共有号码%1个").arg(count);
    MsgBox(message, QStringLiteral("导入完成"), Desktop::Icon::Information, Desktop::Buttons::Ok, this);
    accept();
}

ImportTXT2::Outcome ImportTXT2::importLines(QFile& file, qint32& count)
{
    // The label names the line number at the end of the file before any line is read: a first
    // pass counts the line breaks.
    qint64 breaks = 0;
    QString chars;
    textfile::Reader counter(file, m_chunkBytes);
    while (counter.read(chars)) {
        breaks += chars.count(QLatin1Char('\n'));
        if (!pause())
            return Outcome::Cancelled;
    }
    if (counter.failed() || !file.seek(0))
        return Outcome::Failed;
    ui->Label2->setText(QStringLiteral("检测到%1条记录,正在加载号码到内存……").arg(breaks + 1));

    // Every line is checked as it is read and only its number is kept. The numbers reach the
    // list once the whole file is read, so a file that fails half-way leaves the list as it was.
    std::vector<qint64> numbers;
    Outcome outcome = Outcome::Finished;
    const NumberScanner::Entry line = [&](qint64 number) {
        if (count == kMaxCount) {
            outcome = Outcome::Failed;
            return false;
        }
        ++count;
        if (number != 0)
            numbers.push_back(number);
        if (pause())
            return true;
        outcome = Outcome::Cancelled;
        return false;
    };
    NumberScanner scanner(NumberScanner::Split::Lines);
    textfile::Reader reader(file, m_chunkBytes);
    while (reader.read(chars)) {
        if (!scanner.scan(chars, line))
            return outcome;
    }
    if (reader.failed())
        return Outcome::Failed;
    if (!scanner.finish(line))
        return outcome;

    ui->Label2->setText(QStringLiteral("正在检查号码合法性并重新排序……"));
    // Sorting a few million numbers into the list takes a moment without events.
    ui->Label2->repaint();
    addToList(numbers);
    ui->Label2->setText(QStringLiteral("导入完成"));
    return Outcome::Finished;
}

ImportTXT2::Outcome ImportTXT2::importPieces(QFile& file, qint32& count)
{
    textfile::Reader reader(file, m_chunkBytes);
    QString chars;
    if (!reader.read(chars)) {
        if (reader.failed())
            return Outcome::Failed;
        MsgBox(QStringLiteral("你所选择的文件为空文件"), QStringLiteral("找不到号码"), Desktop::Icon::Information,
               Desktop::Buttons::Ok, this);
        return Outcome::Finished;
    }
    ui->Label2->setText(QStringLiteral("正在检查号码合法性并重新排序……"));

    // The numbers found since they last went to the list. They go there before the window gets
    // its turn once they are as many as the list holds: each batch is merged in one pass over
    // the list, and batches that grow with it keep the whole import at about two passes over
    // its final length, where a number at a time would move a block of the list each.
    std::vector<qint64> numbers;
    NumberListModel& list = *m_list.numberList();
    QPointer<ImportTXT2> self(this);
    Outcome outcome = Outcome::Finished;
    const NumberScanner::Entry piece = [&](qint64 number) {
        if (number != 0) {
            if (count == kMaxCount) {
                outcome = Outcome::Failed;
                return false;
            }
            ++count;
            numbers.push_back(number);
        }
        if (sliceUsedUp()) {
            if (numbers.size() >= size_t(list.count()))
                addToList(numbers);
            if (yieldToWindow())
                return true;
        } else if (!m_cancelled) {
            return true;
        }
        outcome = Outcome::Cancelled;
        return false;
    };
    NumberScanner scanner(NumberScanner::Split::Semicolons);
    bool stopped = false;
    do {
        stopped = !scanner.scan(chars, piece);
    } while (!stopped && reader.read(chars));
    if (!stopped && reader.failed())
        outcome = Outcome::Failed;
    else if (!stopped)
        scanner.finish(piece);
    if (!self)
        return outcome;
    // Every number found counts as added, whatever ends the import.
    addToList(numbers);
    if (outcome == Outcome::Finished)
        ui->Label2->setText(QStringLiteral("导入完成"));
    return outcome;
}

void ImportTXT2::addToList(std::vector<qint64>& numbers)
{
    // Every number found has eleven digits: the numbers sort as their texts do.
    std::sort(numbers.begin(), numbers.end());
    m_list.numberList()->addSortedNumbers(numbers);
    numbers.clear();
}

bool ImportTXT2::sliceUsedUp() const
{
    // Yielding after every one of 100,000 lines would cost more than the import itself.
    return nowMs() - m_sliceStart >= m_yieldMs;
}

bool ImportTXT2::yieldToWindow()
{
    QPointer<ImportTXT2> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return false;
    m_sliceStart = nowMs();
    return !m_cancelled;
}

bool ImportTXT2::pause()
{
    return sliceUsedUp() ? yieldToWindow() : !m_cancelled;
}

void ImportTXT2::reject()
{
    m_cancelled = true;
    QDialog::reject();
}
