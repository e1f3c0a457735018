/*
 * Fetches the two entry points of libzvhelpwin.so at the first call and passes later calls through
 * the stored pointers. The outcome is kept for the whole process, failure included: after a failed
 * load there is no second try, and callers get a null window or an empty library name.
 */
#include "help/HelpVersions.h"
#include "help/HelpView.h"

#include "runtime/Beside.h"

#include <QString>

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
        const auto *here = reinterpret_cast<const void *>(&NewHelpWindow);
        const QString file = QStringLiteral("libzvhelpwin.so");
        QString why;
        Entries e;
        e.window = reinterpret_cast<decltype(&zvNewHelpWindow)>(zv::EntryBeside(here, file, "zvNewHelpWindow", &why));
        e.engine =
            reinterpret_cast<decltype(&zvHelpEngineLibrary)>(zv::EntryBeside(here, file, "zvHelpEngineLibrary", &why));
        // Both entries or neither: if one is missing the pair is cleared, so no half-loaded
        // library is used.
        if (!e.window || !e.engine) {
            qWarning("help: %s", qPrintable(why));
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
