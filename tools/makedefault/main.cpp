// zvmakedefault --create <path>: makes a portfolio of the current version with the reference rows
//                                and the settings row (the build runs it for bin/Zvdata.zvd).
// zvmakedefault --install <source>: copies <source> to where the program looks for its portfolio,
//                                unless a file is already there, and prints that path.
#include "InstallPath.h"
#include "db/Files.h"
#include "refdata/DefaultData.h"
#include "registry/Registry.h"
#include "runtime/Error.h"
#include "ui/ConsoleBackend.h"
#include "ui/Ui.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

int Usage(QTextStream &err)
{
    err << "usage: zvmakedefault --create <new portfolio file>\n"
           "       zvmakedefault --install <default portfolio file>\n";
    return 2;
}

int Create(const QString &path, QTextStream &out)
{
    // Making the shipped file must not read or change the settings of whoever runs the build.
    QTemporaryDir settings;
    if (!settings.isValid())
        zv::Raise(zv::err::FileAccess, "No temporary folder for the settings: " + settings.errorString());
    zv::reg::SetRoot(settings.path());
    refdata::MakeDefaultPortfolio(path);
    out << "Made " << path << " (version " << refdata::CurrentVersion << ")\n";
    return 0;
}

int Install(const QString &source, QTextStream &out)
{
    const QString target = makedefault::DefaultPortfolioPath();
    switch (zv::db::InstallPortfolio(source, target)) {
    case zv::db::InstallResult::Installed: out << "Default portfolio installed: " << target << "\n"; break;
    case zv::db::InstallResult::AlreadyThere:
        out << "Portfolio already present, left unchanged: " << target << "\n";
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zvmakedefault");
    zv::ui::ConsoleBackend console;
    zv::ui::ScopedBackend backend(&console);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 || args[2].isEmpty())
        return Usage(err);
    try {
        if (args[1] == "--create")
            return Create(args[2], out);
        if (args[1] == "--install")
            return Install(args[2], out);
    } catch (const zv::Error &e) {
        err << "zvmakedefault: " << e.Description() << " (" << e.Number() << ")\n";
        return 1;
    }
    return Usage(err);
}
