#pragma once
// The program's per-user settings, section by section ("Messages", "Layout", "Settings", "Config",
// "Window Startup\frmTrade" ...), as the program-wide AppRegistry gives them. In the running program
// the store is the add-on library's settings class; the direct store over the registry serves tools
// and tests with the same rules.
#include "common/Globals.h"
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The text of value `Key` of `Section`; `Default` when the section or value is missing or empty.
    virtual QString GetSetting(const QString &Section, const QString &Key, const QString &Default = QString()) = 0;
    // Creates the section when missing; false when the value cannot be written.
    virtual bool SaveSetting(const QString &Section, const QString &Key, const QString &Setting) = 0;
    // One value, or the whole section when `Key` is empty; false when nothing was deleted.
    virtual bool DeleteSetting(const QString &Section, const QString &Key = QString()) = 0;
    // Every text value of the section (name, text) in the store's order; empty when there is none.
    virtual QList<QPair<QString, QString>> GetAllSettings(const QString &Section) = 0;
};

// The program-wide settings object is AppRegistry (Globals.h).

// AppRegistry, or a store that holds nothing (every read gives its default, every write fails) while
// there is none, so that no routine has to test for it.
SettingsStore &Settings();
