/*
 * Holds the rows of a table or query as an in-memory snapshot with a cursor over it, and writes
 * edits back to SQLite by row id. Open tells a table name from a query, describes the fields and
 * has the rows stepped into tagged cells; Rebuild then lists the rows that pass the filter in
 * `natural` and the same rows sorted in `view`, and the cursor `pos` is a place in `view`, not a
 * row number. Setting a field only gathers values in `pending`; Update sends them to the database
 * first and to the snapshot after, and moves, sorts, filters and seeks flush them before touching
 * the cursor. A table opened on an index stays unread until something needs its rows, so that Seek
 * can fetch just the rows of one key.
 */
#include "db/Recordset.h"
#include "db/Internal.h"
#include "runtime/Format.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace zv::db {

namespace {

[[noreturn]] void RaiseNoCurrentRow()
{
    RaiseDb(err::NoCurrentRow, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
}

// One cell: a tag and eight bytes; text lives in the snapshot's UTF-8 arena.
enum Tag : std::uint8_t { TNull, TEmpty, TLong, TDouble, TText, TCurrency, TDate, TBool };

// `ref` and `tableCol` together decide whether a field can be changed: SetValue refuses it when
// either is -1, as for a computed column.
struct FieldMeta {
    QString name;
    // For a table opened directly this is "table.column"; for a query it is the whole result
    // label, so it equals `name` when the label has no dot.
    QString qualified;
    QString origin; // the table's own column name
    Kind kind = Kind::Other;
    DataType type = adEmpty;
    int size = 0;
    // Index into the table's TableInfo::columns.
    int tableCol = -1;
    int ref = -1; // the table of the statement it comes from, for changes
    // Hashes of `name` and `qualified`, worked out once by Open for BuildLookup and compared by
    // Lookup before the names themselves.
    size_t hash = 0;
    size_t qhash = 0;
};

// Folds case before mixing in each UTF-16 unit, so names that SameName calls equal hash alike:
// "Id" and "ID" both feed 105 and 100. Change the folding here and in SameName together, or Lookup
// misses names that are there.
size_t CiHash(QStringView s)
{
    size_t h = 1469598103934665603ull;
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u < 128)
            u = (u >= 'A' && u <= 'Z') ? u + 32 : u;
        else
            u = c.toCaseFolded().unicode();
        h ^= u;
        h *= 1099511628211ull;
    }
    return h;
}

