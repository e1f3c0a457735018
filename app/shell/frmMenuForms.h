#pragma once
// What the menu, start centre, alarms, alert and browser windows share: their registration by name,
// their place in the main window's document area, and the product's web addresses.
#include <QSize>
#include <QString>
#include <Qt>

class QWidget;

namespace ShellWindows {

// Registers frmMenu, frmLogin, frmAlarm, frmAlert and frmBrowser with the Forms registry.
void Register();

// Puts `window` into the main window's document area when there is a main window.
void Dock(QWidget *window, Qt::WindowFlags flags = {});
// The inner size of the document area in pixels; empty without a main window.
QSize DocumentAreaSize();

// The product's pages ("Config" values with the program's own defaults).
QString WebSite();
QString TutorialsPage();
QString ReferFriendPage();

} // namespace ShellWindows
