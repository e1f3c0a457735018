#pragma once
// Ends a window test's main window without its exit question: every other window goes first.
#include "common/modForms.h"
#include "shell/mdiMain.h"

#include <QCoreApplication>
#include <QEvent>

inline void CloseMainWindow(mdiMain *main)
{
    for (QWidget *w : Forms::Loaded())
        if (w != main)
            Forms::Unload(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete main;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
