/*
 * Ends the program through a replaceable handler and remembers the request and its code. Exit()
 * records both first, then calls the installed handler or, with none, DefaultExit(). ExitRecorder
 * puts its own handler in for its lifetime and clears the record at both ends.
 */
#include "ui/Exit.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zv::ui {

namespace {

std::mutex g_mutex;
ExitHandler g_handler;
std::atomic<bool> g_requested{false};
std::atomic<int> g_code{0};

void DefaultExit(int code)
{
    if (QCoreApplication::instance()) {
        QCoreApplication::exit(code);
        return;
    }
    std::fflush(nullptr);
    std::exit(code);
}

} // namespace

void Exit(int code)
{
    // Stored before the flag, so a thread that sees the flag set finds the code too.
    g_code = code;
    g_requested = true;
    ExitHandler handler;
    {
        // Copied so the call runs unlocked: a handler may itself call SetExitHandler().
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler(code);
    else
        DefaultExit(code);
}

bool ExitRequested()
{
    return g_requested;
}

int ExitCode()
{
    return g_code;
}

void ClearExitRequest()
{
    g_requested = false;
    g_code = 0;
}

ExitHandler SetExitHandler(ExitHandler handler)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

ExitRecorder::ExitRecorder() : previous_(SetExitHandler([this](int code) { codes_.append(code); }))
{
    ClearExitRequest();
}

ExitRecorder::~ExitRecorder()
{
    SetExitHandler(previous_);
    ClearExitRequest();
}

} // namespace zv::ui
