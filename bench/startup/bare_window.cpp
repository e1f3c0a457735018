// The floor for the program's start-up: a bare widget application that shows one main window and quits.
// Like the program under ZV_QUIT_AFTER_START, it prints when its window was up ("zv-window-up", the
// clock in microseconds), so that bench_startup.sh times both to the same point. Its first pass of the
// event loop comes before the window is drawn; with --drawn it is drawn first, as the program's windows
// are before its moment.
#include <QApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    if (QCoreApplication::arguments().contains(QStringLiteral("--drawn")))
        QCoreApplication::processEvents();
    QTimer::singleShot(0, &app, [] {
        std::printf("zv-window-up %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()) * 1000);
        std::fflush(stdout);
        QApplication::quit();
    });
    return app.exec();
}
