/*
 * Runs the message-sending page. It has three parts: a plain list of numbers kept sorted in a
 * NumberListModel, a grid read from the DraftBox table, and a message editor whose length sets how
 * many parts a message is sent in. An entry box adds its text once the text passes ten characters
 * or a key filter fires. A text that is not one number is split into lines, checked, sorted as
 * integers and merged in, then equal neighbours are dropped. Imports, page switches and sending
 * are emitted as signals for the main window. setSendMode chooses which recipients box shows and
 * sets g_SendMode, which recipientCount reads.
 */
#include "SendPage.h"

#include "ColVar.h"
#include "DataStore.h"
#include "DraftBoxWriter.h"
#include "Desktop.h"
#include "EntryKeyFilter.h"
#include "SendRun.h"
#include "ErrorBoxes.h"
#include "GlobalState.h"
#include "HintBox.h"
#include "SendChecks.h"
#include "ListView.h"
#include "ListViewExt.h"
#include "NewFileChoice.h"
#include "NumberListModel.h"
#include "ProgramLook.h"
#include "PublicFunction.h"
#include "WhiteListWorker.h"
#include "db/Recordset.h"
#include "mouseMenu.h"
#include "ui_SendPage.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTime>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Shared by both Excel import buttons, which pass it to Desktop::openFile.
const QString kExcelFilter = QStringLiteral("Excel文件(*.xls,*.xlsx)|*.xls;*.xlsx");
// Colour of the editor text and the part-count label once the message is longer than one part.
const QColor kOverLength(192, 0, 0);

// The list control's button codes: 1 is the context (right) button, which opens the panel.
int listButtonCode(Qt::MouseButton button)
{
    // Only code 1 is tested in XmcfListBox1_MouseUp, so a release of the left or any other button
    // closes the panel.
    switch (button) {
    case Qt::RightButton:
        return 1;
    case Qt::LeftButton:
        return 2;
    default:
        return 4;
    }
}

db::Connection& sharedConnection()
{
    return SharedConnection();
}

// Runs a database step; a failure is shown in the generic error box. False when it failed.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // The widget's own palette is copied and set back, so only the one role changes and the other
    // colours stay.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A layout short of room would narrow an entry box below one number; it keeps room for eleven
// digits and the caret (a twelfth digit's width), inside the frame the style draws.
void keepRoomForANumber(QLineEdit& box)
{
    constexpr int kTextMargin = 2; // QLineEdit's own, on each side of its text
    const QMargins margins = box.textMargins() + box.contentsMargins();
    // Twelve zeros measure eleven digits plus room for the caret; the text margins and contents
    // margins of both sides are added to that width.
    const int text = box.fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 2 * kTextMargin +
                     margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(&box);
    // The frame width the style reports goes into the option, so sizeFromContents adds the same
    // frame it will paint.
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QSize contents(text, box.sizeHint().height());
    // sizeFromContents turns the inner text size into the outer size of the box, and its width
    // becomes the minimum.
    box.setMinimumWidth(box.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &box).width());
}

} // namespace

