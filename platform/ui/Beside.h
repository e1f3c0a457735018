#pragma once
// Work that runs on a thread of its own beside the program's start, once, and is waited for before what
// it uses goes (the toolkit, the library it runs in).
#include <functional>
#include <mutex>
#include <thread>

namespace zv::ui {

class Beside {
public:
    // Once; later calls are passed over.
    void Start(std::function<void()> work);
    bool Started();
    // Returns once the work has ended; at once when none was started.
    void Await();
    ~Beside();

private:
    std::mutex lock_;
    std::thread worker_;
    bool started_ = false;
};

} // namespace zv::ui
