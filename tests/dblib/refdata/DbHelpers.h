#pragma once
// Small readers over a portfolio file for the reference-row tests.
#include "db/Connection.h"
#include "db/Recordset.h"
#include "schema/clsNewDB.h"

#include "com/Com.h"
#include "runtime/Value.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testdb {

inline std::unique_ptr<zv::db::Connection> OpenPortfolio(const QString &path)
{
    auto conn = std::make_unique<zv::db::Connection>();
    conn->Open(path);
    return conn;
}

// A new, empty portfolio file with the current schema.
inline std::unique_ptr<zv::db::Connection> NewPortfolio(const QString &path)
{
    const auto newDB = zv::com::ComPtr<clsNewDB>::Attach(new clsNewDB());
    EXPECT_EQ(newDB->CreateMDB(path), 0);
    return OpenPortfolio(path);
}

inline std::vector<zv::Variant> Values(zv::db::Connection &conn, const QString &sql,
                                       const std::vector<zv::Variant> &params = {})
{
    zv::db::Recordset rs;
    rs.Open(sql, conn, params);
    std::vector<zv::Variant> out;
    for (; !rs.Eof(); rs.MoveNext())
        out.push_back(rs.Fields(0).Value());
    return out;
}

// The first column of the first row; Empty when there is none.
inline zv::Variant Scalar(zv::db::Connection &conn, const QString &sql, const std::vector<zv::Variant> &params = {})
{
    const auto v = Values(conn, sql, params);
    return v.empty() ? zv::Variant() : v.front();
}

// `table` and `where` are the tests' own constant texts.
inline int Count(zv::db::Connection &conn, const QString &table, const QString &where = QString())
{
    QString sql = "SELECT * FROM " + table;
    if (!where.isEmpty())
        sql += " WHERE " + where;
    zv::db::Recordset rs;
    rs.Open(sql, conn, {});
    return int(rs.RecordCount());
}

inline void Exec(zv::db::Connection &conn, const QString &sql, const std::vector<zv::Variant> &params = {})
{
    conn.Execute(sql, params);
}

} // namespace testdb