// Returns below, at or above zero as `a` sorts before, with or after `b`. Null and Empty count as
// the same and come before any value. SortOnNumbers repeats this order for numeric cells and must
// be kept in step with it.
int CompareVariants(const Variant &a, const Variant &b)
{
    const bool an = a.IsNull() || a.IsEmpty(), bn = b.IsNull() || b.IsEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // True reads as -1, so it sorts before False.
    auto numeric = [](const Variant &v) {
        switch (v.Type()) {
        case VarType::Boolean: return v.AsBool() ? -1.0 : 0.0;
        case VarType::Integer:
        case VarType::Long: return double(v.AsLong());
        case VarType::Double: return v.AsDouble();
        case VarType::Currency: return v.AsCurrency().ToDouble();
        case VarType::Date: return v.AsDate().Serial();
        default: return 0.0;
        }
    };
    if (a.Type() == VarType::String && b.Type() == VarType::String)
        return a.AsString().compare(b.AsString(), Qt::CaseInsensitive);
    // Two amounts are compared as amounts, without going through a double.
    if (a.Type() == VarType::Currency && b.Type() == VarType::Currency)
        return a.AsCurrency() < b.AsCurrency() ? -1 : (b.AsCurrency() < a.AsCurrency() ? 1 : 0);
    // With `a` the number 5 and `b` the text "12", x is 12 and y is 5, so r is 1; the text is on
    // the right, so the result is turned round to -1.
    if (a.Type() == VarType::String || b.Type() == VarType::String) {
        // A text against a number or date: compare as the non-text side reads it.
        const Variant &t = a.Type() == VarType::String ? a : b;
        const Variant &o = a.Type() == VarType::String ? b : a;
        double x = 0;
        bool ok = false;
        if (o.Type() == VarType::Date) {
            Date d;
            ok = TryParseDate(t.AsString(), d);
            x = d.Serial();
        } else {
            ok = TryParseNumber(t.AsString(), x);
        }
        // A text that cannot be read as the other side's type ranks after it, whichever side it
        // stands on.
        if (!ok)
            return a.Type() == VarType::String ? 1 : -1;
        const double y = numeric(o);
        const int r = x < y ? -1 : (x > y ? 1 : 0);
        return a.Type() == VarType::String ? r : -r;
    }
    const double x = numeric(a), y = numeric(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Filter and Find criteria.
struct Criterion {
    // A Compare node uses `field`, `op` and `value`; an And or Or node uses only `left` and
    // `right`, and Matches expects both to be set.
    enum Type { Compare, And, Or } type = Compare;
    int field = -1;
    QString op;
    Variant value;
    std::unique_ptr<Criterion> left, right;
};

// Grows in fixed blocks: a large snapshot is never copied to grow, and never needs one huge block.
template <typename T>
class Blocks {
public:
    // A block holds 16384 elements, so an index splits by shift and mask: 40000 is block 2, place
    // 7232.
    static constexpr size_t kShift = 14, kSize = size_t(1) << kShift, kMask = kSize - 1;
    T &operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
    const T &operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
    size_t size() const { return size_; }
    // `from` is taken before grow raises the size, so that only the new elements are filled. A
    // smaller `n` just lowers the size and keeps the blocks.
    void resize(size_t n, T fill)
    {
        const size_t from = size_;
        grow(n);
        for (size_t i = from; i < n; ++i)
            (*this)[i] = fill;
        size_ = n;
    }
    // To `n` elements, the new ones left for the caller to write.
    void grow(size_t n)
    {
        // `new T[kSize]` leaves plain numbers unset, so whoever calls grow directly must write
        // each new element before reading it.
        while (blocks_.size() * kSize < n)
            blocks_.push_back(std::unique_ptr<T[]>(new T[kSize]));
        size_ = std::max(size_, n);
    }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }
    // Counted in elements, not bytes; SnapshotBytes multiplies by the element size.
    size_t capacity() const { return blocks_.size() * kSize; }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

// The snapshot's texts, in blocks that never move, each twice the one before: a growing snapshot never
// copies the texts it holds. A text lies whole in one block; an address names the block and the place.
class TextArena {
public:
    // Where the `n` bytes from `p` now lie.
    std::uint64_t Append(const char *p, size_t n)
    {
        // A text that does not fit in the rest of the current block starts the next one, and the
        // tail of the old block stays unused.
        while (block_ < blocks_.size() && used_ + n > Size(block_)) {
            ++block_;
            used_ = 0;
        }
        // A text longer than the next block waits for one that holds it; those between stay empty.
        while (n > Size(block_))
            ++block_;
        // Blocks skipped for a long text get a null entry and no memory. A first text of 10000
        // bytes passes the blocks of 4096 and 8192 and goes into block 2.
        if (blocks_.size() <= block_)
            blocks_.resize(block_ + 1);
        if (!blocks_[block_]) {
            blocks_[block_].reset(new char[Size(block_)]);
            allocated_ += Size(block_);
        }
        // Addresses run on as if the blocks lay end to end: block 0 starts at 0, block 1 at 4096,
        // block 2 at 12288. Unallocated blocks and unused tails keep their addresses, which lets
        // Data find the block by arithmetic alone.
        const std::uint64_t at = Start(block_) + used_;
        // memcpy must not be handed a null pointer, even for no bytes, and an empty text may come
        // with one.
        if (n > 0)
            std::memcpy(blocks_[block_].get() + used_, p, n);
        used_ += n;
        return at;
    }
    // The bytes have no closing nul, so the length must be kept with the address. The pointer
    // holds until clear, since a block stays where it was allocated.
    const char *Data(std::uint64_t at, size_t n) const
    {
        // An empty text stored when a block is exactly full gets the next block's first address,
        // and that block may not exist; so its address is not decoded.
        if (n == 0)
            return "";
        // The inverse of Start. For address 12300: 12300 / 4096 is 3, plus 1 is 4, whose bit width
        // is 3, giving block 2; the place in it is 12300 - 12288 = 12.
        const size_t b = size_t(std::bit_width(at / kFirst + 1)) - 1;
        return blocks_[b].get() + (at - Start(b));
    }
    void clear()
    {
        blocks_.clear();
        block_ = used_ = 0;
        allocated_ = 0;
    }
    size_t capacity() const { return allocated_; }

private:
    static constexpr std::uint64_t kFirst = 4096;
    static std::uint64_t Size(size_t b) { return kFirst << b; }
    static std::uint64_t Start(size_t b) { return kFirst * ((std::uint64_t(1) << b) - 1); }
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t block_ = 0;
    std::uint64_t used_ = 0;
    size_t allocated_ = 0;
};

} // namespace

// The state behind a Recordset. Rows are only appended until Clear, so a row number stays good as
// an index into `rowids` and `deleted`, and `natural` and `view` can hold plain row numbers.
struct RecordsetImpl {
    std::shared_ptr<ConnectionImpl> conn;
    bool open = false;
    bool readOnly = true;
    // Empty when the rows cannot be added to or deleted, which AddNew and Delete check.
    QString table; // editable table, as stored
    std::vector<FieldMeta> fields;
    int ncols = 0;

    // Tags and cells run in parallel: column c of row r lies at r * ncols + c in both.
    Blocks<std::uint8_t> tags;
    Blocks<std::uint64_t> cells;
    TextArena arena;
    std::vector<sqlite3_int64> rowids; // of the first table
    std::vector<sqlite3_int64> moreRowids; // of the other tables of a join, nrefs - 1 per row
    std::vector<QString> refTables;
    // 0 for a query whose plan gives no row ids; none of its fields can then be changed.
    int nrefs = 0;
    // Delete only sets the flag here and the row keeps its place in `view`, so positions do not
    // shift; the moves step over it until the next Rebuild drops it.
    std::vector<std::uint8_t> deleted;
    size_t nrows = 0;

    std::vector<std::uint32_t> natural; // after the filter
    std::vector<std::uint32_t> view; // after the sort
    // -1 stands before the first row and view.size() past the last. It may also rest on a deleted
    // row, which Live tells apart.
    long pos = -1;

    QString index, sort, filter;
    // 0 means no limit.
    long maxRecords = 0;
    bool tableDirect = false;
    // False while a table on an index has not been read yet; EnsureLoaded reads it on first need.
    bool loaded = true;
    bool narrowed = false; // holds only the rows of the last equal-key Seek
    std::vector<IndexColumn> indexCols;

    int editMode = adEditNone;
    // One entry for each field: no value means untouched, while a held Null means the field is to
    // be set to Null.
    std::vector<std::optional<Variant>> pending;
    QHash<QByteArray, QString> insertSql, updateSql; // by the set of assigned columns

    // The recordset's own state is tested first: Close also drops the connection, and a closed
    // recordset should say that it is closed itself. The second test catches a connection closed
    // while the recordset is open.
    void Check() const
    {
        if (!open)
            RaiseDb(err::Other, QStringLiteral("Operation is not allowed when the object is closed."));
        if (!conn || !conn->db)
            RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
    }

    // ---- cells ----
    void PutCell(size_t at, const Variant &v)
    {
        // Turns a value into tag and bits, as GetCell reads them back. When a text replaces
        // another, the old bytes stay in the arena until Clear.
        std::uint64_t bits = 0;
        Tag tag = TNull;
        switch (v.Type()) {
        case VarType::Empty: tag = TEmpty; break;
        case VarType::Null: tag = TNull; break;
        case VarType::Boolean:
            tag = TBool;
            bits = v.AsBool();
            break;
        case VarType::Integer:
        case VarType::Long:
            tag = TLong;
            bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v.AsLong()));
            break;
        case VarType::Double: {
            tag = TDouble;
            const double d = v.AsDouble();
            // The bit pattern is copied, since converting the double to an integer would lose its
            // fraction.
            std::memcpy(&bits, &d, 8);
            break;
        }
        case VarType::Currency:
            tag = TCurrency;
            bits = static_cast<std::uint64_t>(v.AsCurrency().Scaled());
            break;
        case VarType::Date: {
            tag = TDate;
            const double d = v.AsDate().Serial();
            std::memcpy(&bits, &d, 8);
            break;
        }
        case VarType::String: {
            const QByteArray u = v.AsString().toUtf8();
            tag = TText;
            // The arena address takes the upper 36 bits and the length the lower 28: 5 bytes at
            // address 4096 are stored as (4096 << 28) | 5. This needs a text shorter than
            // 268435456 bytes and an address below 2^36.
            bits = (arena.Append(u.constData(), size_t(u.size())) << 28) | static_cast<std::uint64_t>(u.size());
            break;
        }
        }
        tags[at] = tag;
        cells[at] = bits;
    }

    Variant GetCell(size_t at) const
    {
        const std::uint64_t bits = cells[at];
        switch (tags[at]) {
        case TNull: return Variant::Null();
        case TEmpty: return Variant();
        case TBool: return Variant(bits != 0);
        case TLong: {
            const std::int64_t i = static_cast<std::int64_t>(bits);
            // A whole number beyond 32 bits is handed out as a double: a stored 3000000000 comes
            // back as 3000000000.0.
            if (i >= INT32_MIN && i <= INT32_MAX)
                return Variant(static_cast<int>(i));
            return Variant(static_cast<double>(i));
        }
        case TDouble: {
            double d;
            std::memcpy(&d, &bits, 8);
            return Variant(d);
        }
        case TCurrency: return Variant(Currency::FromScaled(static_cast<std::int64_t>(bits)));
        case TDate: {
            double d;
            std::memcpy(&d, &bits, 8);
            return Variant(Date(d));
        }
        case TText: {
            const size_t off = bits >> 28, len = bits & ((1u << 28) - 1);
            return Variant(QString::fromUtf8(arena.Data(off, len), static_cast<qsizetype>(len)));
        }
        }
        return Variant();
    }

    // SQLite may store any type in any column, so the cell follows both the column's kind and the
    // type actually stored. A text that does not fit the kind is kept as text instead of being
    // forced into it.
    void ReadCell(size_t at, sqlite3_stmt *st, int col, Kind kind)
    {
        // Asked before any sqlite3_column_text call, because the type SQLite reports is no longer
        // meaningful once a value has been converted.
        const int type = sqlite3_column_type(st, col);
        std::uint64_t bits = 0;
        Tag tag = TNull;
        // Tag and bits are both written for a Null too, because Load appends its rows with their
        // cells unset.
        if (type == SQLITE_NULL) {
            tags[at] = TNull;
            cells[at] = 0;
            return;
        }
        auto putDouble = [&](double d, Tag t) {
            std::memcpy(&bits, &d, 8);
            tag = t;
        };
        auto putText = [&]() {
            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
            // Asked after sqlite3_column_text, which may convert the value: the length has to be
            // that of the UTF-8 text just fetched.
            const int n = sqlite3_column_bytes(st, col);
            bits = (arena.Append(p, size_t(n)) << 28) | static_cast<std::uint64_t>(n);
            tag = TText;
        };
        switch (kind) {
        case Kind::Currency:
            // Amounts are held in ten-thousandths, so a stored integer 12 becomes 120000.
            if (type == SQLITE_INTEGER) {
                tag = TCurrency;
                bits = static_cast<std::uint64_t>(sqlite3_column_int64(st, col) * 10000);
            } else if (type == SQLITE_FLOAT) {
                tag = TCurrency;
                bits = static_cast<std::uint64_t>(CurrencyOfStored(sqlite3_column_double(st, col)).Scaled());
            } else {
                putText();
            }
            break;
        case Kind::Date:
            if (type == SQLITE_TEXT) {
                double serial;
                const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
                // A date text that cannot be parsed stays readable as the text it is.
                if (ParseDateText(p, sqlite3_column_bytes(st, col), serial))
                    putDouble(serial, TDate);
                else
                    putText();
            } else {
                // A stored number is taken as the date serial itself.
                putDouble(sqlite3_column_double(st, col), TDate);
            }
            break;
        case Kind::YesNo:
            if (type == SQLITE_TEXT) {
                putText();
            } else {
                tag = TBool;
                // Any number but zero counts as True, so both 1 and -1 do.
                bits = sqlite3_column_double(st, col) != 0;
            }
            break;
        case Kind::Double:
            if (type == SQLITE_TEXT)
                putText();
            else
                putDouble(sqlite3_column_double(st, col), TDouble);
            break;
        // The remaining kinds go by what SQLite stored alone: integer, float, or else text.
        default:
            if (type == SQLITE_INTEGER) {
                tag = TLong;
                bits = static_cast<std::uint64_t>(sqlite3_column_int64(st, col));
            } else if (type == SQLITE_FLOAT) {
                putDouble(sqlite3_column_double(st, col), TDouble);
            } else {
                putText();
            }
        }
        tags[at] = tag;
        cells[at] = bits;
    }

    // Drops the rows and the cursor only; fields, index, filter, sort and pending values stay, so
    // that LoadTable can fill the same recordset again.
    void Clear()
    {
        tags.clear();
        cells.clear();
        arena.clear();
        rowids.clear();
        moreRowids.clear();
        deleted.clear();
        nrows = 0;
        natural.clear();
        view.clear();
        pos = -1;
    }

    // A new row of Null cells; `filled` false leaves the cells for the caller, who writes every one.
    size_t AppendRow(bool filled = true)
    {
        if (filled) {
            tags.resize(tags.size() + ncols, TNull);
            cells.resize(cells.size() + ncols, 0);
        } else {
            tags.grow(tags.size() + ncols);
            cells.grow(cells.size() + ncols);
        }
        // A placeholder until the caller sets the real row id.
        rowids.push_back(0);
        // A join of three tables adds two entries for each row, "no row" until Load fills them.
        if (nrefs > 1)
            moreRowids.resize(moreRowids.size() + nrefs - 1, kNoRow);
        deleted.push_back(0);
        // The new row is not yet in `natural` or `view`: Load leaves that to Rebuild, and Update
        // adds it itself.
        return nrows++;
    }

    // Marks a row of a join that has no partner in one of the further tables. Update refuses to
    // change such a row in that table.
    static constexpr sqlite3_int64 kNoRow = INT64_MIN;

    // With three tables, row 4 and ref 2, the entry is 4 * 2 + 2 - 1 = 9 in `moreRowids`.
    sqlite3_int64 RowidOf(std::uint32_t row, int ref) const
    {
        return ref == 0 ? rowids[row] : moreRowids[size_t(row) * (nrefs - 1) + ref - 1];
    }

    // Steps `st` to its end; the last nrefs result columns are the row ids when `withRowid`.
    void Load(sqlite3_stmt *st, bool withRowid)
    {
        // Rows are added to those already held, so LoadTable calls Clear before it. The statement
        // must already have its values bound.
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const size_t r = AppendRow(false);
            const size_t base = r * ncols;
            for (int c = 0; c < ncols; ++c)
                ReadCell(base + c, st, c, fields[c].kind);
            if (withRowid) {
                // The row ids follow the ncols visible columns, so the first table's id is at
                // column ncols and table k's at ncols + k.
                rowids[r] = sqlite3_column_int64(st, ncols);
                // SQLite reads a NULL as the integer 0, which could be a real row id; so the type
                // is tested and a missing row gets kNoRow.
                for (int k = 1; k < nrefs; ++k)
                    moreRowids[r * (nrefs - 1) + k - 1] = sqlite3_column_type(st, ncols + k) == SQLITE_NULL
                                                              ? kNoRow
                                                              : sqlite3_column_int64(st, ncols + k);
            }
        }
        if (rc != SQLITE_DONE) {
            // The statement lives on in the connection's cache; left unreset, it would stay open
            // in the middle of its read.
            sqlite3_reset(st);
            RaiseSqlite(conn->db, rc, Context::Query);
        }
        sqlite3_reset(st);
        Rebuild();
    }

    // ---- order and filter ----
    std::unique_ptr<Criterion> criterion;

    // Walks the tree that Parse built, stopping as soon as the left side settles an And or Or.
    bool Matches(const Criterion &c, std::uint32_t row) const
    {
        if (c.type == Criterion::And)
            return Matches(*c.left, row) && Matches(*c.right, row);
        if (c.type == Criterion::Or)
            return Matches(*c.left, row) || Matches(*c.right, row);
        const Variant v = GetCell(size_t(row) * ncols + c.field);
        // Against Null only `=` and `<>` can hold; any other operator matches nothing.
        if (c.value.IsNull()) {
            const bool isNull = v.IsNull() || v.IsEmpty();
            return c.op == QLatin1String("=") ? isNull : (c.op == QLatin1String("<>") ? !isNull : false);
        }
        // An empty cell fails every comparison with a real value, `<>` included: City <> 'Rome'
        // leaves out rows whose City is Null.
        if (v.IsNull() || v.IsEmpty())
            return false;
        if (c.op == QLatin1String("LIKE")) {
            // Escaping turns `*` into `\*`, which is then replaced by `.*`: the pattern Ab*
            // becomes ^Ab.*$, so the whole value must match, not a part of it.
            QString pattern = QRegularExpression::escape(CStr(c.value));
            pattern.replace(QLatin1String("\\*"), QLatin1String(".*")).replace(QLatin1String("%"), QLatin1String(".*"));
            const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'),
                                        QRegularExpression::CaseInsensitiveOption);
            return re.match(CStr(v)).hasMatch();
        }
        const int r = CompareVariants(v, c.value);
        if (c.op == QLatin1String("="))
            return r == 0;
        if (c.op == QLatin1String("<>"))
            return r != 0;
        if (c.op == QLatin1String("<"))
            return r < 0;
        if (c.op == QLatin1String(">"))
            return r > 0;
        if (c.op == QLatin1String("<="))
            return r <= 0;
        // Only `>=` is left here, since Parse lets no other operator through.
        return r >= 0;
    }

    // Field index and whether it runs descending, the most important key first.
    std::vector<std::pair<int, bool>> sortKeys;

    // Works out both row lists anew from the whole snapshot after a load, a new filter or a new
    // sort, and puts the cursor on the first row. Rows flagged as deleted leave the view here.
    void Rebuild()
    {
        natural.clear();
        for (std::uint32_t r = 0; r < nrows; ++r)
            if (!deleted[r] && (!criterion || Matches(*criterion, r)))
                natural.push_back(r);
        view = natural;
        // The general sort runs only when the quick one declines, and both are stable: rows with
        // equal keys keep the order they were loaded in. Descending order turns the test round
        // instead of reversing the list, so this holds for it too.
        if (!sortKeys.empty() && !SortOnNumbers()) {
            std::stable_sort(view.begin(), view.end(), [&](std::uint32_t a, std::uint32_t b) {
                for (auto [col, desc] : sortKeys) {
                    const int c = CompareVariants(GetCell(size_t(a) * ncols + col), GetCell(size_t(b) * ncols + col));
                    if (c != 0)
                        return desc ? c > 0 : c < 0;
                }
                return false;
            });
        }
        pos = view.empty() ? -1 : 0;
    }

    // Sorts the view as the general order does where every key cell is a number, a date, a Yes/No or
    // Null: the keys read once, not made into values at each comparison. False, the view untouched,
    // where a key holds anything else (a text, an amount).
    bool SortOnNumbers()
    {
        // `value` and `null` are indexed by row number, not by place in the view, which moves
        // during the sort; hence their size of nrows even under a filter.
        struct Key {
            std::vector<double> value;
            std::vector<char> null;
            bool desc;
        };
        std::vector<Key> keys;
        for (auto [col, desc] : sortKeys) {
            Key k{std::vector<double>(nrows), std::vector<char>(nrows), desc};
            for (const std::uint32_t r : view) {
                const size_t at = size_t(r) * ncols + size_t(col);
                const std::uint64_t bits = cells[at];
                double v = 0;
                switch (tags[at]) {
                case TNull:
                case TEmpty: k.null[r] = 1; break;
                case TLong: v = double(static_cast<std::int64_t>(bits)); break;
                // -1 for True, as CompareVariants has it, so both sorts agree.
                case TBool: v = bits ? -1.0 : 0.0; break;
                case TDouble:
                case TDate: std::memcpy(&v, &bits, 8); break;
                default: return false;
                }
                k.value[r] = v;
            }
            keys.push_back(std::move(k));
        }
        std::stable_sort(view.begin(), view.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const Key &k : keys) {
                int c = 0;
                // Null is lowest, so it comes first in ascending order and last in descending
                // order.
                if (k.null[a] || k.null[b])
                    c = k.null[a] == k.null[b] ? 0 : (k.null[a] ? -1 : 1);
                else
                    c = k.value[a] < k.value[b] ? -1 : (k.value[a] > k.value[b] ? 1 : 0);
                if (c != 0)
                    return k.desc ? c > 0 : c < 0;
            }
            return false;
        });
        return true;
    }

    // ---- navigation ----
    bool Live(long p) const { return p >= 0 && p < long(view.size()) && !deleted[view[p]]; }

    // A table read on an index with nothing but Seek so far is loaded whole on first use; after an
    // equal-key Seek the whole table comes back in index order with the sought row current.
    void EnsureLoaded()
    {
        if (narrowed) {
            // The row id is noted before LoadTable clears the rows, since row numbers mean nothing
            // after the reload.
            const sqlite3_int64 current = Live(pos) ? rowids[view[pos]] : -1;
            narrowed = false;
            loaded = true;
            LoadTable(QString(), {});
            // With no current row to find again, the cursor stays where Rebuild left it, on the
            // first row.
            if (current >= 0) {
                for (long i = 0; i < long(view.size()); ++i)
                    if (rowids[view[i]] == current)
                        pos = i;
            }
            return;
        }
        if (loaded)
            return;
        loaded = true;
        LoadTable(QString(), {});
    }

    // The columns come in field order, so that result column c fills field c in Load. Used only
    // for a table opened directly, whose field names are its column names.
    QString SelectList() const
    {
        QStringList cols;
        for (const FieldMeta &f : fields)
            cols << QuoteIdent(f.name);
        return cols.join(QStringLiteral(", "));
    }

    // The row id as the last key settles the order of rows with equal index values; without an
    // index it is the only key.
    QString OrderBy() const
    {
        QStringList parts;
        for (const IndexColumn &ic : indexCols)
            parts << QuoteIdent(ic.Name) + (ic.Order == adSortDescending ? QStringLiteral(" DESC") : QString());
        parts << QStringLiteral("rowid");
        return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
    }

    // `where` is empty or a clause beginning with a space, and `keys` holds one value for each `?`
    // in it.
    void LoadTable(const QString &where, const std::vector<Variant> &keys)
    {
        const QString sql =
            QStringLiteral("SELECT %1, rowid FROM %2%3%4").arg(SelectList(), QuoteIdent(table), where, OrderBy());
        sqlite3_stmt *st = conn->Cached(sql, Context::Query);
        for (size_t i = 0; i < keys.size(); ++i)
            BindValue(st, int(i) + 1, keys[i]);
        // The old rows go only once the new statement is prepared and bound, so an error there
        // leaves them in place.
        Clear();
        Load(st, true);
    }

    // To be called before the cursor or the rows change: Update writes to the row at `pos`, which
    // must still be the row that was edited.
    void Flush()
    {
        if (editMode != adEditNone)
            Update();
    }

    void Update();
    // A slot holds -1 when free, i for the plain name of field i, or i + ncols for its qualified
    // name.
    std::vector<int> lookup; // open addressing over the name hashes
    // For each field, the one asked for after it last time; `lastHit` is the field found last.
    // Both change inside const reads, so reading by name, even through a const Recordset, writes
    // to shared state.
    mutable std::vector<int> successor;
    mutable int lastHit = -1;
    void BuildLookup();
    int FieldIndex(QStringView name) const;
    int Lookup(QStringView name) const;
    std::unique_ptr<Criterion> Parse(const QString &text);
};

static bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x < 128 && y < 128) {
            // Setting bit 0x20 makes ASCII letters lower-case but also joins other pairs, such as
            // `@` (64) and the backquote (96); the range test refuses those.
            if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')
                return false;
            continue;
        }
        if (a[i].toCaseFolded() != b[i].toCaseFolded())
            return false;
    }
    return true;
}

void RecordsetImpl::BuildLookup()
{
    // Up to two entries a field go in and the size is at least four times the fields, so the table
    // is at most half full and a probe always meets a free slot: 10 fields give 64 slots for 20
    // entries. It must be a power of two for the mask.
    size_t n = 16;
    while (n < size_t(ncols) * 4)
        n *= 2;
    lookup.assign(n, -1);
    successor.assign(ncols, -1);
    lastHit = -1;
    // Plain names first, so a repeated name finds its first field; then "table.column".
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < ncols; ++i) {
            const size_t h = pass == 0 ? fields[i].hash : fields[i].qhash;
            size_t at = h & (n - 1);
            while (lookup[at] >= 0)
                at = (at + 1) & (n - 1);
            lookup[at] = pass == 0 ? i : i + ncols;
        }
    }
}

int RecordsetImpl::FieldIndex(QStringView name) const
{
    // Empty until Open has built it.
    if (lookup.empty())
        return -1;
    // Rows are read field after field in the same order: try the field that followed last time.
    if (lastHit >= 0) {
        const int guess = successor[lastHit];
        if (guess >= 0 && (SameName(fields[guess].name, name) || SameName(fields[guess].qualified, name))) {
            lastHit = guess;
            return guess;
        }
    }
    const int found = Lookup(name);
    // Reading fields A, B, C row after row teaches the order in one round: A leads to B, B to C,
    // and the next read of A links C back to A. A name not found changes nothing.
    if (found >= 0) {
        if (lastHit >= 0)
            successor[lastHit] = found;
        lastHit = found;
    }
    return found;
}