SendPage::SendPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::SendPage>()), m_numbers(std::make_unique<NumberListModel>())
{
    ui->setupUi(this);
    ui->XmcfListBox1->setModel(m_numbers.get());
    // Mouse releases on the list's viewport reach eventFilter, which opens or closes the panel
    // from there.
    ui->XmcfListBox1->viewport()->installEventFilter(this);
    // Each triple gives a column's title, a name and a width. The names match the fields that
    // BuildNumGrid selects from DraftBox. The first column has no title.
    ui->ListView1->setColumns({{QString(), QString(), 28},
                               {QStringLiteral("手机号码"), QStringLiteral("MobilePhone"), 90},
                               {QStringLiteral("A列"), QStringLiteral("A"), 48},
                               {QStringLiteral("B列"), QStringLiteral("B"), 48},
                               {QStringLiteral("C列"), QStringLiteral("C"), 48},
                               {QStringLiteral("D列"), QStringLiteral("D"), 48},
                               {QStringLiteral("E列"), QStringLiteral("E"), 48}});
    // Presses in the editor's viewport reach eventFilter, which closes the list's panel.
    ui->Text1->viewport()->installEventFilter(this);
    keepRoomForANumber(*ui->Text10);
    keepRoomForANumber(*ui->Text2);

    // Plain list.
    connect(ui->Text10, &QLineEdit::textChanged, this, &SendPage::Text10_Change);
    // The filter's first callback adds the entry and the second pastes the clipboard into the
    // list. The page is the filter's parent, so Qt deletes the filter with the page.
    ui->Text10->installEventFilter(
        new EntryKeyFilter([this] { AeroButton48_Click(); }, [this] { pasteIntoList(); }, this));
    connect(ui->AeroButton48, &QPushButton::clicked, this, &SendPage::AeroButton48_Click);
    connect(ui->AeroButton43, &QPushButton::clicked, this, &SendPage::AeroButton43_Click);
    connect(ui->AeroButton44, &QPushButton::clicked, this, &SendPage::AeroButton44_Click);
    connect(ui->AeroButton45, &QPushButton::clicked, this, &SendPage::AeroButton45_Click);
    connect(ui->AeroButton46, &QPushButton::clicked, this, &SendPage::AeroButton46_Click);
    connect(ui->AeroButton49, &QPushButton::clicked, this, &SendPage::AeroButton49_Click);

    // Grid: Ctrl+V does not paste into its entry box.
    connect(ui->Text2, &QLineEdit::textChanged, this, &SendPage::Text2_Change);
    ui->Text2->installEventFilter(new EntryKeyFilter([this] { AeroButton1_Click(); }, nullptr, this));
    connect(ui->AeroButton1, &QPushButton::clicked, this, &SendPage::AeroButton1_Click);
    connect(ui->AeroButton4, &QPushButton::clicked, this, &SendPage::AeroButton4_Click);
    connect(ui->AeroButton10, &QPushButton::clicked, this, &SendPage::AeroButton10_Click);
    connect(ui->AeroButton11, &QPushButton::clicked, this, &SendPage::AeroButton11_Click);
    connect(ui->AeroButton3, &QPushButton::clicked, this, &SendPage::AeroButton3_Click);
    connect(ui->AeroButton12, &QPushButton::clicked, this, &SendPage::AeroButton12_Click);
    // Form1 connects pageRequested to toobarImg_Click, so 3 here (and 4 from AeroButton5) shows
    // that page of the main window.
    connect(ui->AeroButton2, &QPushButton::clicked, this, [this] { Q_EMIT pageRequested(3); });

    // Editor.
    connect(ui->Text1, &QPlainTextEdit::textChanged, this, &SendPage::Text1_Change);
    connect(ui->AeroButton14, &QPushButton::clicked, this, &SendPage::AeroButton14_Click);
    connect(ui->AeroButton36, &QPushButton::clicked, this, &SendPage::AeroButton36_Click);
    connect(ui->AeroButton6, &QPushButton::clicked, this, &SendPage::AeroButton6_Click);
    connect(ui->AeroButton5, &QPushButton::clicked, this, [this] { Q_EMIT pageRequested(4); });
    // The send itself runs in Form1::AeroButton8_Click.
    connect(ui->AeroButton8, &QPushButton::clicked, this, &SendPage::sendRequested);
    connect(ui->AeroCheckBox1, &QCheckBox::clicked, this, &SendPage::AeroCheckBox1_Click);

    // The page starts in plain-list mode.
    setSendMode(1);
}

SendPage::~SendPage()
{
    // The panel may only be hidden here rather than unloaded; see closePopup.
    closePopup();
}

