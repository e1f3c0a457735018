#pragma once
// Rows and templates for the report engine's tests.
#include "ErrorOf.h"
#include "QStringPrinter.h"
#include "TempDir.h"
#include "report/Report.h"
#include "runtime/Regional.h"

#include <gtest/gtest.h>

namespace reporttest {

using zv::Date;
using zv::Variant;
using zv::report::Report;
using zv::report::RowTable;
using zvtest::ErrorOf;

// Columns from "a|b|c", rows of values.
inline RowTable Rows(const QString &columns, const std::vector<std::vector<Variant>> &rows)
{
    RowTable t;
    for (const QString &c : columns.split(QLatin1Char('|')))
        t.AddColumn(c);
    for (const auto &r : rows)
        t.AddRow(r);
    return t;
}

// Template text: the header line, the given body, the end line.
inline QString Rpt(const QString &body)
{
    return QStringLiteral("zvreport 1\n") + body + QStringLiteral("\nend\n");
}

// Every text of every page, in order.
inline QStringList AllTexts(Report &r)
{
    QStringList out;
    for (const auto &p : r.Pages())
        out << p.Texts();
    return out;
}

// Pins the regional settings to the built-in defaults for a test.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    zvtest::TempDir dir;
};

} // namespace reporttest