// Probes from the hash slot to the first free one. The table must not be empty, as the mask would
// then be meaningless; both callers test for that.
int RecordsetImpl::Lookup(QStringView name) const
{
    const size_t h = CiHash(name);
    const size_t mask = lookup.size() - 1;
    int plain = -1, qualifiedMatch = -1;
    for (size_t at = h & mask; lookup[at] >= 0; at = (at + 1) & mask) {
        const int v = lookup[at];
        const bool qualified = v >= ncols;
        const int i = qualified ? v - ncols : v;
        const FieldMeta &f = fields[i];
        if ((qualified ? f.qhash : f.hash) != h || !SameName(qualified ? f.qualified : f.name, name))
            continue;
        // The first field of a name wins, a plain name before a qualified one.
        int &best = qualified ? qualifiedMatch : plain;
        // Probing does not meet equal names in field order, so the lowest index is chosen
        // explicitly.
        if (best < 0 || i < best)
            best = i;
    }
    return plain >= 0 ? plain : qualifiedMatch;
}

// Writes the pending values to the database and then into the snapshot: a cell is changed only
// after the statement that stores its value has succeeded.
void RecordsetImpl::Update()
{
    Check();
    if (editMode == adEditNone)
        return;
    std::vector<Variant> values;
    std::vector<int> cols;
    // One character for each field: with four fields, of which the second and fourth are assigned,
    // the mask is "0101". It keys the SQL texts kept from earlier updates, so a bulk write builds
    // its statement once.
    QByteArray mask(ncols, '0');
    for (int c = 0; c < ncols; ++c) {
        if (!pending[c])
            continue;
        mask[c] = '1';
        values.push_back(*pending[c]);
        cols.push_back(c);
    }
    // Uses the table's own column names, as a query may show a column under another label.
    auto names = [&]() {
        QStringList out;
        for (int c : cols)
            out << QuoteIdent(fields[c].origin);
        return out;
    };
    if (editMode == adEditAdd) {
        QString &sql = insertSql[mask];
        if (sql.isEmpty()) {
            // SQL allows no empty column list, so a row with nothing assigned needs this form.
            if (cols.empty()) {
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdent(table));
            } else {
                QStringList marks;
                for (size_t i = 0; i < cols.size(); ++i)
                    marks << QStringLiteral("?");
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(QuoteIdent(table), names().join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            }
        }
        conn->Run(sql, values, Context::Query);
        // Read straight after the insert, because it gives the connection's latest insert and any
        // other would replace it.
        const sqlite3_int64 rowid = sqlite3_last_insert_rowid(conn->db);
        const TableInfo *info = conn->Table(table);
        const size_t r = AppendRow();
        rowids[r] = rowid;
        for (int c = 0; c < ncols; ++c) {
            const size_t at = r * ncols + c;
            if (pending[c]) {
                PutCell(at, *pending[c]);
                continue;
            }
            // A field left unassigned is not read back from the database but worked out here, the
            // first rule that fits deciding: an auto-number takes the row id, a Yes/No shows
            // False, then the column's default applies, then Null.
            const FieldMeta &f = fields[c];
            const ColumnInfo *ci = info && f.tableCol >= 0 ? &info->columns[f.tableCol] : nullptr;
            if (ci && ci->autoInc)
                PutCell(at, Variant(static_cast<long long>(rowid)));
            else if (f.kind == Kind::YesNo)
                PutCell(at, Variant(false));
            else if (ci && !ci->defaultSql.isEmpty())
                PutCell(at, NormaliseFor(f.kind, DefaultValueOf(*ci)));
            else
                PutCell(at, Variant::Null());
        }
        // The new row goes to the end of both lists and becomes current, whatever the filter and
        // sort say; the next Rebuild puts it in its place or leaves it out.
        natural.push_back(std::uint32_t(r));
        view.push_back(std::uint32_t(r));
        pos = long(view.size()) - 1;
    } else {
        // One UPDATE for each table whose fields changed.
        const std::uint32_t row = view[pos];
        for (int ref = 0; ref < nrefs; ++ref) {
            std::vector<Variant> vals;
            std::vector<int> mine;
            // The mask is cut down to this table's fields and ends with the table's number. If
            // "0101" has its second field in table 0 and its fourth in table 1, the keys are
            // "01000" and "00011".
            QByteArray key = mask;
            key.append(char('0' + ref));
            for (size_t i = 0; i < cols.size(); ++i) {
                if (fields[cols[i]].ref == ref) {
                    mine.push_back(cols[i]);
                    vals.push_back(values[i]);
                } else {
                    key[cols[i]] = '0';
                }
            }
            if (mine.empty())
                continue;
            const sqlite3_int64 rowid = RowidOf(row, ref);
            // The join found no row of this table for the record, so there is nothing to update.
            if (rowid == kNoRow)
                RaiseDb(err::Other, QStringLiteral("The row has no %1 row to change.").arg(refTables[ref]));
            QString &sql = updateSql[key];
            if (sql.isEmpty()) {
                QStringList sets;
                for (int c : mine)
                    sets << QuoteIdent(fields[c].origin) + QStringLiteral("=?");
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                          .arg(QuoteIdent(refTables[ref]), sets.join(QLatin1Char(',')));
            }
            sqlite3_stmt *st = conn->Cached(sql, Context::Query);
            for (size_t i = 0; i < vals.size(); ++i)
                BindValue(st, int(i) + 1, vals[i]);
            // The row id is the last parameter, after the assigned values in field order.
            sqlite3_bind_int64(st, int(vals.size()) + 1, rowid);
            const int rc = sqlite3_step(st);
            // Reset before the result is judged, so that the cached statement is left finished on
            // failure as well.
            sqlite3_reset(st);
            if (rc != SQLITE_DONE)
                RaiseSqlite(conn->db, rc, Context::Query);
            // The row keeps its place in the view even if it no longer fits the filter or the
            // sort; Rebuild judges it again later.
            const size_t base = size_t(row) * ncols;
            for (int c : mine)
                PutCell(base + c, *pending[c]);
        }
    }
    // Reached only when the writes have succeeded. An error above leaves the edit open with its
    // pending values, for the caller to correct or give up with CancelUpdate.
    editMode = adEditNone;
    std::fill(pending.begin(), pending.end(), std::nullopt);
}

