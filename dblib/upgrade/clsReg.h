#pragma once
// The library's own registry routines: listing the subkeys and values of a key and deleting keys, over
// the settings store. The version-37 upgrade deletes the program's saved window placements with it.
#include "runtime/Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace upgrade {

enum hkey : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_PERFORMANCE_DATA = 0x80000004u,
    HKEY_CURRENT_CONFIG = 0x80000005u,
    HKEY_DYN_DATA = 0x80000006u,
};

enum DataType { REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };

class clsReg {
public:
    // Used by KeyExists and DeleteKey only.
    upgrade::hkey hkey = upgrade::hkey(0);
    QString KeyRoot;
    QString Subkey;

    // True when KeyRoot\Subkey opens under hkey.
    bool KeyExists() const;
    // Deletes KeyRoot\KeyName under hkey; a key the store refuses (one with subkeys) stays. Always 0.
    long DeleteKey(const QString &KeyName) const;

    // The subkey names of KeyName (the root itself when empty), in the store's order; empty when the
    // key does not open.
    QStringList EnumRegistryKeys(upgrade::hkey root, const QString &KeyName) const;
    // Each value as {name, data}: text for REG_SZ, REG_EXPAND_SZ (expanded), REG_BINARY (hexadecimal
    // bytes joined by blanks) and REG_MULTI_SZ (joined by ","), a Long for REG_DWORD, Empty otherwise.
    QList<std::array<zv::Variant, 2>> EnumRegistryValues(upgrade::hkey root, const QString &KeyName) const;

    // Cuts item before its first NUL character and returns it.
    static QString TrimNull(QString &item);
};

} // namespace upgrade
