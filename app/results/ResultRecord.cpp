#include "results/ResultRecord.h"

#include "common/modFunctions.h"

#include <cstdint>
#include <cstring>

namespace results {

zv::Variant RecordsetRecord::Value(const char *name) const
{
    const std::size_t size = known_.size();
    const std::size_t start = (reinterpret_cast<std::uintptr_t>(name) >> 3) % size;
    for (std::size_t i = 0; i < size; ++i) {
        Known &k = known_[(start + i) % size];
        if (k.name == name) {
            if (std::strcmp(k.text.c_str(), name) != 0)
                break;
            return rs_.Fields(k.index).Value();
        }
        if (k.name == nullptr) {
            // A name no field has raises here, each time it is read.
            const zv::db::Field field = rs_.Fields(name);
            k.name = name;
            k.text = name;
            k.index = field.Index();
            return field.Value();
        }
    }
    return rs_.Value(name);
}

double ResultRecord::Number(const char *name) const
{
    return zv::CDbl(FieldValue(Value(name)));
}

bool ResultRecord::Flag(const char *name) const
{
    const zv::Variant v = Value(name);
    return !v.IsNull() && !v.IsEmpty() && zv::CBool(v);
}

QString ResultRecord::Text(const char *name) const
{
    const zv::Variant v = Value(name);
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

bool ResultRecord::DateOf(const char *name, zv::Date &out) const
{
    const zv::Variant v = Value(name);
    if (v.IsNull() || v.IsEmpty() || !zv::IsDate(v))
        return false;
    out = zv::CDate(v);
    return true;
}

bool ResultRecord::InAccountAndSystem(long accountId, long systemId) const
{
    if (accountId > 0 && Number("Account_ID") != double(accountId))
        return false;
    return systemId <= 0 || Number("System_ID") == double(systemId);
}

} // namespace results
