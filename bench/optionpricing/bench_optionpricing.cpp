// The binomial tree at its step limit. The control's values-only evaluation (call and put, American
// exercise) runs beside a bare textbook tree that prices the same two options, so the ratio shows what
// the extra two start steps and the checks cost. Targets: the values within 1.3 times the bare tree; all
// ten outputs (the tree and those re-priced for vega and rho) and an implied volatility each within a
// second.
#include "controls/optionpricing/OptionPricing.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using zv::controls::OptionPricing;

namespace {

constexpr int kSteps = OptionPricing::MaxSteps;
constexpr double S = 100, K = 105, r = 0.05, T = 0.75, v = 0.25;

// Cox-Ross-Rubinstein, American call and put, one row of nodes each.
double BareTree()
{
    const double dt = T / kSteps, u = std::exp(v * std::sqrt(dt)), d = 1 / u;
    const double p = (std::exp(r * dt) - d) / (u - d), disc = std::exp(-r * dt);
    std::vector<double> c(kSteps + 1), q(kSteps + 1);
    for (int j = 0; j <= kSteps; ++j) {
        const double s = S * std::pow(u, 2 * j - kSteps);
        c[j] = std::max(s - K, 0.0);
        q[j] = std::max(K - s, 0.0);
    }
    const double u2 = u * u;
    for (int i = kSteps - 1; i >= 0; --i) {
        double s = S * std::pow(d, i);
        for (int j = 0; j <= i; ++j, s *= u2) {
            c[j] = std::max(disc * (p * c[j + 1] + (1 - p) * c[j]), s - K);
            q[j] = std::max(disc * (p * q[j + 1] + (1 - p) * q[j]), K - s);
        }
    }
    return c[0] + q[0];
}

double Values(const OptionPricing &op, int greeks)
{
    double o[10] = {};
    op.Binomial(S, K, r, T, v, 0, greeks, 0.0, kSteps, OptionPricing::American, o[0], o[1], o[2], o[3], o[4], o[5],
                o[6], 1, o[7], 1, o[8], o[9]);
    return o[0] + o[1];
}

void BM_BareTree(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BareTree());
}

void BM_TreeValues(benchmark::State &state)
{
    OptionPricing op;
    for (auto _ : state)
        benchmark::DoNotOptimize(Values(op, 0));
}

void BM_TreeAllOutputs(benchmark::State &state)
{
    OptionPricing op;
    for (auto _ : state)
        benchmark::DoNotOptimize(Values(op, 1));
}

void BM_TreeImpliedVolatility(benchmark::State &state)
{
    OptionPricing op;
    double o[10] = {};
    op.Binomial(S, K, r, T, v, 0, 0, 0.0, kSteps, OptionPricing::American, o[0], o[1], o[2], o[3], o[4], o[5], o[6], 1,
                o[7], 1, o[8], o[9]);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            op.BinomialPutImpliedVolatility(S, K, r, T, 0, 1, 0.0, kSteps, OptionPricing::American, o[1]));
}

BENCHMARK(BM_BareTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeValues)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeAllOutputs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TreeImpliedVolatility)->Unit(benchmark::kMillisecond)->Iterations(2);

double Millis(const std::function<void()> &f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OptionPricing op;
    const double bare = Millis([] { benchmark::DoNotOptimize(BareTree()); });
    const double values = Millis([&] { benchmark::DoNotOptimize(Values(op, 0)); });
    const double all = Millis([&] { benchmark::DoNotOptimize(Values(op, 1)); });
    std::printf("tree values / bare tree at %d steps: %.2f (target <= 1.3)\n", kSteps, values / bare);
    std::printf("all ten outputs: %.0f ms (target < 1000)\n", all);
    return 0;
}
