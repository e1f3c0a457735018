#pragma once
// The program's application object. An error that a window's handler lets out reaches the event
// loop here: it is logged and shown as any handler's error would be, and the program goes on.
#include <QApplication>

class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
