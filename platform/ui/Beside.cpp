#include "ui/Beside.h"

namespace zv::ui {

void Beside::Start(std::function<void()> work)
{
    const std::lock_guard<std::mutex> hold(lock_);
    if (started_)
        return;
    started_ = true;
    worker_ = std::thread(std::move(work));
}

bool Beside::Started()
{
    const std::lock_guard<std::mutex> hold(lock_);
    return started_;
}

void Beside::Await()
{
    // Two callers at once: the second waits here until the first has joined.
    const std::lock_guard<std::mutex> hold(lock_);
    if (worker_.joinable())
        worker_.join();
}

Beside::~Beside()
{
    Await();
}

} // namespace zv::ui