void SendPage::setSendMode(int mode)
{
    // Any mode other than 2 counts as the plain list, so g_SendMode only ever gets 1 or 2. For
    // example, mode 0 sets it to 1.
    const bool grid = mode == 2;
    ui->SendListBox1->setVisible(!grid);
    ui->SendListBox2->setVisible(grid);
    // The column-variable button works only with the grid.
    ui->AeroButton6->setEnabled(grid);
    g_SendMode = grid ? 2 : 1;
}

// Resets the page before a user's data is shown. It empties the list, updates the count label and
// its buttons, and sets the schedule pickers to now with the seconds dropped: 14:37:52 becomes
// 14:37.
void SendPage::prepareForLoad()
{
    m_numbers->clear();
    m_numbers->publish();
    CountList();
    ui->DTPicker1->setDate(QDate::currentDate());
    const QTime now = QTime::currentTime();
    ui->DTPicker2->setTime(QTime(now.hour(), now.minute()));
    // The grid is only read here; its rows change through the DraftBox statements below.
    ui->ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void SendPage::setLengthRule(int charsPerSms)
{
    // Only a size of 70 gets the text about the "(x/y)" separators. Any other size only states the
    // size: 60 shows "手机短信60字/条；".
    ui->Label4->setText(charsPerSms == 70 ? QStringLiteral("手机短信70字/条；超过70字每条短信增加分隔符“(x/y)”")
                                          : QStringLiteral("手机短信%1字/条；").arg(charsPerSms));
}

// ---- plain number list ----

int SendPage::AddNumberLines(const QString& text)
{
    // Lines are split on LF only. Returns how many lines passed the check, counted before
    // duplicates are removed. Returns 0 when the page was deleted during the paste.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Only short texts go to the white list: a bulk paste would flood the upload queue.
    bool queue = g_Online && lines.size() - 1 < 30;
    // A checked number is eleven ASCII digits that start with 1, so its order as an integer is
    // its order as a text: a long paste is sorted as integers, several times faster than texts.
    std::vector<qint64> numbers;
    numbers.reserve(size_t(lines.size()));
    // processEvents can run a close that deletes this page. The guarded pointer then turns null
    // and the loop leaves without touching members.
    QPointer<SendPage> self(this);
    // Keep the window painting during a long paste. A look at the event queue costs more than
    // checking a line, so it comes every few hundred lines.
    constexpr int kLinesBetweenEvents = 256;
    int checked = 0;
    for (const QString& line : lines) {
        // The check removes the blanks itself; a line of a CR LF text still ends in its CR.
        QString number = line;
        number.remove(QLatin1Char('\r'));
        if (IsMobileNumber(number)) {
            // The check has already stripped the blanks from number, so the conversion sees only
            // the digits.
            numbers.push_back(number.toLongLong());
            if (queue)
                queue = RunReported(this, [&number] { AddPreference(number); });
        }
        // After every 256th line (256, 512, ...) the event queue is served once.
        if (++checked % kLinesBetweenEvents == 0) {
            QCoreApplication::processEvents();
            if (!self)
                return 0;
        }
    }
    // The sort brings equal numbers together, so DelRepeat can later drop them as neighbours.
    std::sort(numbers.begin(), numbers.end());
    QStringList sorted;
    sorted.reserve(qsizetype(numbers.size()));
    for (const qint64 number : numbers)
        sorted.append(QString::number(number));
    // The batch is merged into the model in one pass, each text after any equal texts already
    // there.
    m_numbers->addSorted(sorted);
    return int(numbers.size());
}

// Relies on the list being sorted, so equal numbers stand together. Refreshes the count and
// returns how many were removed.
int SendPage::DelRepeat()
{
    const int removed = m_numbers->removeAdjacentDuplicates();
    CountList();
    return removed;
}

void SendPage::CountList()
{
    const int count = m_numbers->count();
    ui->Label5->setText(QStringLiteral("一共%1个号码").arg(count));
    // The save, clear and remove-selected buttons work only when the list holds at least one
    // number.
    ui->AeroButton43->setEnabled(count >= 1);
    ui->AeroButton44->setEnabled(count >= 1);
    ui->AeroButton45->setEnabled(count >= 1);
}

void SendPage::AeroButton48_Click()
{
    const QString text = ui->Text10->text();
    if (TrimBlanks(text).isEmpty()) {
        ShowHint(QStringLiteral("请先输入手机号码！"), this, ui->Text10);
        return;
    }
    // The check takes its argument by reference, so it runs on a copy and the typed text is what
    // gets added. Example: "10000000000" is added alone; "a\n10000000000" goes through
    // AddNumberLines.
    QString copy = text;
    if (IsMobileNumber(copy)) {
        m_numbers->add(text);
        DelRepeat();
        if (g_Online)
            RunReported(this, [&text] { AddPreference(text); });
        ui->Text10->clear();
    } else {
        AddNumberLines(text);
        DelRepeat();
        ui->Text10->clear();
    }
    ui->Text10->setFocus();
}

void SendPage::Text10_Change()
{
    // A number is added as soon as it has eleven characters. The clear that follows empties the
    // box, and that change does not trigger the click again.
    if (ui->Text10->text().size() > 10)
        AeroButton48_Click();
}

void SendPage::pasteIntoList()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        AddNumberLines(text);
    // DelRepeat runs even for an empty clipboard, where it only recounts.
    DelRepeat();
}

