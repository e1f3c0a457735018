#pragma once
// The program's windows by design name. Windows hold no references to one another: a window that needs
// another asks for it by name here. A window that no part of the program has registered yet is simply
// not found, exactly as when it is not open.
//
// "Loaded" means constructed (hidden included) and not yet destroyed. Every window enters the
// load-ordered list when it is constructed and leaves it when it is destroyed.
#include "common/Globals.h"
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <optional>

namespace Forms {

using Factory = std::function<QWidget *()>;

// Makes the window `name` creatable by LoadForm/NewForm. A second registration replaces the first.
void registerForm(const QString &name, Factory factory);
void unregisterForm(const QString &name);
bool IsRegistered(const QString &name);
// The factory of a window that lives in a library of its own (one that links what no other window needs,
// such as the web engine or the charts): the library, a file of the program folder, is loaded when the
// window is first made, and its C function `creator` makes the window. When the library cannot be
// loaded the factory gives null, and the log says why under `name`.
Factory FromLibrary(const QString &name, const QString &file, const char *creator);
// A library of the program folder whose C function `registrar` makes more windows known. The libraries
// added are loaded, in the order added, the first time a window is asked for or asked about that no
// loaded library has made known, so that a start needs none of them. A library that cannot be loaded is
// logged, and its windows stay unknown.
void AddWindowLibrary(const QString &file, const char *registrar);
// Loads every library added and not loaded yet, in the order added.
void LoadWindowLibraries();
// Every registered design name, sorted (the windows of every added library among them).
QStringList RegisteredNames();

// The first loaded window of that design name, or a new one when none is loaded; nullptr when the
// window is not registered. A new window is created hidden.
QWidget *LoadForm(const QString &name);
// Always a new instance (several instances of one window may be open); nullptr when not registered.
QWidget *NewForm(const QString &name);
// LoadForm and NewForm for a command that opens the window: a window no part of the program has
// registered is logged (the log only) under the caller's module and routine with the window's name.
QWidget *LoadFormFor(const QString &name, const QString &module, const QString &routine);
QWidget *NewFormFor(const QString &name, const QString &module, const QString &routine);

// Puts `window` into the load-ordered list under `designName` (also set as its object name when it has
// none). Windows call it from their constructor; calling it again changes nothing.
void Enter(QWidget *window, const QString &designName);
// The loaded windows, earliest loaded first.
QList<QWidget *> Loaded();
// The design name a window entered with.
QString DesignName(const QWidget *window);

// Unload: the window leaves the list at once, is closed and destroyed when control returns to the
// event loop (never under its own running handler). A window whose BusyProperty is true is left as it
// is: it is in the middle of work that runs to its end (the trade view's price update).
inline constexpr char BusyProperty[] = "zvBusy";
void Unload(QWidget *window);
// Unloads every loaded window, latest first.
void UnloadAll();

// Shows `window` modally and returns when it has been hidden or destroyed.
void ShowModal(QWidget *window);

// Calls `member` of another window by name, converting the arguments to the types its declaration
// takes, as a late-bound call would. False, and nothing called, when the window has no such member
// taking that many arguments (at most ten) or an argument does not convert.
bool CallByName(QObject *target, const char *member, const QVariantList &args = {});
// The same, handing back what the member returned (an invalid value for a member returning nothing);
// nothing when no member was called.
std::optional<QVariant> CallByNameResult(QObject *target, const char *member, const QVariantList &args = {});

} // namespace Forms

// ---- faces
// A window that others call has a face: a small header beside it (frmTradeFace.h beside frmTrade.h)
// holding its form name, the names of the members and hidden labels callers use, and typed wrappers
// that call them by name through this registry, so a window that is not loaded still does nothing.
// ZV_FACE_NAME declares such a name once; the window's own source checks each with ZV_FACE_CHECK,
// so a name the window does not have breaks the build.
#define ZV_FACE_NAME(member) inline constexpr char member[] = #member
#define ZV_FACE_CHECK(Window, Face, member)                                                                            \
    static_assert(sizeof(&Window::member) > 0 && sizeof(Face::names::member) > 1, #Window " lacks " #member)

namespace Forms {
// Sets the text of the child `label` (a hidden label or box a caller writes into; a multi-line box
// its plain text); false when there is none.
bool SetChildText(QWidget *window, const char *label, const QString &text);
} // namespace Forms

// The window left by the last IsLoaded that found one, or the last IsFormLoaded.

// True when that very window is loaded; leaves it in LoadedForm. When not found, LoadedForm is unchanged.
bool IsLoaded(QWidget *Window);
// True when a loaded window has exactly this design name (case counts); the earliest loaded is left in
// LoadedForm. LoadedForm is cleared first.
bool IsFormLoaded(const QString &FormName);
