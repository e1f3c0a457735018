#pragma once
// The settings kept directly in the registry store under
// HKEY_CURRENT_USER\Software\<company>\<application>\<section>, with the settings class's rules:
// a missing or zero-length value reads as the default, "" saved reads back as "", only text values
// are listed by GetAllSettings.
#include "common/SettingsStore.h"

class DirectRegistrySettings : public SettingsStore {
public:
    explicit DirectRegistrySettings(const QString &company = QStringLiteral("Zorvane Software"),
                                    const QString &application = QStringLiteral("Zorvane"));

    QString GetSetting(const QString &Section, const QString &Key, const QString &Default = QString()) override;
    bool SaveSetting(const QString &Section, const QString &Key, const QString &Setting) override;
    bool DeleteSetting(const QString &Section, const QString &Key = QString()) override;
    QList<QPair<QString, QString>> GetAllSettings(const QString &Section) override;

    QString KeyPath(const QString &Section) const;

private:
    QString appKey_;
};
