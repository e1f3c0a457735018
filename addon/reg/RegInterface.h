#pragma once
// The settings object's interface as the program calls it. The program does not link the add-on library:
// it creates the class by id,
//
//     auto reg = zv::com::CreateObject<_clsReg>(zv::com::CLSID_clsReg);
//
// and calls it through this interface, whose members keep this order.
#include "com/ClassIds.h"
#include "com/Com.h"
#include "runtime/Error.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// The root keys a setting can live under.
enum HKeys : std::int32_t {
    HKEY_CURRENT_USER = static_cast<std::int32_t>(0x80000001u),
    HKEY_LOCAL_MACHINE = static_cast<std::int32_t>(0x80000002u),
};

// What GetAllSettings gives: empty, or rows 0 to n-1 of two columns, 0 the value name and 1 its text.
class SettingsArray {
public:
    SettingsArray() = default;
    explicit SettingsArray(std::vector<std::array<QString, 2>> rows) : rows_(std::move(rows)) {}

    bool IsEmpty() const { return rows_.empty(); }
    // Upper bound of dimension 1 (rows) or 2 (columns); 13 when empty, as for an unset value.
    int UBound(int dimension = 1) const
    {
        if (rows_.empty())
            zv::Raise(zv::err::TypeMismatch);
        if (dimension != 1 && dimension != 2)
            zv::Raise(zv::err::SubscriptRange);
        return dimension == 1 ? static_cast<int>(rows_.size()) - 1 : 1;
    }
    const QString &operator()(int row, int column) const
    {
        if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column > 1)
            zv::Raise(zv::err::SubscriptRange);
        return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    const std::vector<std::array<QString, 2>> &Rows() const { return rows_; }

private:
    std::vector<std::array<QString, 2>> rows_;
};

// Text settings under Software\<Company>\<AppName>\<Section>, and the file-type association.
// No member raises for a settings failure: each reports through its result.
class _clsReg : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_clsReg;

    virtual void SetCompany(const QString &value) = 0;
    virtual QString Company() const = 0;
    virtual void SetAppName(const QString &value) = 0;
    virtual QString AppName() const = 0;
    // With an empty KEY, deletes the whole section (one without subkeys), always under HKEY_CURRENT_USER.
    virtual bool DeleteSetting(const QString &Section, const QString &KEY = QString(),
                               HKeys Reg_Key = HKEY_CURRENT_USER) = 0;
    virtual SettingsArray GetAllSettings(const QString &Section, HKeys Reg_Key = HKEY_CURRENT_USER) = 0;
    // KEY "*" is the section's default value. A missing or zero-length value gives Default.
    virtual QString GetSetting(const QString &Section, const QString &KEY, const QString &Default = QString(),
                               HKeys Reg_Key = HKEY_CURRENT_USER) = 0;
    virtual bool SaveSetting(const QString &Section, const QString &KEY, const QString &Setting,
                             HKeys Reg_Key = HKEY_CURRENT_USER) = 0;
    // Registers FileExtension as AppTitle's document type FileType opened by strEXEpathandName.
    virtual void Associate(const QString &AppTitle, const QString &FileExtension, const QString &FileType,
                           const QString &IconFileName, const QString &Parameters = QString(),
                           const QString &strEXEpathandName = QString()) = 0;
};
