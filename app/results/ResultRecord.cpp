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
            return FieldAt(k.index);
        }
        if (k.name == nullptr) {
            // A name no field has raises here, each time it is read.
            k.index = IndexOf(name);
            k.name = name;
            k.text = name;
            return FieldAt(k.index);
        }
    }
    return FieldAt(IndexOf(name));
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
