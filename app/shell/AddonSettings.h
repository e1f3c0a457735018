#pragma once
// The program's settings object: the add-on library's settings class, created by class id, seen
// through the program's settings interface. It also carries the file-type association.
#include "addon/reg/RegInterface.h"
#include "common/SettingsStore.h"

class AddonSettings : public SettingsStore {
public:
    // Raises 429 when the settings class cannot be created.
    AddonSettings(const QString &company, const QString &appName);

    QString GetSetting(const QString &Section, const QString &Key, const QString &Default = QString()) override;
    bool SaveSetting(const QString &Section, const QString &Key, const QString &Setting) override;
    bool DeleteSetting(const QString &Section, const QString &Key = QString()) override;
    QList<QPair<QString, QString>> GetAllSettings(const QString &Section) override;

    _clsReg &Object() { return *reg_; }

private:
    zv::com::ComPtr<_clsReg> reg_;
};
