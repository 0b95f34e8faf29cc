/*
 * Turns failures into the "程序出错" box: each overload reduces its error to a number and a
 * description, ErrorBoxText formats them, and MsgBox shows the result. ReportFailure picks the
 * overload by the error's dynamic type, and RunReported sends any std::exception from a step
 * there. OpenDatabase shows its own titled box and then ends the program.
 */
#include "ErrorBoxes.h"

#include "DataStore.h"
#include "Desktop.h"
#include "PublicFunction.h"
#include "db/DbError.h"

QString ErrorBoxText(int number, const QString& description)
{
    return QStringLiteral("错误号：") + QString::number(number) + QStringLiteral("\r\n") +
           QStringLiteral("错误描述：") + description;
}

void ShowProgramError(int number, const QString& description, QWidget* parent)
{
    MsgBox(ErrorBoxText(number, description), QStringLiteral("程序出错"), Desktop::Icon::Information,
           Desktop::Buttons::Ok, parent);
}

void ShowProgramError(const db::DbError& error, QWidget* parent)
{
    ShowProgramError(error.number(), error.description(), parent);
}

void ShowProgramError(const HelperError& error, QWidget* parent)
{
    ShowProgramError(error.number(), error.description(), parent);
}

void OpenDatabase(const QString& fileName)
{
    try {
        OpenDatabaseOrThrow(fileName);
    } catch (const db::DbError& error) {
        MsgBox(ErrorBoxText(error.number(), error.description()), QStringLiteral("打开本地数据库出错"),
               Desktop::Icon::Information);
        // With the production desktop this is std::_Exit, so nothing after the box runs without a
        // database.
        Desktop::instance().exitNow(1);
    }
}

void ReportFailure(const std::exception& error, QWidget* parent)
{
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&error))
        ShowProgramError(*dbError, parent);
    else if (const auto* helperError = dynamic_cast<const HelperError*>(&error))
        ShowProgramError(*helperError, parent);
    else
        ShowProgramError(db::ErrGeneric, QString::fromLocal8Bit(error.what()), parent);
}

bool RunReported(QWidget* parent, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        ReportFailure(error, parent);
    }
    // Reached only after a std::exception; anything else thrown passes through RunReported
    // uncaught.
    return false;
}

QString FailureDescription(const std::exception& error)
{
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&error))
        return dbError->description();
    // ReportFailure's generic branch reads what() as local 8-bit, but this reads it as UTF-8. A
    // HelperError has no branch here, so its what() is shown.
    return QString::fromUtf8(error.what());
}
