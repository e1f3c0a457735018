/*
 * Gives callers a settings store at any time: AppRegistry once it is set, else one that holds
 * nothing. The choice is made at each call, so a store set later is picked up.
 */
#include "common/SettingsStore.h"

std::unique_ptr<SettingsStore> AppRegistry;

namespace {

class NoSettings : public SettingsStore {
public:
    QString GetSetting(const QString &, const QString &, const QString &Default) override { return Default; }
    bool SaveSetting(const QString &, const QString &, const QString &) override { return false; }
    bool DeleteSetting(const QString &, const QString &) override { return false; }
    QList<QPair<QString, QString>> GetAllSettings(const QString &) override { return {}; }
};

} // namespace

SettingsStore &Settings()
{
    static NoSettings none;
    return AppRegistry ? *AppRegistry : none;
}
