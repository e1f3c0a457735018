#pragma once
// The trade notes window as the windows that open a journal entry reach it: by name, from folders
// before its own. Every opening first puts the window back to its freshly loaded state, so nothing of
// the entry it showed before reaches a save of the new one; the entry it already shows comes forward as
// the trader typed it.
#include "common/ctlTopBar.h"
#include "common/modForms.h"

#include <QString>

namespace frmNotesFace {

inline const QString Name = QStringLiteral("frmNotes");

// The names callers use, checked against the window by its own source.
namespace names {
ZV_FACE_NAME(ResetEntry);
ZV_FACE_NAME(Shows);
ZV_FACE_NAME(Update);
ZV_FACE_NAME(LoadScreenShots);
ZV_FACE_NAME(SaveEntry);
ZV_FACE_NAME(lblRec_ID);
ZV_FACE_NAME(lblTrade_ID);
ZV_FACE_NAME(lblcode_ID);
ZV_FACE_NAME(lblCode);
} // namespace names

namespace detail {
// The loaded window when it shows the entry Update(id, byTrade) would show; null otherwise.
inline QWidget *Showing(int id, bool byTrade)
{
    if (!IsFormLoaded(Name))
        return nullptr;
    QWidget *notes = LoadedForm;
    const auto shows = Forms::CallByNameResult(notes, names::Shows, {id, byTrade});
    return shows && shows->toBool() ? notes : nullptr;
}

// The window, loaded and reset; null (logged under the caller) when it is not registered.
inline QWidget *Open(const QString &module, const QString &routine)
{
    QWidget *notes = Forms::LoadFormFor(Name, module, routine);
    if (notes)
        Forms::CallByName(notes, names::ResetEntry);
    return notes;
}

inline void Finish(QWidget *notes, const QString &code, const QString &caption)
{
    Forms::SetChildText(notes, names::lblCode, code);
    if (auto *bar = notes->findChild<ctlTopBar *>())
        bar->setCaption(caption);
}
} // namespace detail

// The entry of the trade `buyId` (a new one tied to the trade when it has none). Not shown yet.
inline QWidget *OpenForTrade(int buyId, const QString &code, const QString &caption, const QString &module,
                             const QString &routine)
{
    if (QWidget *shown = detail::Showing(buyId, true))
        return shown;
    QWidget *notes = detail::Open(module, routine);
    if (!notes)
        return nullptr;
    Forms::CallByName(notes, names::Update, {buyId, true});
    detail::Finish(notes, code, caption);
    return notes;
}

// The stored entry `notesId`.
inline QWidget *OpenForNote(int notesId, const QString &code, const QString &caption, const QString &module,
                            const QString &routine)
{
    if (QWidget *shown = detail::Showing(notesId, false))
        return shown;
    QWidget *notes = detail::Open(module, routine);
    if (!notes)
        return nullptr;
    Forms::CallByName(notes, names::Update, {notesId, false});
    detail::Finish(notes, code, caption);
    return notes;
}

// A new entry for the code `codeId` (0: looked up from `code` at the save) and, when `buyId` is above 0,
// for that trade.
inline QWidget *OpenNew(int codeId, int buyId, const QString &code, const QString &caption, const QString &module,
                        const QString &routine)
{
    QWidget *notes = detail::Open(module, routine);
    if (!notes)
        return nullptr;
    if (codeId > 0)
        Forms::SetChildText(notes, names::lblcode_ID, QString::number(codeId));
    if (buyId > 0)
        Forms::SetChildText(notes, names::lblTrade_ID, QString::number(buyId));
    detail::Finish(notes, code, caption);
    return notes;
}

// Stores the open window's entry and keeps the window open; its Notes_ID, or 0 when the save failed or
// the window is not loaded.
inline int SaveEntry()
{
    if (!IsFormLoaded(Name))
        return 0;
    const auto id = Forms::CallByNameResult(LoadedForm, names::SaveEntry);
    return id ? id->toInt() : 0;
}

// Lists the open window's screen shots again; nothing when it is not loaded.
inline void LoadScreenShots()
{
    if (IsFormLoaded(Name))
        Forms::CallByName(LoadedForm, names::LoadScreenShots);
}

} // namespace frmNotesFace
