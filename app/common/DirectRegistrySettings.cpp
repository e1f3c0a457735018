/*
 * Keeps text settings in the current user's registry hive, one key per section. The application's
 * root path is fixed at construction; each call joins its section to it through KeyPath and holds
 * nothing between calls, so a read gives what the registry has at that moment.
 */
#include "common/DirectRegistrySettings.h"

#include "registry/Registry.h"

namespace {
constexpr zv::reg::Hive User = zv::reg::Hive::CurrentUser;

// "*" names the key's default value.
QString valueName(const QString &key)
{
    return key == QLatin1String("*") ? QString() : key;
}
} // namespace

DirectRegistrySettings::DirectRegistrySettings(const QString &company, const QString &application)
    : appKey_(QStringLiteral("Software\\") + company + QLatin1Char('\\') + application)
{}

QString DirectRegistrySettings::KeyPath(const QString &Section) const
{
    return Section.isEmpty() ? appKey_ : appKey_ + QLatin1Char('\\') + Section;
}

QString DirectRegistrySettings::GetSetting(const QString &Section, const QString &Key, const QString &Default)
{
    const std::optional<zv::reg::Value> v = zv::reg::GetValue(User, KeyPath(Section), valueName(Key));
    // A saved empty string still has its one terminator byte, so it passes this test and the chop
    // leaves "".
    if (!v || v->bytes().isEmpty())
        return Default;
    // Whatever is stored is read as text, less its terminator.
    return QString::fromUtf8(v->bytes().chopped(1));
}

bool DirectRegistrySettings::SaveSetting(const QString &Section, const QString &Key, const QString &Setting)
{
    return zv::reg::SetString(User, KeyPath(Section), valueName(Key), Setting);
}

bool DirectRegistrySettings::DeleteSetting(const QString &Section, const QString &Key)
{
    // An empty key means the whole section, so the default value is deleted by passing "*". For an
    // empty section KeyPath is the application's own key, which the section test keeps from being
    // deleted.
    if (Key.isEmpty())
        return !Section.isEmpty() && zv::reg::DeleteKey(User, KeyPath(Section));
    return zv::reg::DeleteValue(User, KeyPath(Section), valueName(Key));
}

QList<QPair<QString, QString>> DirectRegistrySettings::GetAllSettings(const QString &Section)
{
    QList<QPair<QString, QString>> out;
    for (const zv::reg::NamedValue &v : zv::reg::Values(User, KeyPath(Section)))
        if (v.value.type() == zv::reg::Type::String)
            out.append({v.name, v.value.text()});
    return out;
}
