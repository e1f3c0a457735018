// zvmakeportfolio <new file> [--lots N] [--lines N] [--accounts N] [--codes N] [--seed N]: a realistic
// portfolio of that size (100,000 lots and 200,000 ledger lines unless told), the one the benchmarks use.
#include "PortfolioGen.h"
#include "registry/Registry.h"
#include "runtime/Error.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = QCoreApplication::arguments();
    portfoliogen::Options options;
    QString path;
    bool ok = true;
    for (int i = 1; i < args.size() && ok; ++i) {
        const QString &a = args[i];
        int *target = a == "--lots"       ? &options.lots
                      : a == "--lines"    ? &options.ledgerLines
                      : a == "--accounts" ? &options.accounts
                      : a == "--codes"    ? &options.codes
                                          : nullptr;
        if (target && i + 1 < args.size()) {
            *target = args[++i].toInt(&ok);
            ok = ok && *target >= 0;
        } else if (a == "--seed" && i + 1 < args.size()) {
            options.seed = args[++i].toUInt(&ok);
        } else if (!a.startsWith("--") && path.isEmpty()) {
            path = a;
        } else {
            ok = false;
        }
    }
    if (!ok || path.isEmpty() || options.accounts < 1 || options.codes < 1) {
        err << "usage: zvmakeportfolio <new portfolio file> [--lots N] [--lines N] [--accounts N] [--codes N] [--seed "
               "N]\n";
        return 2;
    }
    // Making the file must not read or change the settings of whoever runs it.
    QTemporaryDir settings;
    zv::reg::SetRoot(settings.path());
    try {
        const portfoliogen::Summary s = portfoliogen::Make(path, options);
        out << "Made " << path << ": " << s.lots << " lots, " << s.ledgerLines << " ledger lines in "
            << s.accounts.size() << " accounts\n";
    } catch (const zv::Error &e) {
        err << "zvmakeportfolio: " << e.Description() << " (" << e.Number() << ")\n";
        return 1;
    }
    return 0;
}
