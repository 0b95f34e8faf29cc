/*
 * Starts the updater program: it sets up the application and its look, loads the update window,
 * and runs the event loop.
 */
#include "Form1.h"
#include "ProgramApplication.h"
#include "ProgramLook.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ProgramApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("update"));
    SetUpProgramLook(app);

    updater::Form1 window;
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