// Builds the criteria tree by recursive descent, AND binding tighter than OR: A = 1 OR B = 2 AND C
// = 3 is read as A = 1 OR (B = 2 AND C = 3). Errors are raised, so a tree that comes back is
// complete.
std::unique_ptr<Criterion> RecordsetImpl::Parse(const QString &text)
{
    // The closing End token lets the code below look at toks[i] without a bounds test; toks[i + 1]
    // is read only after a token that is not End.
    const std::vector<Token> toks = Tokenize(text, false);
    size_t i = 0;
    // The three are declared together because they call each other in a circle: a parenthesis in
    // `factor` leads back to `orExpr`.
    std::function<std::unique_ptr<Criterion>()> orExpr, andExpr, factor;
    // Does not return, for RaiseDb raises; the result type is there so that `return bad(...)` fits
    // in the functions below.
    auto bad = [&](const QString &why) -> std::unique_ptr<Criterion> {
        RaiseDb(err::Other, QStringLiteral("The criteria \"%1\" cannot be read: %2.").arg(text, why));
    };
    factor = [&]() -> std::unique_ptr<Criterion> {
        if (toks[i].IsOp("(")) {
            ++i;
            auto inner = orExpr();
            if (!toks[i].IsOp(")"))
                return bad(QStringLiteral("a parenthesis is not closed"));
            ++i;
            return inner;
        }
        if (toks[i].type != Token::Word && toks[i].type != Token::Ident)
            return bad(QStringLiteral("a field name was expected"));
        QString name = toks[i++].text;
        // Joins the parts of a qualified name, so that T, "." and F are looked up as "T.F".
        while (toks[i].IsOp(".") && (toks[i + 1].type == Token::Word || toks[i + 1].type == Token::Ident)) {
            name += QLatin1Char('.') + toks[i + 1].text;
            i += 2;
        }
        auto c = std::make_unique<Criterion>();
        c->field = FieldIndex(name);
        if (c->field < 0)
            RaiseDb(err::ItemNotFound, QStringLiteral("Item cannot be found in the collection: field '%1'.").arg(name));
        const Token &op = toks[i];
        if (op.Is("LIKE"))
            c->op = QStringLiteral("LIKE");
        else if (op.type == Token::Op &&
                 (op.text == QLatin1String("=") || op.text == QLatin1String("<>") || op.text == QLatin1String("<") ||
                  op.text == QLatin1String(">") || op.text == QLatin1String("<=") || op.text == QLatin1String(">=")))
            c->op = op.text;
        else
            return bad(QStringLiteral("an operator was expected after %1").arg(name));
        ++i;
        // `v` stays on the first token of the value for the error message, while `at` moves on
        // past a minus sign.
        const Token &v = toks[i];
        bool negative = false;
        size_t at = i;
        if (toks[at].IsOp("-") && toks[at + 1].type == Token::Number) {
            negative = true;
            ++at;
        }
        const Token &val = toks[at];
        switch (val.type) {
        // Numbers are held as doubles; CompareVariants brings the cell to the same form.
        case Token::Number: c->value = Variant((negative ? -1 : 1) * val.text.toDouble()); break;
        case Token::String: c->value = Variant(val.text); break;
        case Token::DateLit: c->value = Variant(JetDate(val.text)); break;
        // A bare word on the right is only Null, True or False; one field cannot be compared with
        // another.
        case Token::Word:
            if (val.Is("Null"))
                c->value = Variant::Null();
            else if (val.Is("True"))
                c->value = Variant(true);
            else if (val.Is("False"))
                c->value = Variant(false);
            else
                return bad(QStringLiteral("'%1' is not a value").arg(val.text));
            break;
        default: return bad(QStringLiteral("a value was expected after %1").arg(v.text));
        }
        i = at + 1;
        return c;
    };
    // Terms of the tighter level joined left to right by `word`.
    auto chain = [&](const char *word, Criterion::Type type, const std::function<std::unique_ptr<Criterion>()> &term) {
        auto left = term();
        while (toks[i].Is(word)) {
            ++i;
            auto node = std::make_unique<Criterion>();
            node->type = type;
            node->left = std::move(left);
            node->right = term();
            left = std::move(node);
        }
        return left;
    };
    andExpr = [&]() { return chain("AND", Criterion::And, factor); };
    orExpr = [&]() { return chain("OR", Criterion::Or, andExpr); };
    auto result = orExpr();
    // Text left over after a complete expression is an error, not ignored.
    if (toks[i].type != Token::End)
        return bad(QStringLiteral("'%1' was not expected").arg(toks[i].text));
    return result;
}

// ---- Field ----------------------------------------------------------------------------------

Variant Field::Value() const
{
    // The Field points into the recordset's present implementation, which Open replaces; a Field
    // taken before must not be used after it.
    RecordsetImpl &r = *rs_;
    r.Check();
    // The caller's own unsaved value hides the stored one. In a new row a field not yet set reads
    // as Empty.
    if (r.editMode != adEditNone && r.pending[index_])
        return *r.pending[index_];
    if (r.editMode == adEditAdd)
        return Variant();
    if (!r.Live(r.pos))
        RaiseNoCurrentRow();
    return r.GetCell(size_t(r.view[r.pos]) * r.ncols + index_);
}

// Where field `index` of the record at `position` lies, for a read that does not move the recordset.
static size_t CellAt(const RecordsetImpl &r, long position, int index)
{
    r.Check();
    if (index < 0 || index >= r.ncols)
        RaiseDb(err::ItemNotFound, QStringLiteral("Item cannot be found in the collection: field %1.").arg(index));
    // `position` is a place in the view counted from 0, deleted rows included. Rows not read yet
    // are not fetched here, and an open edit is refused, because its pending values are not in the
    // cells.
    if (r.editMode != adEditNone || !r.loaded || !r.Live(position))
        RaiseNoCurrentRow();
    return size_t(r.view[size_t(position)]) * r.ncols + index;
}

Variant Recordset::ValueAt(long position, int index) const
{
    return impl_->GetCell(CellAt(*impl_, position, index));
}

// Appends the text of a cell without building a Variant for it. Returns how many UTF-16 units were
// added, 0 for an empty text; -1, with `out` untouched, when the cell holds no text.
qsizetype Recordset::AppendTextAt(long position, int index, QString &out) const
{
    const RecordsetImpl &r = *impl_;
    const size_t at = CellAt(r, position, index);
    if (r.tags[at] != TText)
        return -1;
    const std::uint64_t bits = r.cells[at];
    const size_t off = bits >> 28, len = bits & ((1u << 28) - 1);
    const char *p = r.arena.Data(off, len);
    const qsizetype was = out.size();
    // In pure ASCII a byte is one UTF-16 unit, so the text can be widened straight into `out`;
    // anything else needs a real decoding.
    if (std::all_of(p, p + len, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.resize(was + qsizetype(len));
        std::transform(p, p + len, out.data() + was, [](char c) { return QChar(char16_t(c)); });
    } else {
        out.append(QString::fromUtf8(p, qsizetype(len)));
    }
    return out.size() - was;
}

void Field::SetValue(const Variant &value)
{
    RecordsetImpl &r = *rs_;
    r.Check();
    // A new row is inserted into the first table alone, so while one is being added the fields of
    // a join's other tables are refused.
    if (r.readOnly || r.fields[index_].ref < 0 || r.fields[index_].tableCol < 0 ||
        (r.editMode == adEditAdd && r.fields[index_].ref != 0))
        RaiseDb(err::Other, QStringLiteral("The field '%1' cannot be updated.").arg(r.fields[index_].name));
    // The first value set on a current row opens the edit; after AddNew one is open already.
    if (r.editMode == adEditNone) {
        if (!r.Live(r.pos))
            RaiseNoCurrentRow();
        r.editMode = adEditInProgress;
    }
    // Brought to the column's form now, not at Update, so that reading the field back shows what
    // will be stored.
    r.pending[index_] = NormaliseFor(r.fields[index_].kind, value, r.fields[index_].size);
}

// The describing members make no Check, so a Field already in hand still answers them after Close,
// which leaves `fields` alone.
QString Field::Name() const
{
    return rs_->fields[index_].name;
}
QString Field::QualifiedName() const
{
    return rs_->fields[index_].qualified;
}
DataType Field::Type() const
{
    return rs_->fields[index_].type;
}
Kind Field::FieldKind() const
{
    return rs_->fields[index_].kind;
}
int Field::DefinedSize() const
{
    return rs_->fields[index_].size;
}

// ---- Recordset ------------------------------------------------------------------------------

Recordset::Recordset() : impl_(std::make_unique<RecordsetImpl>()) {}
// Defaulted here because deleting a RecordsetImpl needs its full definition, which only this
// source has. An edit still open is dropped, not written.
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset &&) noexcept = default;
Recordset &Recordset::operator=(Recordset &&) noexcept = default;

