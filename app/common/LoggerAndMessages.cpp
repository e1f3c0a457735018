/*
 * Passes errors, messages and event handling on to the program's shared routines. An open
 * transaction changes two of them: ReportOrRaise throws instead of logging, and Yield holds user
 * input back.
 */
#include "common/LoggerAndMessages.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modMessage.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace common {

void Report(const QString &module, const QString &routine, const zv::Error &error)
{
    LogToAppLog(capplog::Module, module, routine, error, true);
}

void ReportOrRaise(const QString &module, const QString &routine, const zv::Error &error)
{
    if (Globals::InTransaction())
        throw error;
    Report(module, routine, error);
}

int Message(const QString &text, int buttons, int icon)
{
    return ShowMessage(text, buttons, icon);
}

void Yield()
{
    // Input held back here is not lost: Qt delivers it when events are next processed without the
    // flag.
    QCoreApplication::processEvents(Globals::InTransaction() ? QEventLoop::ExcludeUserInputEvents
                                                             : QEventLoop::AllEvents);
}

} // namespace common
