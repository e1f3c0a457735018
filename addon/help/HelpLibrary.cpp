#include "help/HelpVersions.h"
#include "help/HelpView.h"

#include "com/Server.h"

#include <QFileInfo>
#include <QLibrary>

namespace zvaddon {

namespace {

struct Entries {
    decltype(&zvNewHelpWindow) window = nullptr;
    decltype(&zvHelpEngineLibrary) engine = nullptr;
};

// Loaded once from beside this library; it stays loaded, so open windows keep their code.
const Entries &Loaded()
{
    static const Entries entries = [] {
        const QString folder =
            QFileInfo(zv::com::server::LibraryPath(reinterpret_cast<const void *>(&NewHelpWindow))).absolutePath();
        QLibrary library(folder + QStringLiteral("/libzvhelpwin.so"));
        Entries e;
        e.window = reinterpret_cast<decltype(&zvNewHelpWindow)>(library.resolve("zvNewHelpWindow"));
        e.engine = reinterpret_cast<decltype(&zvHelpEngineLibrary)>(library.resolve("zvHelpEngineLibrary"));
        if (!e.window || !e.engine) {
            qWarning("help: %s", qPrintable(library.errorString()));
            e = {};
        }
        return e;
    }();
    return entries;
}

} // namespace

HelpView *NewHelpWindow(const QString &collection)
{
    return Loaded().window ? Loaded().window(collection) : nullptr;
}

QString HelpEngineLibrary()
{
    return Loaded().engine ? Loaded().engine() : QString();
}

} // namespace zvaddon
