// The progress of a long layout, printing or export: the report's hook, or a window of its own with
// Cancel that keeps the program's windows painting.
#include "report/Internal.h"

#include "runtime/Error.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace zv::report::detail {

namespace {

// The window comes only after a while, so a short report shows nothing; and early enough to be on the screen
// 0.4 s after the work began (the toolkit takes some tens of ms to show it). Events run at most this often.
qint64 quietMs = 350;
constexpr qint64 kEventsMs = 50;

bool OnProgramThread()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

qint64 Work::SetQuietMs(qint64 ms)
{
    return std::exchange(quietMs, ms);
}

Work::Work(Report &report, const QString &what) : r_(report), owner_(!report.work_), what_(what)
{
    if (!owner_)
        return;
    r_.work_ = this;
    clock_.start();
}

Work::~Work()
{
    if (!owner_)
        return;
    r_.work_ = nullptr;
    delete window_.data();
}

void Work::Phase(const QString &label, int total)
{
    label_ = label;
    total_ = total;
    Step(0);
}

void Work::Step(int done)
{
    done_ = done;
    Events(false);
}

void Work::Pass()
{
    Events(true);
}

void Work::Events(bool now)
{
    auto cancelled = [&] {
        zv::Raise(err::Cancelled, QStringLiteral("%1 \"%2\" was cancelled.").arg(what_, r_.Title()));
    };
    if (r_.progress_) {
        if (!r_.progress_(label_, done_, total_))
            cancelled();
        return;
    }
    const qint64 at = clock_.elapsed();
    if ((!now && at - lastEvents_ < kEventsMs) || at < quietMs || !OnProgramThread())
        return;
    lastEvents_ = at;
    if (!window_) {
        window_ = new QProgressDialog(QApplication::activeWindow());
        window_->setWindowTitle(QStringLiteral("%1 \"%2\"").arg(what_, r_.Title()));
        window_->setObjectName(QStringLiteral("dlgReportProgress"));
        window_->setWindowModality(Qt::ApplicationModal);
        window_->setMinimumDuration(0);
        window_->setAutoClose(false);
        window_->setAutoReset(false);
        window_->setMinimumWidth(360);
    }
    window_->setLabelText(label_);
    // A phase of steps it cannot count shows that it is busy.
    window_->setMaximum(std::max(total_, 0));
    window_->setValue(total_ > 0 ? std::clamp(done_, 0, total_) : 0);
    window_->show();
    QCoreApplication::processEvents();
    if (window_ && window_->wasCanceled())
        cancelled();
}

void Work::Aside(const std::function<void()> &work)
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failed;
    std::thread beside([&] {
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(lock);
        done = true;
        ended.notify_one();
    });
    // A cancel is raised once the work has ended: it may hold what the caller lets go on the way out.
    std::exception_ptr cancelled;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            if (ended.wait_for(hold, std::chrono::milliseconds(10), [&] { return done; }))
                break;
        }
        if (cancelled)
            continue;
        try {
            Events(false);
        } catch (...) {
            cancelled = std::current_exception();
        }
    }
    beside.join();
    if (failed)
        std::rethrow_exception(failed);
    if (cancelled)
        std::rethrow_exception(cancelled);
}

} // namespace zv::report::detail

namespace zv::report {

Task::Task(Report &report, const QString &what) : report_(report), work_(std::make_unique<detail::Work>(report, what))
{}

Task::~Task() = default;

void Task::Phase(const QString &label, int total)
{
    detail::Work::PhaseOf(report_, label, total);
}

void Task::Step(int done)
{
    detail::Work::StepOf(report_, done);
}

} // namespace zv::report