void SendPage::AeroButton44_Click()
{
    m_numbers->clear();
    CountList();
}

void SendPage::AeroButton45_Click()
{
    // Only the selected rows of the view are removed.
    m_numbers->removeShown(ui->XmcfListBox1->selectionModel()->selectedIndexes());
    CountList();
}

void SendPage::AeroButton43_Click()
{
    const QString path = ChooseNewFile(QStringLiteral("文本文件(*.txt)|*.txt"), this);
    // The chooser returns an empty path when the user cancels.
    if (path.isEmpty())
        return;
    // A failed save is shown by RunReported; the list itself is unchanged.
    RunReported(this, [this, &path] { SaveNumberList(path, m_numbers->texts()); });
}

void SendPage::AeroButton46_Click()
{
    try {
        const QString path = Desktop::instance().openFile(kExcelFilter, this);
        if (path.isEmpty())
            return;
        // g_ExcelPath is set before the signal. Form1 handles that signal by running its dialog
        // with exec, so the import ends before this method returns.
        g_ExcelPath = path;
        Q_EMIT excelSelectionImportRequested();
    } catch (...) {
        // Every failure of this import ends it silently.
    }
}

void SendPage::AeroButton49_Click()
{
    Q_EMIT textImportRequested();
}

void SendPage::XmcfListBox1_MouseUp(int button, const QPoint& pos)
{
    // Only the right button (code 1) opens the panel.
    if (button != 1) {
        closePopup();
        return;
    }
    // A panel still alive is moved and shown again rather than built anew.
    if (!m_popup)
        m_popup = new mouseMenu(*this);
    // placementTwips works in units of kTwipsPerPixel. The positions are multiplied into those
    // units, and the result is divided back into pixels for move.
    const QPoint placed = mouseMenu::placementTwips(ui->XmcfListBox1->pos() * kTwipsPerPixel, pos,
                                                    window()->frameGeometry().topLeft() * kTwipsPerPixel);
    m_popup->move(placed / kTwipsPerPixel);
    m_popup->show();
    m_popup->raise();
}

void SendPage::closePopup()
{
    // m_popup turns null once the panel is deleted, so a panel that is already gone ends the call
    // here.
    mouseMenu* popup = m_popup.data();
    if (!popup)
        return;
    if (QGuiApplication::modalWindow()) {
        // A modal window is up, perhaps opened by the panel and owned by it (its paste box).
        // Unloading the panel now would delete that window inside its own event loop: the panel
        // only goes out of sight, and the next close after the modal window unloads it.
        popup->hide();
        return;
    }
    // The pointer is dropped before close, so the next right click builds a new panel.
    m_popup.clear();
    popup->close();
}

