#pragma once
// What the cash benchmarks share: their windows on the offscreen platform unless another is chosen, the
// registry in a scratch folder, and the day-first date picture.
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "registry/Registry.h"

#include <QApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <memory>

inline int RunCashBenchmarks(int argc, char **argv, const QString &registryRoot)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::reg::SetRoot(registryRoot);
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    DateFormat = QStringLiteral("dd/MM/yyyy");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppRegistry.reset();
    return 0;
}
