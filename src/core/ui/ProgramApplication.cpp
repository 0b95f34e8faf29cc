#include "ProgramApplication.h"

#include "ErrorBoxes.h"

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <exception>

namespace {

// The window of the widget that was handling the event, else the window in front.
QWidget* boxParent(QObject* receiver)
{
    for (QObject* object = receiver; object; object = object->parent()) {
        if (object->isWidgetType())
            return static_cast<QWidget*>(object)->window();
    }
    return QApplication::activeWindow();
}

} // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject* receiver, QEvent* event)
{
    // Only the window thread's objects have window handlers, and boxes belong to it too.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    // The handler may have deleted its object before it failed.
    const QPointer<QObject> target(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportFailure(error, boxParent(target.data()));
        // Dealt with: the event goes to no other handler that might act on a half-done step.
        return true;
    }
}
