#include "ProgramApplication.h"

#include <QApplication>
#include <QtGlobal>
#include <gmock/gmock.h>

// Every test program runs with the programs' application object, offscreen unless a display was
// asked for.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
