#pragma once
// A client-side snapshot of a query or a table. Fields are found by name without regard to case,
// or by "table.column" where a join repeats a name. A single-table recordset can add, edit and
// delete rows; a table opened directly with an Index can Seek.
#include "db/Connection.h"
#include "db/Types.h"
#include "runtime/Value.h"

#include <memory>
#include <vector>

namespace zv::db {

struct RecordsetImpl;
class Recordset;

class Field {
public:
    Variant Value() const;
    void SetValue(const Variant &value);
    Field &operator=(const Variant &value)
    {
        SetValue(value);
        return *this;
    }
    QString Name() const;
    QString QualifiedName() const; // "table.column" where the query named the table; else the name
    DataType Type() const;
    Kind FieldKind() const;
    int DefinedSize() const;
    int Index() const { return index_; } // its position in the recordset, for Fields(int)

private:
    friend class Recordset;
    Field(RecordsetImpl *rs, int index) : rs_(rs), index_(index) {}
    RecordsetImpl *rs_;
    int index_;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(Recordset &&) noexcept;
    Recordset &operator=(Recordset &&) noexcept;

    // Before a table-direct Open: the index by name (without regard to case) for order and Seek.
    void SetIndex(const QString &index);
    QString Index() const;
    // Before a query's Open: at most this many rows are read (0, the default: all of them).
    void SetMaxRecords(long count);
    long MaxRecords() const;

    void Open(const QString &source, Connection &connection, int cursorType = adOpenForwardOnly,
              int lockType = adLockReadOnly, int options = adCmdUnspecified, const std::vector<Variant> &params = {});
    void Open(const QString &source, Connection &connection, const std::vector<Variant> &params)
    {
        Open(source, connection, adOpenStatic, adLockOptimistic, adCmdText, params);
    }
    void Close();
    bool IsOpen() const;
    int State() const { return IsOpen() ? adStateOpen : adStateClosed; }

    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    long RecordCount() const;
    long AbsolutePosition() const; // 1-based; -1 when at BOF/EOF

    int FieldCount() const;
    Field Fields(int index) const; // 3265 outside the range
    Field Fields(const QString &name) const; // 3265 when no field has the name
    Field Fields(QStringView name) const;
    Field Fields(const char *name) const; // a literal name, looked up without copying it
    Variant Value(const QString &name) const { return Fields(name).Value(); }
    Variant Value(const char *name) const { return Fields(name).Value(); }
    void SetValue(const QString &name, const Variant &value) { Fields(name).SetValue(value); }
    void SetValue(const char *name, const Variant &value) { Fields(name).SetValue(value); }
    Variant operator()(const QString &name) const { return Fields(name).Value(); }
    Variant operator()(const char *name) const { return Fields(name).Value(); }
    // The field's index as Fields(name) finds it (3265 when none has the name), looked up without the
    // lookup's memory of the order fields are read in, so several threads may look up at once.
    int FieldIndex(const char *name) const;
    // Field `index` of the record at `position` (0-based, in the current order) without moving to it:
    // a snapshot that nothing edits or moves may be read so from several threads at once. Raises 3021
    // for a position outside the records or a deleted record, 3265 for an index outside the fields.
    Variant ValueAt(long position, int index) const;
    // ValueAt's text appended to `out` when the field holds a text there (the characters appended), in
    // `out`'s own memory when it has room; -1, and `out` unchanged, for a value of any other kind.
    qsizetype AppendTextAt(long position, int index, QString &out) const;

    // Changes (single-table recordsets). Moving off an edited row saves it, as the original does.
    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    int EditModeValue() const;

    // Seek on the Index: key values in index column order.
    void Seek(const std::vector<Variant> &keys, int option = adSeekFirstEQ);
    void Seek(const Variant &key, int option = adSeekFirstEQ) { Seek(std::vector<Variant>{key}, option); }

    // "Field [ASC|DESC], ..."; "" for the natural order.
    void SetSort(const QString &sort);
    QString Sort() const;
    // "Field op value [AND|OR ...]" with numbers, 'text' and #dates#; "" clears it.
    void SetFilter(const QString &filter);
    QString Filter() const;
    // Moves to the first row from the current one (after `skip` rows) that meets the criteria;
    // EOF (or BOF going backwards) when none does.
    void Find(const QString &criteria, long skip = 0, int direction = adSearchForward);

    // Bytes the snapshot holds for its rows (cells and text), for the memory benchmark.
    size_t SnapshotBytes() const;

private:
    std::unique_ptr<RecordsetImpl> impl_;
};

} // namespace zv::db
