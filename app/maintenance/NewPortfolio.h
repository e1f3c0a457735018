#pragma once
// A new portfolio file made beside the open one from its reference data: the name rule, the path,
// and a creation that never leaves a half-made file at the path.
#include <QString>
#include <functional>

namespace maintenance {

// The characters a portfolio name loses, in the order they are removed.
QString NameCharactersRemoved();
// The typed name without those characters.
QString PortfolioNameOf(const QString &typed);

struct NewPortfolioPlace {
    QString fileName; // "Alpha.zvd"; a name already ending ".zvd" (any case) ends so, in small letters
    QString folder; // the portfolio's folder in the working folder, ending "/"
    QString path; // folder + fileName
};
// Where a portfolio named `name` lives in the working folder `workingPath` (ending "/").
NewPortfolioPlace NewPortfolioPlaceFor(const QString &workingPath, const QString &name);

// Names that give no folder of their own inside the working folder, or a hidden one: empty after
// stripping, and names whose folder (the file name without ".zvd") would be empty or start with a dot.
bool IsUsablePortfolioName(const QString &name);
// "" when a portfolio of the stripped name `name` can be made in `workingPath`; otherwise the message
// that says why not: no name, a control character, a backslash, a name IsUsablePortfolioName refuses
// (each said for what it is), or one too long for the portfolio's files: a name of each, or the whole
// path the database opens, the working folder's links resolved and the longest work file included.
QString PortfolioNameFault(const QString &workingPath, const QString &name);

// The groups of reference data the user may copy; a finance provider, system and account not copied
// get one default row each.
struct CopyChoice {
    bool codes = true;
    bool brokers = true;
    bool rules = true;
    bool finance = true;
    bool accounts = true;
    bool systems = true;
};

// Creates the portfolio file `target` from the open portfolio file `source`: the folders, the empty
// file made by the database library, the chosen groups and the tables always copied. The file is
// built under a work name in the target's folder and renamed onto `target` only when complete, so
// an existing portfolio there is replaced in one step or not at all; on failure the work file is
// removed, so are the folders it made, and the error raised. A target whose folder or file name holds a
// control character or a backslash, or whose files' paths would be too long, raises 52 before anything
// is made. `password` opens the new file as the
// program opens portfolios. `progress` hears each step done of the steps there are, and the windows
// are served after it.
void CreatePortfolio(const QString &target, const QString &source, const CopyChoice &choice, const QString &password,
                     const std::function<void(int done, int steps)> &progress = {});

} // namespace maintenance
