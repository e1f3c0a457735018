#pragma once
// A real, empty portfolio made by the database library in a temporary folder and opened as the
// program's PortfolioConnection, with the seam's test double answering messages and the logger's
// entries collected.
#include "AppEnvironment.h"
#include "db/Connection.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Value.h"
#include "ui/TestBackend.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace zvtest {

// The logger's summary lines of the errors handed to it, one per error.
QStringList LoggedErrors();

class PortfolioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    zv::db::Connection &db();
    // Runs one statement with bound values.
    void exec(const QString &sql, const std::vector<zv::Variant> &params = {});
    zv::Variant scalar(const QString &sql, const std::vector<zv::Variant> &params = {});
    long count(const QString &table);
    // Every row and column of the tables, in stored order, as one text: two digests are equal exactly when
    // nothing in the tables has changed.
    QString digest(const QStringList &tables);

    std::unique_ptr<AppEnvironment> env;
    QString path;
    std::unique_ptr<zv::ui::TestBackend> ui;
};

} // namespace zvtest