// Before Open this only notes the name, which Open then applies. On an open table it changes the
// order, and the rows are read again when next needed.
void Recordset::SetIndex(const QString &index)
{
    impl_->index = index;
    if (impl_->open) {
        if (!impl_->tableDirect)
            RaiseDb(err::Other, QStringLiteral("Only a table opened directly has an index."));
        const TableInfo *info = impl_->conn->Table(impl_->table);
        const IndexInfo *ix = info ? info->FindIndex(index) : nullptr;
        if (!ix)
            RaiseDb(err::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection: index '%1'.").arg(index));
        // Must come before Clear, which would take away the row the pending values belong to.
        impl_->Flush();
        impl_->indexCols = ix->columns;
        impl_->loaded = false;
        impl_->Clear();
    }
}

QString Recordset::Index() const
{
    return impl_->index;
}

void Recordset::SetMaxRecords(long count)
{
    if (impl_->open)
        RaiseDb(err::Other, QStringLiteral("Operation is not allowed when the object is open."));
    // A negative count is taken as no limit.
    impl_->maxRecords = count < 0 ? 0 : count;
}

long Recordset::MaxRecords() const
{
    return impl_->maxRecords;
}

// Ends in one of three ways: a table with its fields taken from the catalogue, a query with its
// fields taken from the prepared statement, or a statement without rows, which is run and leaves
// the recordset closed.
void Recordset::Open(const QString &source, Connection &connection, int, int lockType, int options,
                     const std::vector<Variant> &params)
{
    if (impl_->open)
        RaiseDb(err::Other, QStringLiteral("Operation is not allowed when the object is open."));
    if (!connection.IsOpen())
        RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
    // The only two settings carried over; everything else starts afresh with the new
    // implementation.
    const QString index = impl_->index;
    const long maxRecords = impl_->maxRecords;
    impl_ = std::make_unique<RecordsetImpl>();
    RecordsetImpl &r = *impl_;
    r.index = index;
    r.maxRecords = maxRecords;
    r.conn = connection.Impl();
    r.readOnly = lockType == adLockReadOnly;

    const QString src = source.trimmed();
    // Only a lone name opens a table; a query's text is read by its plan, once for all its opens.
    const bool query = options != adCmdTable && options != adCmdTableDirect &&
                       src.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && src.size() > 6 &&
                       src[6].isSpace();
    // Stays empty for a query, which is why `toks` is tested for its size before it is indexed
    // below.
    const std::vector<Token> toks = query ? std::vector<Token>() : Tokenize(src, false);
    // A lone name is two tokens, the name and the closing End.
    const bool bareName =
        toks.size() == 2 && (toks[0].type == Token::Ident || (toks[0].type == Token::Word && !toks[0].Is("SELECT")));
    if (options == adCmdTable || options == adCmdTableDirect || bareName) {
        const QString name =
            toks.size() >= 2 && (toks[0].type == Token::Ident || toks[0].type == Token::Word) ? toks[0].text : src;
        const TableInfo *info = r.conn->Table(name);
        if (!info)
            RaiseMissingTable(r.conn->db, name);
        r.tableDirect = true;
        // The name as the catalogue stores it, not as the caller spelled it.
        r.table = info->name;
        r.refTables = {info->name};
        r.nrefs = 1;
        for (size_t i = 0; i < info->columns.size(); ++i) {
            const ColumnInfo &c = info->columns[i];
            FieldMeta f;
            f.name = c.name;
            f.origin = c.name;
            f.ref = 0;
            f.qualified = info->name + QLatin1Char('.') + c.name;
            f.kind = c.kind;
            f.type = c.type;
            f.size = c.size;
            f.tableCol = int(i);
            r.fields.push_back(f);
        }
        // With an index the rows wait: a Seek for one key can then fetch a few rows instead of the
        // whole table.
        if (!index.isEmpty()) {
            const IndexInfo *ix = info->FindIndex(index);
            if (!ix)
                RaiseDb(err::ItemNotFound,
                        QStringLiteral("Item cannot be found in the collection: index '%1'.").arg(index));
            r.indexCols = ix->columns;
            r.loaded = false;
        }
    } else {
        const std::shared_ptr<Plan> plan = PlanOf(*r.conn, src);
        if (plan->type != Plan::Query) {
            // A statement that returns no rows runs, and the recordset stays closed.
            impl_ = std::make_unique<RecordsetImpl>();
            // `r` refers to the implementation just replaced, so it must not be touched from here
            // on.
            connection.Execute(src, params);
            return;
        }
        // The plan was taken just now with the schema checked: each further check would be a read of the file.
        static const TableInfo none;
        // Runs in step with the plan's refTables. A table that is missing gets the empty `none`,
        // in which no column is found, so its fields come out as not changeable.
        std::vector<const TableInfo *> infos;
        if (plan->rowid) {
            for (const QString &t : plan->refTables) {
                const TableInfo *info = r.conn->TableAsChecked(t);
                infos.push_back(info ? info : &none);
            }
        }
        r.nrefs = int(infos.size());
        r.refTables = std::vector<QString>(plan->refTables.begin(), plan->refTables.end());
        const bool limited = r.maxRecords > 0;
        sqlite3_stmt *st = r.conn->Cached(limited ? plan->sql + QStringLiteral(" LIMIT ?") : plan->sql, Context::Query);
        // The limit is the last `?` of the statement, after the query's own, and is left out of
        // the count the caller has to match.
        const int count = sqlite3_bind_parameter_count(st) - (limited ? 1 : 0);
        if (limited)
            sqlite3_bind_int64(st, count + 1, r.maxRecords);
        if (int(params.size()) < count)
            RaiseDb(err::UnknownParameter, QStringLiteral("No value given for one or more required parameters."));
        if (int(params.size()) > count)
            RaiseDb(err::Other,
                    QStringLiteral("The query takes %1 values, %2 were given.").arg(count).arg(params.size()));
        for (int i = 0; i < count; ++i)
            BindValue(st, i + 1, params[i]);
        // The row id columns at the end are not fields.
        const int total = sqlite3_column_count(st) - r.nrefs;
        for (int i = 0; i < total; ++i) {
            FieldMeta f;
            const QString label = QString::fromUtf8(sqlite3_column_name(st, i));
            // Cut at the first dot: "T.ID" gives the name "ID" and keeps "T.ID" as the qualified
            // one. A label without a dot, or starting with one, is used whole.
            const int dot = label.indexOf(QLatin1Char('.'));
            f.name = dot > 0 ? label.mid(dot + 1) : label;
            f.qualified = label;
            const char *decl = sqlite3_column_decltype(st, i);
            // SQLite declares no type for an expression; the plan's own kind for the column, where
            // it has one, overrides either answer.
            f.kind = decl ? KindOfDecl(QString::fromLatin1(decl), &f.size) : Kind::Other;
            const auto k = plan->kinds.find(label.toLower());
            if (k != plan->kinds.end())
                f.kind = *k;
            f.type = f.kind == Kind::Other ? adEmpty : TypeOfKind(f.kind, false);
            // A field that is a table's own column can be changed in that table.
            const char *origin = sqlite3_column_origin_name(st, i);
            // SQLite names an origin only for a plain table column. The label's alias then picks
            // the table, or the only table is taken when there is no alias.
            if (origin && r.nrefs > 0) {
                f.origin = QString::fromUtf8(origin);
                if (dot > 0) {
                    const QString alias = label.left(dot);
                    for (int ref = 0; ref < r.nrefs; ++ref)
                        if (plan->refAliases[ref].compare(alias, Qt::CaseInsensitive) == 0)
                            f.ref = ref;
                } else if (r.nrefs == 1) {
                    f.ref = 0;
                }
                if (f.ref >= 0)
                    f.tableCol = infos[f.ref]->Find(f.origin);
                // Without a matching column in the catalogue the field is read-only.
                if (f.tableCol < 0)
                    f.ref = -1;
            }
            r.fields.push_back(f);
        }
        r.ncols = total;
        r.table = plan->table;
        for (FieldMeta &f : r.fields) {
            f.hash = CiHash(f.name);
            f.qhash = CiHash(f.qualified);
        }
        r.BuildLookup();
        r.pending.assign(r.ncols, std::nullopt);
        r.open = true;
        try {
            r.Load(st, plan->rowid);
        } catch (...) {
            // A load that breaks off leaves the recordset closed, not open on part of its rows.
            r.open = false;
            throw;
        }
        return;
    }
    r.ncols = int(r.fields.size());
    for (FieldMeta &f : r.fields) {
        f.hash = CiHash(f.name);
        f.qhash = CiHash(f.qualified);
    }
    r.BuildLookup();
    r.pending.assign(r.ncols, std::nullopt);
    r.open = true;
    if (r.loaded)
        r.LoadTable(QString(), {});
}

// Lets go of the rows and the connection; an edit still open is not written.
void Recordset::Close()
{
    // A large snapshot's memory is kept for what is built next (the grid it fills): handed back at once,
    // the next rows took it again page by page, and giving back stops every core the program runs on.
    impl_->open = false;
    impl_->Clear();
    impl_->conn.reset();
}

bool Recordset::IsOpen() const
{
    return impl_->open;
}

// False while a row is being added, as that row counts as current. An empty view is at both ends
// at once.
bool Recordset::Eof() const
{
    impl_->Check();
    if (impl_->editMode == adEditAdd)
        return false;
    // After an equal-key Seek the few rows found are enough to answer, so a test for a match does
    // not read the whole table.
    if (!impl_->narrowed)
        impl_->EnsureLoaded();
    return impl_->view.empty() || impl_->pos >= long(impl_->view.size());
}

bool Recordset::Bof() const
{
    impl_->Check();
    if (impl_->editMode == adEditAdd)
        return false;
    if (!impl_->narrowed)
        impl_->EnsureLoaded();
    return impl_->view.empty() || impl_->pos < 0;
}

void Recordset::MoveFirst()
{
    RecordsetImpl &r = *impl_;
    r.Check();
    r.Flush();
    r.EnsureLoaded();
    r.pos = 0;
    // If the rows are all deleted this stops at view.size(), where Eof is true.
    while (r.pos < long(r.view.size()) && r.deleted[r.view[r.pos]])
        ++r.pos;
    if (r.view.empty())
        r.pos = -1;
}

void Recordset::MoveLast()
{
    RecordsetImpl &r = *impl_;
    r.Check();
    r.Flush();
    r.EnsureLoaded();
    r.pos = long(r.view.size()) - 1;
    // If the rows are all deleted this stops at -1, where Bof is true.
    while (r.pos >= 0 && r.deleted[r.view[r.pos]])
        --r.pos;
    if (r.view.empty())
        r.pos = 0;
}

void Recordset::MoveNext()
{
    RecordsetImpl &r = *impl_;
    r.Check();
    r.Flush();
    // Tested before EnsureLoaded, which after a Seek that found nothing would put the cursor on
    // the table's first row and let the move go on from there.
    if (r.narrowed && !r.Live(r.pos))
        RaiseNoCurrentRow();
    r.EnsureLoaded();
    // Moving on from past the end raises, while from before the first row, at -1, the move reaches
    // place 0.
    if (r.view.empty() || r.pos >= long(r.view.size()))
        RaiseNoCurrentRow();
    do
        ++r.pos;
    while (r.pos < long(r.view.size()) && r.deleted[r.view[r.pos]]);
}

void Recordset::MovePrevious()
{
    RecordsetImpl &r = *impl_;
    r.Check();
    r.Flush();
    if (r.narrowed && !r.Live(r.pos))
        RaiseNoCurrentRow();
    r.EnsureLoaded();
    // The mirror of MoveNext: a move from past the end reaches the last row, and one from before
    // the first raises.
    if (r.view.empty() || r.pos < 0)
        RaiseNoCurrentRow();
    do
        --r.pos;
    while (r.pos >= 0 && r.deleted[r.view[r.pos]]);
}

// Counts the rows that pass the filter and are not deleted. After an equal-key Seek it brings the
// whole table back first, and it walks the view on each call.
long Recordset::RecordCount() const
{
    impl_->Check();
    impl_->EnsureLoaded();
    long n = 0;
    for (std::uint32_t row : impl_->view)
        n += !impl_->deleted[row];
    return n;
}

// Counted from 1 without the deleted rows, so it is not the position ValueAt takes: at place 3
// with place 1 deleted, the answer is 3. It is -1 when no row is current.
long Recordset::AbsolutePosition() const
{
    impl_->Check();
    impl_->EnsureLoaded();
    if (!impl_->Live(impl_->pos))
        return -1;
    long n = 0;
    for (long i = 0; i <= impl_->pos; ++i)
        n += !impl_->deleted[impl_->view[i]];
    return n;
}

int Recordset::FieldCount() const
{
    impl_->Check();
    return impl_->ncols;
}

Field Recordset::Fields(int index) const
{
    impl_->Check();
    if (index < 0 || index >= impl_->ncols)
        RaiseDb(err::ItemNotFound, QStringLiteral("Item cannot be found in the collection: field %1.").arg(index));
    return Field(impl_.get(), index);
}

Field Recordset::Fields(const QString &name) const
{
    return Fields(QStringView(name));
}

// `use` with the name as a view: a short plain-ASCII literal is widened on the stack, without copying it.
template <class Use>
static auto WithNameView(const char *name, Use use)
{
    // The view points at this buffer, so `use` must not keep it beyond the call. Names of 128
    // characters or more, or with a byte outside ASCII, are decoded into a QString instead.
    char16_t buf[128];
    const size_t n = std::strlen(name);
    if (n >= sizeof buf / sizeof buf[0])
        return use(QStringView(QString::fromUtf8(name)));
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 128)
            return use(QStringView(QString::fromUtf8(name)));
        buf[i] = static_cast<char16_t>(name[i]);
    }
    return use(QStringView(buf, static_cast<qsizetype>(n)));
}

