/*
 * Reads one query record's columns as plain numbers, flags, texts and dates. Number, Flag, Text
 * and DateOf all go through the virtual Value, so another kind of record only has to supply that.
 * RecordsetRecord resolves names through a table it fills as it reads, without a lock, so one
 * object must not be shared between threads.
 */
#include "results/ResultRecord.h"

#include "common/modFunctions.h"
#include "runtime/Format.h"

#include <cstdint>
#include <cstring>

namespace results {

int RecordsetRecord::KnownIndex(const char *name) const
{
    const std::size_t size = known_.size();
    // The shifted address picks the first slot and the loop probes on from there, wrapping round:
    // address 4112 gives 514, and 514 % 128 starts at slot 2.
    const std::size_t start = (reinterpret_cast<std::uintptr_t>(name) >> 3) % size;
    for (std::size_t i = 0; i < size; ++i) {
        Known &k = known_[(start + i) % size];
        if (k.name == name) {
            // The same address can come to hold another name when a caller's buffer is reused; the
            // slot is then left alone and the name looked up directly.
            if (std::strcmp(k.text.c_str(), name) != 0)
                break;
            return k.index;
        }
        if (k.name == nullptr) {
            // A name no field has raises when its field is read, each time it is read.
            k.index = IndexOf(name);
            k.name = name;
            k.text = name;
            return k.index;
        }
    }
    // Also reached when all slots are taken: still right, only slower.
    return IndexOf(name);
}

zv::Variant RecordsetRecord::Value(const char *name) const
{
    return FieldAt(KnownIndex(name));
}

qsizetype RecordsetRecord::AppendText(const char *name, QString &out) const
{
    if (position_ >= 0) {
        const qsizetype n = rs_.AppendTextAt(position_, KnownIndex(name), out);
        // A negative count means the direct route gave no text, so the general one through Value
        // takes over.
        if (n >= 0)
            return n;
    }
    return ResultRecord::AppendText(name, out);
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

qsizetype ResultRecord::AppendText(const char *name, QString &out) const
{
    const QString text = Text(name);
    out.append(text);
    return text.size();
}

void ResultRecord::TextTo(const char *name, QString &out) const
{
    zv::Rewind(out);
    AppendText(name, out);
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
