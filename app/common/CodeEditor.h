#pragma once
// The security code editor as the trade windows open it for a code the portfolio does not know.
#include <QString>
#include <functional>

class QComboBox;
class QObject;
class QWidget;

// The longest security code the portfolio stores (tblCodes.Code) and its boxes take.
constexpr int CodeLength = 10;

// Opens the code editor by name on the new code, the portfolio's default exchange and update method
// filled in and the company name focused; nothing when that window is not there. An editor open on
// another code, stored or new, starts afresh; one that holds this new code comes forward as typed. When
// the editor closes with Save, `saved` runs with the code as stored, unless `owner` has gone by then.
void ShowCodeEditorFor(const QString &code, QObject *owner = nullptr,
                       std::function<void(const QString &code)> saved = {});

// A new code's exchange and update method: the portfolio's defaults, whichever road opened the editor.
void SelectNewCodeDefaults(QComboBox *exchange, QComboBox *updateVia);

// The editor calls this once it has stored `code`: whoever opened it for that code hears of it.
void CodeEditorSaved(QWidget *editor, const QString &code);
