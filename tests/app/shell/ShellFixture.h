#pragma once
// The program's surroundings for one shell test: its own settings store, documents, data and
// desktop folders, a fixed clock, answered messages and dialogs, recorded exits and desktop requests,
// and portfolios made with the database library.
#include "TempDir.h"
#include "ui/Desktop.h"
#include "ui/Exit.h"
#include "ui/TestBackend.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "<documents>/My Zorvane Portfolio/"
    QString Working() const;
    QString Docs() const { return dir.file("docs"); }
    QString File(const QString &name) const { return dir.file(name); }

    struct Global {
        QVariant version = QStringLiteral("47"); // null QVariant: a Null db_version
        QString owner = QStringLiteral("Pat Example");
        bool includeFees = true;
        std::optional<int> lastBackupDaysAgo; // none: LastBackup is Null
        bool withRow = true;
        QVariant taxName; // null: Null column
    };
    // A portfolio file at `path` with a tblGlobal row as described, and a default account `accountId`
    // (0: none).
    QString MakePortfolio(const QString &path, const Global &global, int accountId = 0);
    QString MakePortfolio(const QString &path) { return MakePortfolio(path, Global{}); }
    QString StoredVersion(const QString &path);
    // A database of another program at `path`: one table of its own and no tblGlobal.
    QString MakeForeignDatabase(const QString &path);

    QString Setting(const QString &section, const QString &name) const;
    void SetSetting(const QString &section, const QString &name, const QString &value);

    // The real libraries from the program folder, then FakeUpdate.so as the upgrade class.
    void RegisterFakeUpdate(const QString &plan, const QString &moveTo = QString());
    QStringList UpdateCalls() const;

    // Closes whatever start-up left open, as the shut-down does.
    void ShutDownProgram();
    // Lets deferred deletions and queued events run.
    static void Drain();

    QStringList Messages() const;

    zvtest::TempDir dir;
    zv::ui::TestBackend ui;
    std::unique_ptr<zv::ui::ExitRecorder> exits;
    std::unique_ptr<zv::ui::DesktopRecorder> desktop;
};
