#pragma once
// What the saves of this folder read from a lot's row.
#include "common/modFunctions.h"

#include "runtime/Value.h"

#include <QString>

namespace closing {

// A column's number or flag, Null and empty read as 0.
inline double Num(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}
inline bool Flag(const zv::Variant &v)
{
    return zv::CBool(FieldValue(v));
}
// A number as plain text, all its digits.
inline QString Plain(double value)
{
    return zv::CStr(zv::Variant(value));
}

} // namespace closing
