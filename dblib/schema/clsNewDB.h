#pragma once
// Creates new, empty portfolio files. Created by class id through the component registry; tests and
// tools may also make one directly, with the current schema or a definition list of their own.
#include "schema/NewDBInterface.h"
#include "schema/SchemaDefs.h"

#include "com/Server.h"
#include "db/Catalog.h"
#include "runtime/Error.h"

#include <memory>

class clsNewDB final : public zv::com::Object<clsNewDB, _clsNewDB> {
public:
    clsNewDB();
    explicit clsNewDB(schema::Definitions definitions);

    long CreateMDB(const QString &strPath) override;

private:
    ~clsNewDB() override;

    void CreateTables();
    void CreateViews();
    void CreateProcedures();
    void CreateIndexes();
    void CreateKeys();

    // Shows the step's one box and keeps the first error for CreateMDB's result.
    void Report(const zv::Error &error, const QString &routine);

    schema::Definitions definitions_;
    std::unique_ptr<zv::db::Catalog> FileCatalog;
    long firstError_ = 0;
};
