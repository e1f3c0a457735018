#pragma once
// A connection to one portfolio file. Opening never creates a file (only Catalog::Create does).
// Statements are written in the portfolio's query dialect with `?` for every outside value.
#include "db/Types.h"
#include "runtime/Value.h"

#include <memory>
#include <vector>

namespace zv::db {

struct ConnectionImpl;
class Recordset;

// Part of the text with which Open refuses a Jet file of the Windows program, so callers can tell it.
inline constexpr char JetFileRefused[] = "it is a Jet database written by the Windows program";

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Provider text ("Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=..."), connection string
    // (a path, or "Provider=...;Data Source=<path>;..."), mode (3 read/write, 1 read), cursor location.
    void SetProvider(const QString &provider) { provider_ = provider; }
    QString Provider() const { return provider_; }
    void SetConnectionString(const QString &text) { connectionString_ = text; }
    QString ConnectionString() const { return connectionString_; }
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }
    void SetCursorLocation(int location) { cursorLocation_ = location; }
    int CursorLocation() const { return cursorLocation_; }

    // 76 for a missing path, 75 for one that cannot be read or written, -2147467259 for a file that
    // is not a portfolio (empty, truncated, another format, a Jet file); such a file is never touched.
    // A commit cut by a crash (a hot journal beside the file) is rolled back first, as SQLite does.
    void Open(const QString &connectionString = QString());
    void Close();
    bool IsOpen() const;
    int State() const { return IsOpen() ? adStateOpen : adStateClosed; }
    QString Path() const;

    // Runs one statement; returns the number of rows it changed.
    long Execute(const QString &sql, const std::vector<Variant> &params = {});

    // Copies every row of `table` in the portfolio file `sourcePath` into this file's table of that
    // name, columns paired by name (an upgraded file holds its added columns in another order). Both
    // are values, never statement text; the table must exist in both files. Returns the rows copied.
    long CopyRowsFrom(const QString &sourcePath, const QString &table);

    // Nested transactions: the outermost is BEGIN IMMEDIATE, inner ones savepoints.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int TransactionLevel() const;

    // Reads between these two see one state of the file under one lock of it: outside a transaction
    // each statement would take and drop a lock of its own, and the schema's check one more. For reads
    // only (a transaction begun meanwhile ends them first); inside a transaction both do nothing.
    void BeginReads();
    void EndReads();

    // Checks the open file ("ok", or the first problem found).
    QString IntegrityCheck();

    // Lets go of the file's pages kept from earlier reads; a later read takes them from the file again.
    // For after a large read whose rows are held elsewhere, so the cache and the rows are not both kept.
    void ReleaseCache();
    // For such a read: its pages pass through a cache of SQLite's default size, each one's memory taken
    // again by a later page, instead of fresh memory for every page of a scan; false restores the cache.
    void SetPassingCache(bool passing);

    std::shared_ptr<ConnectionImpl> Impl() const { return impl_; }

private:
    std::shared_ptr<ConnectionImpl> impl_;
    QString provider_ = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    QString connectionString_;
    int mode_ = 3;
    int cursorLocation_ = 3;
};

// A scoped read whose rows are held elsewhere once read: its pages pass through a small cache, let go
// at the end (Connection::SetPassingCache, ReleaseCache).
class PassingRead {
public:
    explicit PassingRead(Connection &connection) : connection_(connection) { connection_.SetPassingCache(true); }
    ~PassingRead();
    PassingRead(const PassingRead &) = delete;
    PassingRead &operator=(const PassingRead &) = delete;

private:
    Connection &connection_;
};

// Scoped transaction: rolls back when it leaves scope uncommitted.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void Commit();
    void Rollback();
    bool Active() const { return active_; }

private:
    Connection &connection_;
    bool active_ = false;
};

// Scoped reads under one lock (Connection::BeginReads).
class Reads {
public:
    explicit Reads(Connection &connection) : connection_(connection) { connection_.BeginReads(); }
    ~Reads();
    Reads(const Reads &) = delete;
    Reads &operator=(const Reads &) = delete;

private:
    Connection &connection_;
};

} // namespace zv::db
