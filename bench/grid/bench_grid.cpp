// The trade grid at its size in the field: 20,000 rows of 42 columns. The grid's fill runs beside two
// baselines holding the same texts: the floor, one flat vector the texts are copied into, and a bare
// QStandardItemModel (an object per cell, so a weak baseline). Subtotal and sort, and the grid file
// both ways. Timings never include destroying what was filled, on any side.
// Targets: the fill within twice the bare model's time; subtotal plus sort under the fill's own time; fitting
// the columns to their headers, grand totals and widest figures (every row read for those) a quarter of the
// fill's time at most.
#include "controls/grid/Grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace zv::controls;

namespace {

constexpr int kRows = 20000, kCols = 42;

const std::vector<QString> &Texts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        t.reserve(std::size_t(kRows) * kCols);
        const char *codes[] = {"BHP", "CBA", "WES", "NAB", "RIO", "TLS", "WOW", "ANZ"};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                switch (c % 7) {
                case 0: t.push_back(QString::number(r + 1)); break;
                case 1: t.push_back(QString::fromLatin1(codes[(r / 5) % 8])); break;
                case 2:
                    t.push_back(QStringLiteral("%1/%2/2024")
                                    .arg(1 + r % 28, 2, 10, QChar('0'))
                                    .arg(1 + r % 12, 2, 10, QChar('0')));
                    break;
                case 3:
                    t.push_back(QStringLiteral("%1$%2.%3")
                                    .arg(r % 3 ? "" : "-")
                                    .arg((r * 37 + c) % 9000)
                                    .arg(r % 100, 2, 10, QChar('0')));
                    break;
                case 4: t.push_back(QString::number((r * 13 + c) % 5000)); break;
                case 5: t.push_back(QStringLiteral("Open")); break;
                default: t.push_back(QStringLiteral("%1.%2%").arg(r % 50).arg(c % 10)); break;
                }
            }
        return t;
    }();
    return texts;
}

size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// The floor: the cells' texts in one block, row by row.
std::unique_ptr<std::vector<QString>> FlatFill()
{
    const auto &t = Texts();
    auto v = std::make_unique<std::vector<QString>>();
    v->reserve(t.size() + kCols);
    v->resize(kCols); // the header row
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            v->push_back(t[std::size_t(r) * kCols + std::size_t(c)]);
    return v;
}

std::unique_ptr<QStandardItemModel> BareFill()
{
    const auto &t = Texts();
    auto m = std::make_unique<QStandardItemModel>(kRows + 1, kCols);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            m->setItem(r + 1, c, new QStandardItem(t[std::size_t(r) * kCols + std::size_t(c)]));
    return m;
}

// As the result builder fills it: drawing off, texts by cell, money columns formatted, a highlighted
// row now and then, drawing on.
std::unique_ptr<Grid> GridFill()
{
    const auto &t = Texts();
    auto g = std::make_unique<Grid>();
    g->resize(1200, 800);
    g->SetRedraw(redrawNone);
    g->SetCols(0);
    g->SetCols(kCols);
    g->SetFixedCols(1);
    g->SetRows(1);
    for (int c = 0; c < kCols; ++c) {
        g->SetTextMatrix(0, c, QStringLiteral("Column %1").arg(c));
        g->SetColKey(c, QString::number(c));
        if (c % 7 == 2)
            g->SetColDataType(c, dtDate);
        if (c % 7 == 3)
            g->SetColFormat(c, QStringLiteral("Currency"));
    }
    g->SetRows(kRows + 1);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c)
            g->SetTextMatrix(r + 1, c, t[std::size_t(r) * kCols + std::size_t(c)]);
        if (r % 10 == 0)
            g->SetCell(cpBackColor, r + 1, 1, r + 1, kCols - 1, RGBColor(255, 0, 0));
        g->SetCell(cpFontBold, r + 1, 1, true);
    }
    g->SetRedraw(redrawBuffered);
    return g;
}

// Totals per run of equal codes with a grand total, then the user's sort on an amount column, which
// orders the groups and the rows inside each group.
void SubtotalAndSort(Grid &g)
{
    g.SetRedraw(redrawNone);
    g.SetOutlineCol(1);
    g.SetOutlineBar(outlineBarComplete);
    g.Subtotal(stSum, 1, 3, "currency", 14811132, 0, 0, QString(), 1);
    g.Subtotal(stSum, -1, 3, "currency", 14811132, 0, 0, "Month Totals");
    g.Select(0, 3, 0, 3);
    g.SetSort(sortGenericAscending);
    g.SetRedraw(redrawBuffered);
}

// One fill per iteration; what it made is destroyed with the timer stopped.
template <typename Fill>
void FillBenchmark(benchmark::State &state, Fill fill)
{
    Texts();
    size_t heap = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto made = fill();
        heap = HeapInUse() - before;
        benchmark::DoNotOptimize(made.get());
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = double(heap) / (1 << 20);
}

void BM_FlatFill(benchmark::State &state)
{
    FillBenchmark(state, FlatFill);
}
void BM_BareModelFill(benchmark::State &state)
{
    FillBenchmark(state, BareFill);
}
void BM_GridFill(benchmark::State &state)
{
    FillBenchmark(state, GridFill);
}

void BM_GridSubtotalAndSort(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto g = GridFill();
        state.ResumeTiming();
        SubtotalAndSort(*g);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}

void BM_GridSaveGrid(benchmark::State &state)
{
    QTemporaryDir dir;
    auto g = GridFill();
    for (auto _ : state)
        g->SaveGrid(dir.filePath("Trade.zsf"), fileAll);
}

void BM_GridLoadGrid(benchmark::State &state)
{
    QTemporaryDir dir;
    GridFill()->SaveGrid(dir.filePath("Trade.zsf"), fileAll);
    Grid g;
    for (auto _ : state)
        g.LoadGrid(dir.filePath("Trade.zsf"), fileAll);
}

BENCHMARK(BM_FlatFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareModelFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridSubtotalAndSort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridSaveGrid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridLoadGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

double Millis(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // One more round of each, side by side, for the ratios the targets speak of; what each fill made is
    // destroyed after its timing and before the next fill starts.
    std::unique_ptr<std::vector<QString>> flat;
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<Grid> g;
    const double floor = Millis([&] { flat = FlatFill(); });
    flat.reset();
    const double bare = Millis([&] { model = BareFill(); });
    model.reset();
    const double fill = Millis([&] { g = GridFill(); });
    const double totals = Millis([&] { SubtotalAndSort(*g); });
    const double figures = Millis([&] { g->WidenColumnsToText(0); });
    g.reset();
    std::printf("flat vector fill (floor):     %8.1f ms\n", floor);
    std::printf("bare model fill:              %8.1f ms\n", bare);
    std::printf("grid fill:                    %8.1f ms\n", fill);
    std::printf("subtotal+sort:                %8.1f ms\n", totals);
    std::printf("grid fill / flat floor:       %8.2f\n", fill / floor);
    std::printf("grid fill / bare model fill:  %8.2f (target <= 2)\n", fill / bare);
    std::printf("subtotal+sort / grid fill:    %8.2f (target < 1)\n", totals / fill);
    std::printf("widen to figures:             %8.1f ms\n", figures);
    std::printf("widen to figures / grid fill: %8.2f (target < 0.25)\n", figures / fill);
    return 0;
}
