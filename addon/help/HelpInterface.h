#pragma once
// The help object's interface as the program calls it. The program does not link the add-on library:
//
//     auto help = zv::com::CreateObject<_clsHelp>(zv::com::CLSID_clsHelp);
//     help->SetCHMFile(zv::ui::ProgramFolder() + "/Zorvane.qhc");
//     help->SetHHTopicID(35);
//     help->SetHHWindow("Main");
//     help->HHDisplayTopicID();
//
// The help file is a Qt Help collection (Zorvane.qhc beside its Zorvane.qch). A name ending in ".chm" names
// the collection of the same base name, so "Zorvane.chm" and "Zorvane.qhc" mean the same file. Every
// display member shows the one help window of the process; HHClose closes it.
#include "com/ClassIds.h"
#include "com/Com.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>

class QObject;
class QWidget;

enum PopupType : std::int32_t {
    HH_CHM_POPUP = 1, // text number HHPopupID of the text-popup file HHPopupFile inside the help file
    HH_RESOURCE_POPUP = 2, // a string resource of the library (it carries none: the call raises 326)
    HH_TEXT_POPUP = 4, // HHPopupText
};

// Minimum releases for HHVerifyMinConfig.
enum HHVersion : std::int32_t {
    HH_1_0 = 16,
    HH_1_1 = 17,
    HH_1_1A = 18,
    HH_1_1B = 19,
    HH_1_2 = 20,
    HH_1_21 = 21,
    HH_1_21A = 22,
    HH_1_22 = 23,
    HH_1_3 = 24,
};
enum IEVersion : std::int32_t {
    IE_3_0 = 256,
    IE_3_0_OSR2 = 257,
    IE_3_01 = 258,
    IE_3_02 = 259,
    IE_4_0_PP2 = 260,
    IE_4_0 = 261,
    IE_4_01 = 262,
    IE_4_01_SP1 = 263,
    IE_4_01_SP2 = 264,
    IE_5_0_Beta1 = 265,
    IE_5_0_Beta2 = 266,
    IE_5_0 = 267,
    IE_5_0A = 268,
    IE_5_0B = 269,
    IE_5_0C = 270,
};
enum HHWIN_NAVTAB_ : std::int32_t { HHWIN_NAVTAB_TOP = 0, HHWIN_NAVTAB_LEFT = 1, HHWIN_NAVTAB_BOTTOM = 2 };

