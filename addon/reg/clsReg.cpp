// The settings object: text settings under one application key, and the file-type association.
#include "reg/DesktopAssociation.h"
#include "reg/RegInterface.h"

#include "com/Server.h"
#include "registry/Registry.h"

#include <QFileInfo>

#include <optional>

namespace {

using zv::reg::Hive;

// These stand in when a caller sets a blank name, so that the key path has no empty company or
// application part.
const QString kDefaultCompany = QStringLiteral("Zorvane Software");
const QString kProductName = QStringLiteral("Zorvane Software Add On Functions");

// Blanks only, as the settings' names have always been trimmed.
QString trimBlanks(const QString &text)
{
    // QString::trimmed would also take tabs and line breaks; here just the space character goes. "
    // A B " gives from 2 and to 5, hence "A B"; text of blanks alone ends with from equal to to
    // and gives an empty string.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.mid(from, to - from);
}

std::optional<Hive> hiveOf(HKeys key)
{
    switch (key) {
    case HKEY_CURRENT_USER: return Hive::CurrentUser;
    case HKEY_LOCAL_MACHINE: return Hive::LocalMachine;
    }
    // The enum has a fixed integer type, so a caller can pass a number that is neither root key.
    // Callers turn the empty result into their own failure value.
    return std::nullopt;
}

// "*" names the key's default value.
QString valueName(const QString &key)
{
    // An empty key reaches the store as an empty name as well, so in GetSetting and SaveSetting it
    // means the same as "*".
    return key == u"*" ? QString() : key;
}

// The value's bytes read as text, less the last one (the terminator); the type is not looked at.
QString textOf(const QByteArray &bytes)
{
    // Four bytes, "abc" and its terminator, read as "abc".
    return QString::fromUtf8(bytes.left(bytes.size() - 1));
}

// The company and application names are the object's whole state. The key path is built from them
// on each call, so changing either one redirects all later reads, writes and deletions.
class clsReg final : public zv::com::Object<clsReg, _clsReg> {
public:
    void SetCompany(const QString &value) override
    {
        company_ = trimBlanks(value);
        if (company_.isEmpty())
            company_ = kDefaultCompany;
    }
    QString Company() const override { return company_; }
    void SetAppName(const QString &value) override
    {
        appName_ = trimBlanks(value);
        if (appName_.isEmpty())
            appName_ = kProductName;
    }
    QString AppName() const override { return appName_; }

    bool DeleteSetting(const QString &Section, const QString &KEY, HKeys Reg_Key) override
    {
        // An empty KEY means the whole section, so a section's default value can be deleted only
        // by asking for "*".
        if (KEY.isEmpty())
            return zv::reg::DeleteKey(Hive::CurrentUser, appKey() + u'\\' + Section, false);
        std::optional<Hive> hive = hiveOf(Reg_Key);
        const QString path = sectionKey(Section);
        if (!hive || !zv::reg::KeyExists(*hive, path))
            return false;
        return zv::reg::DeleteValue(*hive, path, valueName(KEY));
    }

    SettingsArray GetAllSettings(const QString &Section, HKeys Reg_Key) override
    {
        std::optional<Hive> hive = hiveOf(Reg_Key);
        if (!hive)
            return {};
        std::vector<std::array<QString, 2>> rows;
        // Values of other types are left out here, whereas GetSetting reads the bytes of any type
        // as text.
        for (const zv::reg::NamedValue &v : zv::reg::Values(*hive, sectionKey(Section)))
            if (v.value.type() == zv::reg::Type::String)
                rows.push_back({v.name, textOf(v.value.bytes())});
        return SettingsArray(std::move(rows));
    }

    QString GetSetting(const QString &Section, const QString &KEY, const QString &Default, HKeys Reg_Key) override
    {
        std::optional<Hive> hive = hiveOf(Reg_Key);
        if (!hive)
            return Default;
        std::optional<zv::reg::Value> v = zv::reg::GetValue(*hive, sectionKey(Section), valueName(KEY));
        // Tests the raw bytes, not the text: a value holding just its terminator has one byte and
        // comes back as empty text, not as Default.
        if (!v || v->bytes().isEmpty())
            return Default;
        return textOf(v->bytes());
    }

    bool SaveSetting(const QString &Section, const QString &KEY, const QString &Setting, HKeys Reg_Key) override
    {
        std::optional<Hive> hive = hiveOf(Reg_Key);
        return hive && zv::reg::SetValue(*hive, sectionKey(Section), valueName(KEY), zv::reg::Value::String(Setting));
    }

    void Associate(const QString &AppTitle, const QString &FileExtension, const QString &FileType,
                   const QString &IconFileName, const QString &Parameters, const QString &strEXEpathandName) override
    {
        if (AppTitle.isEmpty())
            return;
        // Each step goes on whatever the one before gave; the store is written once for all of them.
        zv::reg::Batch batch;
        // The lookup goes in two steps: the extension's default value names the title's key, and
        // that key holds the type name, the open command and the icon. For ".zvd" the chain is
        // .zvd, Zorvane, Zorvane\shell\open\command.
        zv::reg::SetString(Hive::ClassesRoot, AppTitle, QString(), FileType);
        zv::reg::SetString(Hive::ClassesRoot, FileExtension, QString(), AppTitle);
        // Quoted, so that paths with blanks reach the program as one argument.
        const QString program =
            strEXEpathandName.isEmpty() ? QString() : u'"' + strEXEpathandName + QStringLiteral("\" ");
        const QString params = trimBlanks(Parameters);
        // With /opt/zv/app and no Parameters the command is "/opt/zv/app" "%1". Parameters given
        // by the caller replace the "%1", so they must carry their own placeholder. They affect
        // this command alone; the desktop entry passes the file by itself.
        zv::reg::SetString(Hive::ClassesRoot, AppTitle + QStringLiteral("\\shell\\open\\command"), QString(),
                           program + (params.isEmpty() ? QStringLiteral("\"%1\"") : params));
        if (!IconFileName.isEmpty())
            zv::reg::SetString(Hive::ClassesRoot, AppTitle + QStringLiteral("\\DefaultIcon"), QString(), IconFileName);
        // Committed before the desktop step, which may wait for external tools.
        batch.Commit();
        // The program's icon ships beside it, in its Icons folder, named after the program.
        const QString programIcon = strEXEpathandName.isEmpty()
                                        ? QString()
                                        : QFileInfo(strEXEpathandName).absolutePath() + QStringLiteral("/Icons/") +
                                              QFileInfo(strEXEpathandName).fileName() + QStringLiteral(".svg");
        // The initialisers follow the order of the struct's fields. For /opt/zv/app the icon
        // looked for is /opt/zv/Icons/app.svg; when it cannot be opened, the entry is written
        // without it. The result is dropped, as this method reports nothing.
        zvaddon::WriteDesktopAssociation(
            {AppTitle, FileExtension, FileType, IconFileName, strEXEpathandName, programIcon});
    }

private:
    QString appKey() const { return QStringLiteral("Software\\") + company_ + u'\\' + appName_; }
    QString sectionKey(const QString &section) const
    {
        // An empty section means the application's own key, without a trailing backslash.
        return section.isEmpty() ? appKey() : appKey() + u'\\' + section;
    }

    QString company_ = kDefaultCompany;
    QString appName_ = kProductName;
};

} // namespace

ZV_COM_CLASS(clsReg, zv::com::CLSID_clsReg, zv::com::PROGID_clsReg)
