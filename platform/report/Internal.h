#pragma once
// Shared by the engine's sources only.
#include "report/Report.h"
#include "report/Template.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QPainter;
class QProgressDialog;

namespace zv::report {

inline const Variant &Report::Key(int row, int level) const
{
    return keys_[std::size_t(row) * t_->groups.size() + std::size_t(level)];
}

} // namespace zv::report

namespace zv::report::detail {

// A long piece of work on a report (a layout, a printing, an export), told its steps as it goes: it
// tells the report's progress hook, or, once it has run for a moment on the program's thread, shows a
// progress window with Cancel and lets the windows paint. A cancel raises err::Cancelled from Step.
// One begun while another runs on the report leaves the steps to that one.
class Work {
public:
    Work(Report &report, const QString &what);
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

    // What is being done now, of how many steps.
    void Phase(const QString &label, int total);
    void Step(int done);
    // Lets the events through now, however short the while since they last ran: before a piece of work done in
    // one go, so the wait for them is that piece alone.
    void Pass();
    // Runs `work` on a thread of its own, the events let through meanwhile as the steps let them through; a
    // cancel, or what the work raised, is raised once it has ended.
    void Aside(const std::function<void()> &work);
    static void StepOf(Report &report, int done)
    {
        if (report.work_)
            report.work_->Step(done);
    }
    static void PhaseOf(Report &report, const QString &label, int total)
    {
        if (report.work_)
            report.work_->Phase(label, total);
    }
    // How long a piece of work runs before its window shows, in ms; the previous one is returned.
    static qint64 SetQuietMs(qint64 ms);

private:
    Report &r_;
    const bool owner_; // false: nested in another, which keeps the steps
    QString what_, label_;
    int total_ = 0;
    QElapsedTimer clock_;
    qint64 lastEvents_ = 0;
    int done_ = 0;

    // Step's events: at most every kEventsMs unless `now`.
    void Events(bool now);
    QPointer<QProgressDialog> window_;
};

// Orders values as the report sorts them: Null first, then numbers, dates, texts (without regard to case).
int Compare(const Variant &a, const Variant &b);
// A value as arithmetic takes it: Null, Empty and text that is no number are 0.
double Number(const Variant &v);

// Evaluates `e`, asking `ref` for the value of each reference; a division by zero gives 0.
template <class Ref>
double Evaluate(const Expr &e, const Ref &ref)
{
    switch (e.op) {
    case Expr::Op::Number: return e.number;
    case Expr::Op::Ref: return ref(e);
    case Expr::Op::Neg: return -Evaluate(*e.a, ref);
    case Expr::Op::Add: return Evaluate(*e.a, ref) + Evaluate(*e.b, ref);
    case Expr::Op::Sub: return Evaluate(*e.a, ref) - Evaluate(*e.b, ref);
    case Expr::Op::Mul: return Evaluate(*e.a, ref) * Evaluate(*e.b, ref);
    case Expr::Op::Div: {
        const double d = Evaluate(*e.b, ref);
        return d == 0 ? 0 : Evaluate(*e.a, ref) / d;
    }
    case Expr::Op::Lt: return Evaluate(*e.a, ref) < Evaluate(*e.b, ref) ? 1 : 0;
    case Expr::Op::Le: return Evaluate(*e.a, ref) <= Evaluate(*e.b, ref) ? 1 : 0;
    case Expr::Op::Gt: return Evaluate(*e.a, ref) > Evaluate(*e.b, ref) ? 1 : 0;
    case Expr::Op::Ge: return Evaluate(*e.a, ref) >= Evaluate(*e.b, ref) ? 1 : 0;
    case Expr::Op::Eq: return Evaluate(*e.a, ref) == Evaluate(*e.b, ref) ? 1 : 0;
    case Expr::Op::Ne: return Evaluate(*e.a, ref) != Evaluate(*e.b, ref) ? 1 : 0;
    }
    return 0;
}

// The value a row is grouped on: the first day of its day, week (from Sunday; isoweek from Monday),
// month, quarter or year.
Variant GroupKey(const Variant &value, DatePart by);
// Makes a figure show whole in its box: its font steps down, to seven tenths of its size at most, and
// what is still too wide widens the box away from the side it is aligned to. Never cut to an ellipsis.
void FitFigure(PlacedText &t);
// Draws a page with its top-left corner at the painter's origin.
void DrawPage(QPainter &painter, const Page &page, double pxPerMm);

} // namespace zv::report::detail
