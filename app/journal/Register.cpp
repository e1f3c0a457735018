#include "journal/Register.h"

#include "common/faces/frmFindNotesFace.h"
#include "common/faces/frmNotesFace.h"
#include "common/modForms.h"
#include "journal/frmFindNotes.h"
#include "journal/frmNotes.h"
#include "journal/frmViewGraphs.h"
#include "journal/frmViewGraphsFace.h"
#include "journal/frmWatchList.h"

namespace journal {

void Register()
{
    Forms::registerForm(QStringLiteral("frmWatchList"), [] { return new frmWatchList; });
    Forms::registerForm(frmNotesFace::Name, [] { return new frmNotes; });
    Forms::registerForm(frmFindNotesFace::Name, [] { return new frmFindNotes; });
    Forms::registerForm(frmViewGraphsFace::Name, [] { return new frmViewGraphs; });
}

} // namespace journal

// The program loads this folder's library when a window of it is first asked for, and makes its windows
// known through this.
extern "C" Q_DECL_EXPORT void zvRegisterJournalWindows()
{
    journal::Register();
}
