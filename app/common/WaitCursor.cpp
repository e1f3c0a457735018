/*
 * Keeps a wait cursor on Qt's application-wide override stack while a guard lives, and does
 * nothing when the application object is not a QGuiApplication.
 */
#include "common/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace modWindows {

namespace {
bool HasWindowSystem()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}
} // namespace

WaitCursor::WaitCursor() : set_(HasWindowSystem())
{
    if (set_)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    // Asked again because the application object may have gone since the constructor ran.
    if (set_ && HasWindowSystem())
        QGuiApplication::restoreOverrideCursor();
}

void ClearWaitCursors()
{
    if (!HasWindowSystem())
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace modWindows