// ---- grid ----

void SendPage::BuildNumGrid()
{
    // Any failure inside is reported by RunReported, and the rest of the rebuild is skipped.
    RunReported(this, [this] {
        // Rows of a run that ended between a request and its record are in the history as
        // unconfirmed; they must not look queued here.
        SendRun::settleInterrupted(sharedConnection());
        m_gridRs = std::make_unique<db::Recordset>();
        m_gridRs->Open(QStringLiteral("select id,IsSelect,MobilePhone,A,B,C,D,E from [DraftBox] order by id"),
                       sharedConnection(), db::LockType::Optimistic);
        // With no rows, the three delete buttons are disabled.
        const int count = m_gridRs->RecordCount();
        ui->Label9->setText(QStringLiteral("一共有%1个号码").arg(count));
        ui->AeroButton4->setEnabled(count != 0);
        ui->AeroButton10->setEnabled(count != 0);
        ui->AeroButton11->setEnabled(count != 0);
        // The recordset is closed once the view has been filled from it.
        LoadListView(*ui->ListView1, *m_gridRs);
        m_gridRs->Close();
    });
}

void SendPage::AeroButton1_Click()
{
    const QString text = ui->Text2->text();
    if (TrimBlanks(text).isEmpty()) {
        ShowHint(QStringLiteral("请先输入手机号码！"), this, ui->Text2);
        return;
    }
    QString copy = text;
    // Unlike the plain list, the grid box takes only one valid number at a time; anything else is
    // refused with a hint.
    if (!IsMobileNumber(copy)) {
        ShowHint(QStringLiteral("您输入的号码不是有效的手机号码！"), this, ui->Text2);
        return;
    }
    const bool inserted = RunReported(this, [&text] {
        DraftBoxWriter writer(sharedConnection());
        writer.add(text);
        writer.commit();
    });
    // When the insert fails, the text stays in the box so it can be tried again, and nothing is
    // queued.
    if (!inserted)
        return;
    BuildNumGrid();
    if (g_Online)
        RunReported(this, [&text] { AddPreference(text); });
    ui->Text2->clear();
    ui->Text2->setFocus();
}

void SendPage::Text2_Change()
{
    // The same eleven-character threshold as the plain list's box.
    if (ui->Text2->text().size() > 10)
        AeroButton1_Click();
}

void SendPage::AeroButton4_Click()
{
    const QString ids = GetCheckedIds(*ui->ListView1);
    // An empty id text means no row is checked, and no statement runs.
    if (TrimBlanks(ids).isEmpty()) {
        MsgBox(QStringLiteral("你还没有选定任何数据！"), QStringLiteral("删除提示"), Desktop::Icon::Information,
               Desktop::Buttons::Ok, this);
        return;
    }
    // The checked ids are put into the IN list exactly as GetCheckedIds returns them.
    runGridStatement(QStringLiteral("delete from [DraftBox] where id in (") + ids + QStringLiteral(")"));
}

void SendPage::AeroButton10_Click()
{
    runGridStatement(QStringLiteral("delete from [DraftBox]"));
}

void SendPage::AeroButton11_Click()
{
    // Removes only the rows whose IsRepeat field is set.
    runGridStatement(QStringLiteral("delete from [DraftBox] where IsRepeat = true"));
}

void SendPage::runGridStatement(const QString& sql)
{
    // The grid is rebuilt even when the statement fails, so the view shows what the table holds.
    RunReported(this, [&sql] { sharedConnection().execute(sql); });
    BuildNumGrid();
}

void SendPage::AeroButton3_Click()
{
    try {
        const QString path = Desktop::instance().openFile(kExcelFilter, this);
        if (path.isEmpty())
            return;
        g_ExcelPath = path;
        Q_EMIT excelWorkbookImportRequested();
        // The dialog is modal in Form1, so the grid is rebuilt only after the workbook import has
        // ended.
        BuildNumGrid();
    } catch (...) {
        // Every failure of this import ends it silently.
    }
}