Field Recordset::Fields(const char *name) const
{
    return WithNameView(name, [this](QStringView view) { return Fields(view); });
}

int Recordset::FieldIndex(const char *name) const
{
    impl_->Check();
    return WithNameView(name, [this](QStringView view) {
        // Goes to Lookup directly, so asking for an index does not disturb the reading order that
        // Fields learns.
        const int i = impl_->lookup.empty() ? -1 : impl_->Lookup(view);
        if (i < 0)
            RaiseDb(err::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested name: %1.")
                        .arg(view.toString()));
        return i;
    });
}

Field Recordset::Fields(QStringView name) const
{
    impl_->Check();
    const int i = impl_->FieldIndex(name);
    if (i < 0)
        RaiseDb(err::ItemNotFound,
                QStringLiteral("Item cannot be found in the collection corresponding to the requested name: %1.")
                    .arg(name.toString()));
    return Field(impl_.get(), i);
}

// Nothing reaches the database until Update, and the cursor stays where it was meanwhile.
void Recordset::AddNew()
{
    RecordsetImpl &r = *impl_;
    r.Check();
    if (r.readOnly || r.table.isEmpty())
        RaiseDb(err::Other, QStringLiteral("The recordset does not support adding rows."));
    r.Flush();
    r.loaded = true; // a table opened on an index but never read: the new row stands alone
    r.editMode = adEditAdd;
    std::fill(r.pending.begin(), r.pending.end(), std::nullopt);
}

void Recordset::Update()
{
    impl_->Update();
}

// Drops the pending values. AddNew did not move the cursor, so the row that was current before it
// is current again.
void Recordset::CancelUpdate()
{
    impl_->Check();
    impl_->editMode = adEditNone;
    std::fill(impl_->pending.begin(), impl_->pending.end(), std::nullopt);
}

