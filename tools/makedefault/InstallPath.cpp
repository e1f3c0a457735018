#include "InstallPath.h"

#include "common/PortfolioFolders.h"
#include "registry/Registry.h"
#include "ui/Paths.h"

namespace makedefault {
namespace {

const char *const kSettings = "Software\\Zorvane Software\\Zorvane\\Settings";

// As the program's settings object reads a value: missing or empty gives the default.
QString Setting(const QString &name, const QString &fallback)
{
    const auto text = zv::reg::GetString(zv::reg::Hive::CurrentUser, kSettings, name);
    return text && !text->isEmpty() ? *text : fallback;
}

} // namespace

QString DefaultPortfolioPath()
{
    const QString stored = Setting("DefaultPortfolio", QString());
    if (!stored.isEmpty())
        return stored;
    const QString working = Setting("WorkingPath", zv::ui::DocumentsFolder());
    return PortfolioFolders::DefaultPortfolioIn(PortfolioFolders::WorkingFolderFor(working));
}

} // namespace makedefault
