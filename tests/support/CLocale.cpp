#include "CLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace zvtest {

namespace {

bool SystemHas(const QByteArray &name)
{
    locale_t l = newlocale(LC_ALL_MASK, name.constData(), locale_t(nullptr));
    if (!l)
        return false;
    freelocale(l);
    return true;
}

// The folder `name` was built in, building it when it is not there yet; empty when it cannot be built.
// Tests running side by side each build into a folder of their own and the first to finish puts its
// copy in place.
QString BuiltFolder(const QString &name)
{
    const QString folder = QStringLiteral(ZV_TEST_LOCALES);
    const auto built = [&] {
        return QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral("/LC_NUMERIC"));
    };
    if (built())
        return folder;
    const QString source = name.left(name.indexOf(QLatin1Char('.')));
    const QString building = folder + QStringLiteral("/.building-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(building);
    QProcess localedef;
    // Warnings about the locale's sources still leave a whole locale behind: the files tell.
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"), QStringLiteral("UTF-8"),
                     building + QLatin1Char('/') + name});
    localedef.waitForFinished(120000);
    QDir().rename(building + QLatin1Char('/') + name, folder + QLatin1Char('/') + name);
    QDir(building).removeRecursively();
    return built() ? folder : QString();
}

} // namespace

std::optional<QProcessEnvironment> LocaleEnvironment(const QString &name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LOCPATH"));
    if (!SystemHas(name.toLatin1())) {
        const QString folder = BuiltFolder(name);
        if (folder.isEmpty())
            return std::nullopt;
        env.insert(QStringLiteral("LOCPATH"), folder);
    }
    for (const char *variable : {"LC_ALL", "LANG"})
        env.insert(QString::fromLatin1(variable), name);
    return env;
}

CLocale::CLocale(const QString &name)
{
    const std::optional<QProcessEnvironment> env = LocaleEnvironment(name);
    if (!env)
        return;
    before_ = std::setlocale(LC_ALL, nullptr);
    if (const char *path = std::getenv("LOCPATH"))
        locpath_ = QByteArray(path);
    if (env->contains(QStringLiteral("LOCPATH")))
        setenv("LOCPATH", QFile::encodeName(env->value(QStringLiteral("LOCPATH"))).constData(), 1);
    available_ = std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
}

CLocale::~CLocale()
{
    if (before_.isEmpty())
        return;
    if (locpath_)
        setenv("LOCPATH", locpath_->constData(), 1);
    else
        unsetenv("LOCPATH");
    std::setlocale(LC_ALL, before_.constData());
}

} // namespace zvtest
