#pragma once
// Brings an older portfolio file forward to the current schema, one step per version. Created by class
// id through the component registry for one UpdateDB call and released afterwards.
//
// Each step runs in a transaction of its own together with the stamp of its number in
// tblGlobal.db_version: a step that fails leaves the file as the step before it left it, stamped so,
// and the next opening starts again at the failed step. Work on whole files (compaction, moving or
// deleting files) runs after its step's commit, never inside a transaction.
#include "upgrade/UpdateInterface.h"

#include "com/Server.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class clsUpdate final : public zv::com::Object<clsUpdate, _clsUpdate> {
public:
    clsUpdate();

    // Runs the chain the stored version iVersion - 1 calls for. A step with its own handler shows its
    // failure and stops the chain without raising; the connection's own errors, a failing step without
    // a handler (28, 44) and a version whose steps this release lacks raise to the caller.
    void UpdateDB(std::int16_t &iVersion, QString &strDBPath) override;

    // Tests plant a fault here: called with the moved portfolio's copy before it is checked.
    static void (*AfterRelocationCopy)(const QString &copy);

    // The last step of the chain that starts at `first`; 0 when no chain starts there.
    static int ChainEnd(int first);

    // Copies the closed file byte for byte to "<title>.v<storedVersion>.zvb" in its folder (" (2)" and
    // so on before ".zvb" when that name is taken) and gives the copy's path. Raises 75 when no
    // complete copy can be made; nothing is left behind then.
    static QString KeepCopy(const QString &path, int storedVersion);

private:
    ~clsUpdate() override;

    struct Step {
        int number;
        void (clsUpdate::*work)();
        bool handled; // false: its failure raises out of UpdateDB after the rollback
        void (clsUpdate::*after)(); // file-level work once the step has committed; may be null
    };
    static const Step *FindStep(int number);

    // One step and its stamp in one transaction; false when it failed and the chain stops.
    bool RunStep(const Step &step);
    void Report(const QString &text) const;
    // What every closing message adds: where a moved portfolio now lives, and the copy kept.
    QString Afterword() const;

    void Update27();
    void Update28();
    void Update29();
    void Update30();
    void Update31();
    void Update32();
    void Update33();
    void Update34();
    void Update35();
    void Update36();
    void Update37();
    void Update38();
    void Update39();
    void Update40();
    void Update41();
    void Update42();
    void Update43();
    void Update44();
    void Update45();
    void Update46();
    void Update47();
    void UpdateVersion(std::int16_t version);

    // File work after the commit of steps 27, 30 and 37.
    void Finish27();
    void RemoveBankingLayout();
    void Finish37();
    // The screen shots into the portfolio's folder under the root, their rows renamed.
    void MoveScreenShots(zv::db::Catalog &catalog);
    void CompactInPlace();
    // The portfolio's path under the root for `title`: "<root><title>/<title>.zvd".
    QString RelocatedPath(const QString &title) const;
    // Codes longer than the version-37 column are cut; two codes that would become one stop the step.
    void CutLongCodes();
    // The Layouts folder beside the portfolio when the file lies in a folder of its own; "" otherwise.
    QString OwnLayoutsFolder() const;

    QString DbPath;
    std::unique_ptr<zv::db::Connection> UpdateConnection;
    QString StepSql;
    QString copyPath_; // the copy UpdateDB kept of the file, "" when none
    QStringList cutCodes_; // "<old> to <new>" for each code step 37 shortened
    std::vector<std::pair<QString, QString>> oldPictures_; // screen shots step 27 copied (old, copy), the
                                                           // old deleted once the file is kept
    QString movedTo_; // where step 27 moved the file, "" when it stayed
    QStringList copiedOnly_; // pictures outside the portfolio's folder and its screen-shot folder: copied, left
    QStringList notMoved_; // files named by screen-shot rows that are no pictures: left, rows unchanged
    int first_ = 0; // the chain's first step
};
