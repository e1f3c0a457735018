#pragma once
// The program's surroundings for one test: the settings store, the program and data folders in a
// temporary folder, the program's title, and AppRegistry over that store.
#include "TempDir.h"
#include "common/DirectRegistrySettings.h"
#include "common/SettingsStore.h"
#include "registry/Registry.h"
#include "ui/Paths.h"
#include "ui/Ui.h"

#include <QDir>

namespace zvtest {

class AppEnvironment {
public:
    AppEnvironment()
    {
        QDir().mkpath(ProgramFolder());
        QDir().mkpath(DataFolder());
        zv::reg::SetRoot(dir_.file("registry"));
        zv::ui::SetFolderPath(zv::ui::Folder::Program, ProgramFolder());
        zv::ui::SetFolderPath(zv::ui::Folder::Data, DataFolder());
        zv::ui::SetProgramTitle(QStringLiteral("Zorvane"));
        AppRegistry = std::make_unique<DirectRegistrySettings>();
    }
    ~AppEnvironment()
    {
        AppRegistry.reset();
        zv::reg::SetRoot(QString());
        zv::ui::ResetFolderPaths();
    }
    AppEnvironment(const AppEnvironment &) = delete;
    AppEnvironment &operator=(const AppEnvironment &) = delete;

    QString ProgramFolder() const { return dir_.file("bin"); }
    QString DataFolder() const { return dir_.file("data"); }
    QString file(const QString &name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

} // namespace zvtest
