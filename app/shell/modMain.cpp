#include "shell/modMain.h"

#include <QApplication>
#include <QMainWindow>

namespace modMain {

int Main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvane"));
    QApplication::setOrganizationName(QStringLiteral("Zorvane Software"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zorvane"));
    window.resize(1024, 720);
    window.show();
    return app.exec();
}

} // namespace modMain
