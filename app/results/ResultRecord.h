#pragma once
// One record of a tab's query as the result builders read it: a column's value by name ("tblBuy.BuyDate"
// where the query repeats a column), Null when the record has no such value.
#include "db/Recordset.h"
#include "runtime/Value.h"

#include <array>
#include <limits>
#include <string>

namespace results {

class ResultRecord {
public:
    virtual ~ResultRecord() = default;
    virtual zv::Variant Value(const char *name) const = 0;

    // Null, Empty and "" read 0.
    double Number(const char *name) const;
    // Null reads false.
    bool Flag(const char *name) const;
    // Null reads "".
    QString Text(const char *name) const;
    // Text(name) appended to `out`, in its memory when it has room; the characters appended.
    virtual qsizetype AppendText(const char *name, QString &out) const;
    // Text(name) written over `out`, its memory kept.
    void TextTo(const char *name, QString &out) const;
    // False when the value is Null or not a date.
    bool DateOf(const char *name, zv::Date &out) const;
    // True when the record's Account_ID and System_ID match the chosen ids (0: any).
    bool InAccountAndSystem(long accountId, long systemId) const;
};

// The current record of an open recordset, which keeps its fields while the record reads it; or, once
// moved to a position, the record there, read without moving the recordset (each thread its own).
class RecordsetRecord : public ResultRecord {
public:
    explicit RecordsetRecord(const zv::db::Recordset &rs) : rs_(rs) {}
    zv::Variant Value(const char *name) const override;
    qsizetype AppendText(const char *name, QString &out) const override;
    void MoveTo(long position) { position_ = position; }

private:
    // A builder reads the same names on every row: each name's field is found once, by the name's
    // address, and the name's text is compared to make sure it is the same name.
    struct Known {
        const char *name = nullptr;
        std::string text;
        int index = -1;
    };
    int IndexOf(const char *name) const { return rs_.FieldIndex(name); }
    int KnownIndex(const char *name) const;
    zv::Variant FieldAt(int index) const
    {
        return position_ < 0 ? rs_.Fields(index).Value() : rs_.ValueAt(position_, index);
    }
    mutable std::array<Known, 128> known_;
    const zv::db::Recordset &rs_;
    long position_ = -1; // -1: the current record
};

// Beside a row's texts by key: the exact figure (or date serial) each text rounds or shows, so the
// grid can hand it on whole; NaN where the text is all there is.
template <std::size_t N>
using RowFigures = std::array<double, N>;

template <std::size_t N>
RowFigures<N> NoFigures()
{
    RowFigures<N> figures;
    figures.fill(std::numeric_limits<double>::quiet_NaN());
    return figures;
}

} // namespace results
