#include "results/ResultRecord.h"

#include "common/modFunctions.h"

namespace results {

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
