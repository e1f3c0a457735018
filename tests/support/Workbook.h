#pragma once
// Reads back the first sheet of an .xlsx workbook: each cell's value, kind and number format, so
// tests can check what a spreadsheet program will show.
#include <QString>
#include <map>

namespace zvtest {

struct SheetCell {
    QString value; // a shared string resolved to its text
    QString type; // "n" a number, "s" a string, "b" a Boolean
    QString format; // the number format's code; empty for "General"
};

// The cells by reference ("A1", "B2" ...); empty when the workbook cannot be read.
std::map<QString, SheetCell> ReadSheet(const QString &xlsxPath);

} // namespace zvtest
