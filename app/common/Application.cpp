/*
 * Catches exceptions at the point where Qt delivers events, so one failing handler does not end
 * the program. The override of notify passes the error to HandlerFault, which names the window and
 * control for the log.
 */
#include "common/Application.h"

#include "common/capplog.h"

#include "runtime/Error.h"

#include <QWidget>
#include <exception>

namespace {

constexpr long kInternalError = 51; // "Internal error"

QString NameOf(const QObject *object)
{
    if (!object)
        return QStringLiteral("Application");
    // An unnamed object goes by its class, for example QLabel.
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName();
}

// Told as the handler of the receiver's window would tell it.
void HandlerFault(QObject *receiver, const zv::Error &error)
{
    const auto *widget = qobject_cast<QWidget *>(receiver);
    LogToAppLog(capplog::Form, NameOf(widget ? widget->window() : receiver), NameOf(receiver), error);
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const zv::Error &e) {
        HandlerFault(receiver, e);
    } catch (const std::exception &e) {
        HandlerFault(receiver, zv::Error(kInternalError, QString::fromLocal8Bit(e.what())));
    }
    // Reached after an exception: the event counts as not handled.
    return false;
}
