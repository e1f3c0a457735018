/*
 * Forwards the program's settings calls to an add-on object, with reads, writes and deletes kept
 * under HKEY_CURRENT_USER. The constructor sets the company and program name before a settings
 * call can be made.
 */
#include "shell/AddonSettings.h"

AddonSettings::AddonSettings(const QString &company, const QString &appName)
    : reg_(zv::com::CreateObject<_clsReg>(zv::com::CLSID_clsReg))
{
    reg_->SetCompany(company);
    reg_->SetAppName(appName);
}

QString AddonSettings::GetSetting(const QString &Section, const QString &Key, const QString &Default)
{
    return reg_->GetSetting(Section, Key, Default, HKEY_CURRENT_USER);
}

bool AddonSettings::SaveSetting(const QString &Section, const QString &Key, const QString &Setting)
{
    return reg_->SaveSetting(Section, Key, Setting, HKEY_CURRENT_USER);
}

bool AddonSettings::DeleteSetting(const QString &Section, const QString &Key)
{
    return reg_->DeleteSetting(Section, Key, HKEY_CURRENT_USER);
}

QList<QPair<QString, QString>> AddonSettings::GetAllSettings(const QString &Section)
{
    QList<QPair<QString, QString>> out;
    const SettingsArray all = reg_->GetAllSettings(Section, HKEY_CURRENT_USER);
    // Column 0 of a row is the key and column 1 its value; the pairs keep the rows' order.
    for (const auto &row : all.Rows())
        out.append({row[0], row[1]});
    return out;
}
