/*
 * Settings page widget: it shows and saves the birthday reminder window and the enterprise
 * signature, both kept as key/value rows of the config table. It also changes the platform
 * password, reads or queries the SMS balance, starts the updater, and backs up or restores the
 * user database. LoadConfig reads both config rows into g_BirthdayDays and g_EnterpriseSign and
 * fills the fields, and the save handlers write the row before they touch a global. Every call on
 * the SmsCtrl client given to setClient is made under the client's mutex. An event filter on the
 * reminder field lets only digits be typed into it.
 */
#include "SettingsPage.h"
#include "ui_SettingsPage.h"

#include "Backup.h"
#include "DataStore.h"
#include "Desktop.h"
#include "ErrorBoxes.h"
#include "GlobalState.h"
#include "HintBox.h"
#include "NewFileChoice.h"
#include "ProgramLook.h"
#include "PublicFunction.h"
#include "Shutdown.h"
#include "SmsCtrl.h"
#include "db/DbError.h"
#include "db/Recordset.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMutexLocker>
#include <algorithm>
#include <exception>

namespace {

const QString kHintTitle = QStringLiteral("提示");
const QString kBackupFilter = QStringLiteral("Brenlo备份文件(*.qbk)|*.qbk");
const QString kBirthdayKey = QStringLiteral("BirthdayNum");
const QString kSignatureKey = QStringLiteral("EmpSign");
// Used when the config table has no BirthdayNum row; LoadConfig then adds the row with this value
// and shows it.
constexpr int kDefaultBirthdayDays = 7;
// Largest reminder window in days: AeroButton13_Click refuses anything above it and LoadConfig
// caps a stored value to it.
constexpr int kMaxBirthdayDays = 365;

db::Connection& sharedConnection()
{
    return SharedConnection();
}

// Builds the lookup for one config row; the key passes through SqlQuote, so a quote inside it
// cannot end the SQL literal.
QString configSql(const QString& key)
{
    return QStringLiteral("select * from [config] where key='%1'").arg(SqlQuote(key));
}

// Writes a config row, adding it when the database lacks it (a signature or a reminder window
// that silently went nowhere would be reported as saved).
void saveConfigValue(const QString& key, const QString& value)
{
    db::Recordset rs;
    rs.Open(configSql(key), sharedConnection(), db::LockType::Optimistic);
    if (rs.IsEOF()) {
        rs.AddNew();
        rs.SetField(QStringLiteral("key"), key);
    }
    rs.SetField(QStringLiteral("value"), value);
    rs.Update();
    rs.Close();
}

// The whole number at the start of a text, after leading blanks; 0 when it starts with none.
// Values past the reminder limit are capped just above it, so that a long run of digits
// cannot overflow and is still refused.
int leadingNumber(const QString& text)
{
    int value = 0;
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // Only ASCII digits count and the loop stops at the first other character. For "  30天" the
    // blanks are skipped, then 3 and 0 give 30. For "999" the value runs 9, 99, then min(999, 366)
    // = 366, and every further digit keeps it at 366.
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        value = std::min(value * 10 + (text.at(i).unicode() - '0'), kMaxBirthdayDays + 1);
    return value;
}

// Version texts compare as plain text, code unit by code unit: "1.0.10" is older than "1.0.9".
bool isNewerVersion(const QString& remote, const QString& installed)
{
    return QString::compare(remote, installed, Qt::CaseSensitive) > 0;
}

bool isDigitsOnly(const QString& text)
{
    // Compares code units with ASCII '0' to '9', so full-width digits count as non-digits;
    // std::all_of is true for an empty text.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Decides whether a key press may reach the reminder field. Backspace, Paste and keys that type
// nothing always pass, and a typed key passes only as a single ASCII digit. A paste can still
// bring in other characters, which leadingNumber later skips.
bool isReminderKey(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Backspace)
        return true;
    if (key.matches(QKeySequence::Paste))
        return true;
    const QString text = key.text();
    // Keys that type nothing (arrows, Home, Delete, Tab) move or edit as usual.
    if (text.isEmpty())
        return true;
    return text.size() == 1 && isDigitsOnly(text);
}

} // namespace