// No member raises, except HHDisplayPopup for a resource popup. Failures show the object's own message
// boxes (caption "Zorvane Help") through the message seam.
class _clsHelp : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_clsHelp;

    // Fields callers may keep here; the object never reads them.
    virtual QObject *frm() const = 0;
    virtual void Setfrm(QObject *value) = 0;
    virtual std::int32_t hwnd() const = 0;
    virtual void Sethwnd(std::int32_t value) = 0;
    virtual std::int32_t lpPrevWndFunc() const = 0;
    virtual void SetlpPrevWndFunc(std::int32_t value) = 0;

    // CallingForm owns the help window while HHShowOnTop is set.
    virtual void HHDisplayTopicURL(QWidget *CallingForm = nullptr) = 0;
    virtual void HHDisplayTopicID(QWidget *CallingForm = nullptr) = 0;
    virtual void HHDisplaySearch(QWidget *CallingForm = nullptr) = 0;
    virtual void HHDisplayKeyword(QWidget *CallingForm = nullptr) = 0;
    virtual void HHDisplayIndex(QWidget *CallingForm = nullptr) = 0;
    virtual void HHDisplayContents(QWidget *CallingForm = nullptr) = 0;
    // Associative links are looked up among the index keywords: the help file has no separate list.
    virtual void HHDisplayALink(QWidget *CallingForm = nullptr) = 0;
    // Registration of a help file under HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\HTML Help in our
    // settings store. Both leave the caller's variable holding the bare file name when they act.
    virtual void HHRegister(QString &FileToRegister) = 0;
    virtual void HHUnRegister(QString &FileToUnRegister) = 0;
    // Empty for an empty name, else False; the result is in HHRegFileName, HHRegFilePath, HHRegFileExists.
    virtual zv::Variant HHCheckRegistry(QString &FileToCheck) = 0;
    virtual void HHClose() = 0;
    // "zorvane.txt" for 2, else "".
    virtual QString HHSetHelpFile(std::int16_t intSelHelpFile) = 0;
    virtual void HHDisplayPopup(QWidget *CallingForm) = 0;
    // Puts the application into What's-This mode.
    virtual void HHInvokeWhatsThisHelp(QWidget *CallingForm) = 0;
    virtual bool HHVerifyMinConfig(::HHVersion &MinHHVersion, ::IEVersion &MinIEVersion) = 0;
    // A bare name is looked for in the registered folder, else in the library's folder, and FileToFind
    // then holds the full path.
    virtual bool EnsureFileExists(QString &FileToFind) = 0;
    // True when HKEY_LOCAL_MACHINE\<key_name> exists and may be written.
    virtual bool GetKeyInfo(const QString &key_name, std::int16_t indent = 0) = 0;
    // 0 on this system: it is none of the Windows families.
    virtual std::int32_t GetWindowsVersion() = 0;

    virtual void SetHHWindow(const QString &value) = 0;
    virtual QString HHWindow() const = 0;
    virtual void SetHHTopicURL(const QString &value) = 0;
    virtual QString HHTopicURL() const = 0;
    virtual void SetHHTopicID(std::int32_t value) = 0;
    virtual std::int32_t HHTopicID() const = 0;
    virtual void SetHHMsgTitle(const QString &value) = 0;
    virtual QString HHMsgTitle() const = 0;
    virtual void SetHHMsgText(const QString &value) = 0;
    virtual QString HHMsgText() const = 0;
    virtual void SetHHKeyword(const QString &value) = 0;
    virtual QString HHKeyword() const = 0;
    virtual void SetHHDefaultURL(const QString &value) = 0;
    virtual QString HHDefaultURL() const = 0;
    virtual void SetHHALink(const QString &value) = 0;
    virtual QString HHALink() const = 0;
    virtual void SetCHMFile(const QString &value) = 0;
    virtual QString CHMFile() const = 0;
    virtual void SetHHShowOnTop(bool value) = 0;
    virtual bool HHShowOnTop() const = 0;
    virtual QString HHRegFileName() const = 0;
    virtual QString HHRegFilePath() const = 0;
    virtual bool HHRegFileExists() const = 0;
    virtual void SetHHPopupFile(const QString &value) = 0;
    virtual void SetHHPopupID(std::int32_t value) = 0;
    virtual void SetHHPopupText(const QString &value) = 0;
    virtual void SetHHPopupType(PopupType value) = 0;
    virtual void SetHHPopupTextColor(std::int32_t value) = 0;
    virtual void SetHHPopupBackColor(std::int32_t value) = 0;
    virtual void SetHHPopupCustomTextColor(std::int32_t value) = 0;
    virtual void SetHHPopupCustomBackColor(std::int32_t value) = 0;
    virtual void SetHHPopupCustomColors(bool value) = 0;
    virtual bool HHPopupCustomColors() const = 0;
    virtual void SetHHPopupTextFont(const QString &value) = 0;
    virtual void SetHHPopupTextSize(const QString &value) = 0;
    virtual void SetHHPopupTextBold(bool value) = 0;
    virtual void SetHHPopupTextItalic(bool value) = 0;
    virtual void SetHHPopupTextUnderline(bool value) = 0;
    // Probes: the help engine's and the web engine's library versions ("6.04.02.00"), their release names.
    virtual bool HHInstalled() = 0;
    virtual QString HHVersion() = 0;
    virtual QString IEVersion() = 0;
    virtual QString HHFriendlyName() = 0;
    virtual QString IEFriendlyName() = 0;

    // The process's help window, or null when none is open.
    virtual QWidget *HelpWindow() const = 0;
};