void Recordset::Delete()
{
    RecordsetImpl &r = *impl_;
    r.Check();
    if (r.readOnly || r.table.isEmpty())
        RaiseDb(err::Other, QStringLiteral("The recordset does not support deleting rows."));
    // The new row is not in the database yet, so dropping its values is all there is to do.
    if (r.editMode == adEditAdd) {
        CancelUpdate();
        return;
    }
    r.editMode = adEditNone;
    std::fill(r.pending.begin(), r.pending.end(), std::nullopt);
    if (!r.Live(r.pos))
        RaiseNoCurrentRow();
    const std::uint32_t row = r.view[r.pos];
    sqlite3_stmt *st =
        r.conn->Cached(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(QuoteIdent(r.table)), Context::Query);
    sqlite3_bind_int64(st, 1, r.rowids[row]);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        RaiseSqlite(r.conn->db, rc, Context::Query);
    // Flagged only once the database has deleted the row. The cursor stays on it, so reading a
    // field raises until the caller moves.
    r.deleted[row] = 1;
}

int Recordset::EditModeValue() const
{
    return impl_->editMode;
}

// Equal-key searches ask the database for just the matching rows; the other options scan the whole
// table in index order and leave the cursor past the end when nothing fits.
void Recordset::Seek(const std::vector<Variant> &keysIn, int option)
{
    RecordsetImpl &r = *impl_;
    r.Check();
    if (!r.tableDirect || r.indexCols.empty())
        RaiseDb(err::Other, QStringLiteral("Seek needs a table opened directly with an index."));
    // Fewer values than index columns are allowed, and only those leading columns are compared.
    if (keysIn.empty() || keysIn.size() > r.indexCols.size())
        RaiseDb(err::Other, QStringLiteral("Seek takes one value for each column of the index."));
    r.Flush();
    const TableInfo *info = r.conn->Table(r.table);
    if (!info)
        RaiseDb(err::FileVanished, QStringLiteral("The table '%1' is gone.").arg(r.table));
    std::vector<Variant> keys;
    std::vector<int> cols;
    for (size_t i = 0; i < keysIn.size(); ++i) {
        // Serves as a field index as well, because Open makes one field for each catalogue column
        // in the same order.
        const int c = info->Find(r.indexCols[i].Name);
        cols.push_back(c);
        keys.push_back(NormaliseFor(info->columns[c].kind, keysIn[i]));
        // A Null sought in a Yes/No column stays Null whatever NormaliseFor makes of it, so that
        // the search asks for IS NULL.
        if (info->columns[c].kind == Kind::YesNo && keysIn[i].IsNull())
            keys.back() = Variant::Null();
    }
    if (option == adSeekFirstEQ || option == adSeekLastEQ) {
        // The rows that hold the key, in index order.
        QStringList conds;
        std::vector<Variant> bound;
        for (size_t i = 0; i < keys.size(); ++i) {
            // In SQL nothing equals NULL, so it needs its own test and binds no value: the keys 5
            // and Null on columns A and B give A = ? AND B IS NULL with 5 alone bound.
            if (keys[i].IsNull()) {
                conds << QuoteIdent(r.indexCols[i].Name) + QStringLiteral(" IS NULL");
            } else {
                conds << QuoteIdent(r.indexCols[i].Name) + QStringLiteral(" = ?");
                bound.push_back(keys[i]);
            }
        }
        r.loaded = true;
        // Marks the snapshot as partial, so that a later move or count brings back the whole table
        // and finds this row again. A filter or sort already set still applies to the rows found.
        r.narrowed = true;
        r.LoadTable(QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")), bound);
        if (!r.view.empty())
            r.pos = option == adSeekFirstEQ ? 0 : long(r.view.size()) - 1;
        else
            r.pos = 0;
        return;
    }
    // The scan relies on the whole table standing in index order, so a filter or a sort is dropped
    // and the rows are read again.
    if (!r.loaded || r.narrowed || r.criterion || !r.sortKeys.empty()) {
        r.loaded = true;
        r.narrowed = false;
        r.criterion.reset();
        r.sortKeys.clear();
        r.filter.clear();
        r.sort.clear();
        r.LoadTable(QString(), {});
    }
    // Above zero means that the row comes after the key in the index, whichever way a column runs:
    // in a descending column, 3 against the key 5 compares as -1 and is turned into 1.
    auto cmp = [&](std::uint32_t row) {
        for (size_t i = 0; i < keys.size(); ++i) {
            int c = CompareVariants(r.GetCell(size_t(row) * r.ncols + cols[i]), keys[i]);
            if (r.indexCols[i].Order == adSortDescending)
                c = -c;
            if (c != 0)
                return c;
        }
        return 0;
    };
    const long n = long(r.view.size());
    long found = n;
    // With index values 10, 20, 20, 30 and the key 20, adSeekAfterEQ stops at place 1 and
    // adSeekAfter at place 3; scanning from the end, adSeekBeforeEQ stops at place 2 and
    // adSeekBefore at place 0.
    if (option == adSeekAfterEQ || option == adSeekAfter) {
        for (long i = 0; i < n; ++i) {
            const int c = cmp(r.view[i]);
            if (c > 0 || (c == 0 && option == adSeekAfterEQ)) {
                found = i;
                break;
            }
        }
    } else if (option == adSeekBeforeEQ || option == adSeekBefore) {
        for (long i = n - 1; i >= 0; --i) {
            const int c = cmp(r.view[i]);
            if (c < 0 || (c == 0 && option == adSeekBeforeEQ)) {
                found = i;
                break;
            }
        }
    } else {
        RaiseDb(err::Other, QStringLiteral("Unknown seek option %1.").arg(option));
    }
    r.pos = found;
}

// Takes field names separated by commas, each with an optional ASC or DESC; an empty text returns
// to the loaded order.
void Recordset::SetSort(const QString &sort)
{
    RecordsetImpl &r = *impl_;
    r.Check();
    r.Flush();
    r.EnsureLoaded();
    std::vector<std::pair<int, bool>> keys;
    for (const QString &part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString p = part.trimmed();
        bool desc = false;
        // The space before the word is part of the test, so a field whose name merely ends in
        // "desc" is not cut.
        if (p.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            desc = true;
            p.chop(5);
        } else if (p.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            p.chop(4);
        }
        p = p.trimmed();
        if (p.startsWith(QLatin1Char('[')) && p.endsWith(QLatin1Char(']')))
            p = p.mid(1, p.size() - 2);
        const int f = r.FieldIndex(p);
        if (f < 0)
            RaiseDb(err::ItemNotFound, QStringLiteral("Item cannot be found in the collection: field '%1'.").arg(p));
        keys.emplace_back(f, desc);
    }
    // Taken over only when every name was found: an unknown one raises above and the old sort
    // stays. Rebuild then moves the cursor to the first row.
    r.sortKeys = keys;
    r.sort = sort;
    r.Rebuild();
}

QString Recordset::Sort() const
{
    return impl_->sort;
}

void Recordset::SetFilter(const QString &filter)
{
    RecordsetImpl &r = *impl_;
    r.Check();
    r.Flush();
    r.EnsureLoaded();
    // A blank text or "0" removes the filter. Parse raises before the assignment, so criteria that
    // cannot be read leave the old filter working.
    r.criterion = filter.trimmed().isEmpty() || filter.trimmed() == QLatin1String("0") ? nullptr : r.Parse(filter);
    r.filter = r.criterion ? filter : QString();
    r.Rebuild();
}

QString Recordset::Filter() const
{
    return impl_->filter;
}

// Searches from the current row, which with `skip` 0 is itself tested; to find the next match a
// caller passes 1. With the cursor at place 4, a backward search skipping 1 starts at place 3.
void Recordset::Find(const QString &criteria, long skip, int direction)
{
    RecordsetImpl &r = *impl_;
    r.Check();
    r.Flush();
    r.EnsureLoaded();
    const std::unique_ptr<Criterion> c = r.Parse(criteria);
    const long n = long(r.view.size());
    const long step = direction == adSearchBackward ? -1 : 1;
    long i = r.pos;
    // From before the first row, a forward search starts at the first row and a backward one has
    // nothing to test.
    if (i < 0)
        i = step > 0 ? 0 : -1;
    // Past the end it is the other way round: a backward search starts at the last row and a
    // forward one ends at once.
    if (i >= n)
        i = step > 0 ? n : n - 1;
    i += step * skip;
    for (; i >= 0 && i < n; i += step) {
        if (!r.deleted[r.view[i]] && r.Matches(*c, r.view[i])) {
            r.pos = i;
            return;
        }
    }
    // Without a match the cursor goes off the end it was heading for, so Eof or Bof tells the
    // caller.
    r.pos = step > 0 ? n : -1;
}

// Measures the memory reserved, not the part in use, and does not cause unread rows to be loaded.
// The 4 is the size of a row number.
size_t Recordset::SnapshotBytes() const
{
    const RecordsetImpl &r = *impl_;
    return r.tags.capacity() + r.cells.capacity() * sizeof(std::uint64_t) + r.arena.capacity() +
           r.rowids.capacity() * sizeof(sqlite3_int64) + r.deleted.capacity() + r.natural.capacity() * 4 +
           r.view.capacity() * 4;
}

} // namespace zv::db
