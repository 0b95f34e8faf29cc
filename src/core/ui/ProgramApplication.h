#pragma once

#include <QApplication>

// The application object of both programs. Every event reaches its window's handler through
// notify(), so a failure that leaves a handler is caught there, whichever handler it was: it is
// shown in the "程序出错" box like the failures that RunReported catches, and the window stays.
// Left to the event loop, it would end the process and take the user's unsaved lists and text
// with it.
class ProgramApplication final : public QApplication
{
    Q_OBJECT
public:
    ProgramApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