void SendPage::AeroButton12_Click()
{
    Q_EMIT accessImportRequested();
    BuildNumGrid();
}

// ---- editor ----

void SendPage::Text1_Change()
{
    // The length counts UTF-16 code units of the whole text.
    const int length = int(ui->Text1->toPlainText().size());
    const int perPart = g_CharsPerSms.load();
    ui->Label3->setText(QString::number(length));
    try {
        // CountSmsParts raises HelperError when no part size is known; the count then shows 0.
        m_smsnumber = CountSmsParts(length, perPart);
    } catch (const HelperError&) {
        m_smsnumber = 0; // no part size known
    }
    ui->Label24->setText(QStringLiteral("当前短信分%1条发送").arg(m_smsnumber));
    // With 70 per part, 70 characters stay black and 71 turn the text and the label red.
    const QColor colour = length > perPart ? kOverLength : QColor(Qt::black);
    setColour(ui->Text1, QPalette::Text, colour);
    setColour(ui->Label24, QPalette::WindowText, colour);
}

void SendPage::insertIntoMessage(const QString& text)
{
    // Inserted at the caret, replacing any selection, and the editor gets the focus back for
    // typing.
    ui->Text1->insertPlainText(text);
    ui->Text1->setFocus();
}

void SendPage::AeroButton14_Click()
{
    ui->Text1->clear();
}

void SendPage::AeroButton36_Click()
{
    // Inserts the enterprise sign between 【 and 】.
    insertIntoMessage(QStringLiteral("【") + g_EnterpriseSign + QStringLiteral("】"));
}

void SendPage::AeroButton6_Click()
{
    ColVar dialog(this);
    // Nothing is inserted when the dialog is cancelled.
    if (dialog.exec() == QDialog::Accepted)
        insertIntoMessage(dialog.variable());
}

void SendPage::AeroCheckBox1_Click()
{
    const bool timed = ui->AeroCheckBox1->isChecked();
    // The date and time pickers can be changed only while a timed send is checked.
    ui->DTPicker1->setEnabled(timed);
    ui->DTPicker2->setEnabled(timed);
}

bool SendPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->XmcfListBox1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release point is mapped from the viewport to the list, since MouseUp places the
        // panel relative to the list's own position.
        const QPoint inList = ui->XmcfListBox1->viewport()->mapTo(ui->XmcfListBox1, mouse->position().toPoint());
        XmcfListBox1_MouseUp(listButtonCode(mouse->button()), inList);
    } else if (watched == ui->Text1->viewport() && event->type() == QEvent::MouseButtonPress) {
        closePopup(); // a click in the editor closes the list's panel
    }
    // The event is always passed on, so the list and editor still handle their own clicks.
    return QWidget::eventFilter(watched, event);
}

// ---- operations of other windows ----

void SendPage::setMessage(const QString& text)
{
    ui->Text1->setPlainText(text);
}

QString SendPage::message() const
{
    return ui->Text1->toPlainText();
}

void SendPage::focusMessage()
{
    ui->Text1->setFocus();
}

int SendPage::recipientCount() const
{
    // Mode 1 counts the plain list; otherwise the rows in the grid view are counted.
    return g_SendMode == 1 ? m_numbers->count() : ui->ListView1->listModel()->rowCount();
}

bool SendPage::isScheduled() const
{
    return ui->AeroCheckBox1->isChecked();
}

QDateTime SendPage::scheduledMoment() const
{
    // Joins the picker's date and the picker's time into one moment.
    return ScheduledMoment(ui->DTPicker1->date(), ui->DTPicker2->time());
}

void SendPage::setSendEnabled(bool enabled)
{
    ui->AeroButton8->setEnabled(enabled);
}