// Routes Text3's events through eventFilter and connects each button to its handler. The balance
// and password handlers return at once until setClient has supplied a client.
SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::SettingsPage>())
{
    ui->setupUi(this);
    ui->Text3->installEventFilter(this);
    connect(ui->AeroButton27, &QPushButton::clicked, this, &SettingsPage::AeroButton27_Click);
    connect(ui->AeroButton28, &QPushButton::clicked, this, &SettingsPage::AeroButton28_Click);
    connect(ui->AeroButton29, &QPushButton::clicked, this, &SettingsPage::AeroButton29_Click);
    connect(ui->AeroButton30, &QPushButton::clicked, this, &SettingsPage::AeroButton30_Click);
    connect(ui->AeroButton13, &QPushButton::clicked, this, &SettingsPage::AeroButton13_Click);
    connect(ui->AeroButton9, &QPushButton::clicked, this, &SettingsPage::AeroButton9_Click);
    connect(ui->AeroButton41, &QPushButton::clicked, this, &SettingsPage::AeroButton41_Click);
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::setClient(SmsCtrl* client)
{
    m_client = client;
}

// Needs the shared connection open; a Recordset failure from it is not caught here.
void SettingsPage::LoadConfig()
{
    db::Recordset rs;
    rs.Open(configSql(kBirthdayKey), sharedConnection(), db::LockType::Optimistic);
    if (!rs.IsEOF()) {
        // A stored value is read through leadingNumber and capped at 365: "400" loads as 365, and
        // a value with no leading digits loads as 0.
        g_BirthdayDays = std::min(leadingNumber(NullToEmpty(rs.Field(QStringLiteral("value")))), kMaxBirthdayDays);
    } else {
        g_BirthdayDays = kDefaultBirthdayDays;
        rs.AddNew();
        rs.SetField(QStringLiteral("key"), kBirthdayKey);
        rs.SetField(QStringLiteral("value"), QString::number(kDefaultBirthdayDays));
        rs.Update();
    }
    rs.Close();

    // Read-only: a missing signature row is not created here; saveConfigValue adds it the first
    // time a signature is saved.
    rs.Open(configSql(kSignatureKey), sharedConnection(), db::LockType::ReadOnly);
    g_EnterpriseSign = rs.IsEOF() ? QString() : NullToEmpty(rs.Field(QStringLiteral("value")));
    rs.Close();

    ui->Label22->setText(g_VersionText);
    ui->Text9->setText(g_EnterpriseSign);
    ui->Text3->setText(QString::number(g_BirthdayDays));
}

// Shows the balance the client last holds without asking the platform; with no client it shows 0.
void SettingsPage::showBalance()
{
    qint32 balance = 0;
    if (m_client) {
        QMutexLocker lock(&m_client->mutex());
        balance = m_client->Balance;
    }
    setBalanceText(balance);
}

// Appends the unit to the number, puts the text in Label14 and emits balanceShown with that same
// text.
void SettingsPage::setBalanceText(qint32 balance)
{
    const QString text = QString::number(balance) + QStringLiteral("条");
    ui->Label14->setText(text);
    Q_EMIT balanceShown(text);
}

void SettingsPage::AeroButton27_Click()
{
    if (!m_client)
        return;
    bool ok = false;
    qint32 balance = 0;
    QString error;
    {
        // The white-list worker shares the client: read the outcome of our own request.
        QMutexLocker lock(&m_client->mutex());
        // Result, value and error text are copied out while the lock is held, so the label or
        // message box is updated after it is released.
        ok = m_client->GetBalance();
        balance = m_client->Balance;
        error = m_client->ErrMsg;
    }
    if (ok)
        setBalanceText(balance);
    else
        MsgBox(QStringLiteral("查询错误：") + error, kProgramTitle, Desktop::Icon::None, Desktop::Buttons::Ok, this);
}

void SettingsPage::AeroButton28_Click()
{
    QString oldPassword = ui->Text6->text();
    QString newPassword = ui->Text7->text();
    const QString repeated = ui->Text8->text();
    // Checks stop at the first failure and put the hint on the field concerned. Only once all of
    // them pass, including the match with g_Password, is a request sent.
    if (oldPassword.trimmed().isEmpty())
        return ShowHint(QStringLiteral("请输入旧密码！"), this, ui->Text6);
    if (newPassword.trimmed().isEmpty())
        return ShowHint(QStringLiteral("请输入新密码！"), this, ui->Text7);
    if (repeated.trimmed().isEmpty())
        return ShowHint(QStringLiteral("请重复输入新密码！"), this, ui->Text8);
    if (newPassword != repeated)
        return ShowHint(QStringLiteral("两次输入的新密码不一致，请查证！"), this, ui->Text8);
    if (oldPassword != g_Password)
        return ShowHint(QStringLiteral("旧密码错误！"), this, ui->Text6);
    if (!m_client)
        return;

    const QString chosen = newPassword;
    bool ok = false;
    QString error;
    {
        QMutexLocker lock(&m_client->mutex());
        ok = m_client->ChangePassword(oldPassword, newPassword);
        error = m_client->ErrMsg;
        // Switch the shared client over under the same lock, so that the worker's next
        // request already signs with the new password.
        if (ok)
            m_client->password = chosen;
    }
    // On failure nothing local changes: g_Password and the three fields keep their values, and the
    // platform's error text is shown.
    if (!ok) {
        MsgBox(error, QStringLiteral("修改密码失败"), Desktop::Icon::Information, Desktop::Buttons::Ok, this);
        return;
    }
    // g_Password changes only after the platform accepted the new password, so the next change is
    // checked against it.
    g_Password = chosen;
    ui->Text6->clear();
    ui->Text7->clear();
    ui->Text8->clear();
    MsgBox(QStringLiteral("修改密码成功！"), QStringLiteral("Quorvel"), Desktop::Icon::Information,
           Desktop::Buttons::Ok, this);
}

void SettingsPage::AeroButton29_Click()
{
    const QString signature = ui->Text9->text();
    // When RunReported returns false, the handler ends without the success message and
    // g_EnterpriseSign keeps its old value.
    if (!RunReported(this, [&signature] { saveConfigValue(kSignatureKey, signature); }))
        return;
    g_EnterpriseSign = signature;
    MsgBox(QStringLiteral("修改企业签名成功！"), kProgramTitle, Desktop::Icon::None, Desktop::Buttons::Ok, this);
}

void SettingsPage::AeroButton30_Click()
{
    // Equal version texts count as up to date, so no upgrade is offered.
    if (!isNewerVersion(g_RemoteVersion.get(), g_VersionText)) {
        MsgBox(QStringLiteral("当前已经是最新版本！"), QStringLiteral("升级提示"), Desktop::Icon::Information,
               Desktop::Buttons::Ok, this);
        return;
    }
    const Desktop::Answer answer =
        MsgBox(QStringLiteral("系统检测到升级，现在立刻升级吗？"), QStringLiteral("升级确认"), Desktop::Icon::Question,
               Desktop::Buttons::YesNo, this);
    if (answer != Desktop::Answer::Yes)
        return;
    // Ending the program without an updater running would leave the user with nothing.
    if (!Desktop::instance().startProgram(ProgramFile(QStringLiteral("update")))) {
        MsgBox(QStringLiteral("启动升级程序失败！"), QStringLiteral("升级提示"), Desktop::Icon::Exclamation,
               Desktop::Buttons::Ok, this);
        return;
    }
    // Reached only once the updater process has been started.
    ShutDownAndExit(0);
}

void SettingsPage::AeroButton13_Click()
{
    const QString text = ui->Text3->text();
    // A text of blanks only is refused before parsing.
    if (text.trimmed().isEmpty()) {
        ShowHint(QStringLiteral("提醒天数不能为空！"), this);
        return;
    }
    // Anything past the leading digits is ignored, so "999" gives 366 and is refused, while "30天"
    // gives 30 and is accepted.
    const int days = leadingNumber(text);
    if (days > kMaxBirthdayDays) {
        ShowHint(QStringLiteral("提醒天数不能超过1年！"), this);
        return;
    }
    // What is stored is the number in effect, so a pasted "30天" is kept as 30.
    const QString stored = QString::number(days);
    if (!RunReported(this, [&stored] { saveConfigValue(kBirthdayKey, stored); }))
        return;
    g_BirthdayDays = days;
    ui->Text3->setText(stored);
    MsgBox(QStringLiteral("修改成功！"), kProgramTitle, Desktop::Icon::None, Desktop::Buttons::Ok, this);
}

void SettingsPage::AeroButton9_Click()
{
    const QString target = ChooseNewFile(kBackupFilter, this);
    if (target.isEmpty())
        return; // cancelled: no message
    bool copied = false;
    // copied is set only inside the lambda; when RunReported returns false the handler ends
    // without its own hint.
    if (!RunReported(this, [&copied, &target] { copied = BackupUserDatabase(target); }))
        return;
    ShowHint(copied ? QStringLiteral("备份完成") : QStringLiteral("备份失败"), this);
}

void SettingsPage::AeroButton41_Click()
{
    const QString source = Desktop::instance().openFile(kBackupFilter, this);
    // A cancelled dialog and a failed copy both end without a message.
    if (source.isEmpty())
        return;
    // Only NotABackup gets a message box and only Pending gets the restart hint; every other
    // outcome ends silently.
    const RestoreOutcome outcome = RestoreUserDatabase(source);
    if (outcome == RestoreOutcome::NotABackup)
        MsgBox(kNotABackupText, kHintTitle, Desktop::Icon::Exclamation, Desktop::Buttons::Ok, this);
    if (outcome != RestoreOutcome::Pending)
        return;
    ShowHint(QStringLiteral("已经恢复备份数据，重新启动程序后生效！"), this);
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Text3) {
        // Returning true swallows the event, so the field never sees it; the KeyPress cast happens
        // only after its type is checked.
        if (event->type() == QEvent::KeyPress && !isReminderKey(*static_cast<QKeyEvent*>(event)))
            return true;
        // Text composed by an input method is typed too: only digits get through.
        if (event->type() == QEvent::InputMethod &&
            !isDigitsOnly(static_cast<QInputMethodEvent*>(event)->commitString()))
            return true;
    }
    // Events for other objects, and the events let through, take the default path.
    return QWidget::eventFilter(watched, event);
}
