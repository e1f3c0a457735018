#pragma once
// Setting numbers of the data grid. The numbers are the ones the windows pass (Cell setting 6 is the
// back colour, Sort 2 descending ...), so a window's code reads as its algorithm does.
#include <QColor>

namespace zv::controls {

// Cell(setting, row, col[, row2, col2])
enum CellSetting {
    cpText = 0,
    cpTextStyle = 1,
    cpAlignment = 2,
    cpPicture = 3,
    cpPictureAlignment = 4,
    cpChecked = 5, // 1 checked, 2 unchecked, 0 no check box
    cpBackColor = 6,
    cpForeColor = 7,
    cpFontName = 11,
    cpFontSize = 12,
    cpFontBold = 13,
    cpFontItalic = 14,
    cpFontUnderline = 15,
    cpFontStrikethru = 16,
    cpValue = 18, // the text read as a number (0 when it is not one); set: the exact figure the text rounds
    cpTextDisplay = 19, // the text as drawn: formatted, or a keyed list's caption
    cpData = 20, // a value the program keeps with the cell
    cpCustomFormat = 21,
    cpLeft = 22, // cell rectangle in twips, relative to the grid
    cpTop = 23,
    cpWidth = 24,
    cpHeight = 25,
};

enum Alignment {
    alignLeftTop = 0,
    alignLeftCenter = 1,
    alignLeftBottom = 2,
    alignCenterTop = 3,
    alignCenterCenter = 4,
    alignCenterBottom = 5,
    alignRightTop = 6,
    alignRightCenter = 7,
    alignRightBottom = 8,
    alignGeneralTop = 9, // numbers right, text left
    alignGeneralCenter = 10,
    alignGeneralBottom = 11,
};

// ColDataType: the runtime's variant type numbers.
enum DataType { dtEmpty = 0, dtLong = 3, dtDouble = 5, dtCurrency = 6, dtDate = 7, dtString = 8, dtBoolean = 11 };

enum SortSetting {
    sortNone = 0,
    sortGenericAscending = 1,
    sortGenericDescending = 2,
    sortNumericAscending = 3,
    sortNumericDescending = 4,
    sortStringNoCaseAscending = 5,
    sortStringNoCaseDescending = 6,
    sortStringAscending = 7,
    sortStringDescending = 8,
};

enum SubtotalFunction {
    stNone = 0, // outline rows only
    stClear = 1, // removes every subtotal row
    stSum = 2,
    stPercent = 3, // the group's sum as a percentage of the grand sum
    stCount = 4,
    stAverage = 5,
    stMax = 6,
    stMin = 7,
};

enum SubtotalPositionSetting { stBelow = 0, stAbove = 1 };
enum OutlineBarSetting { outlineBarNone = 0, outlineBarComplete = 1, outlineBarSimple = 2 };
enum CollapsedSetting { outlineExpanded = 0, outlineSubtotals = 1, outlineCollapsed = 2 };

// ExplorerBar: what the header row lets the user do.
enum ExplorerBarSetting { ebNone = 0, ebSort = 1, ebMove = 2, ebSortAndMove = 3 };
enum SelectionModeSetting { selFree = 0, selByRow = 1, selByColumn = 2, selListBox = 3 };
enum FocusRectSetting { focusNone = 0, focusLight = 1, focusHeavy = 2 };
enum MergeSetting {
    mergeNever = 0,
    mergeFree = 1, // flagged rows merge across, flagged columns merge down
    mergeRestrictRows = 2, // only flagged rows merge (across)
    mergeRestrictColumns = 3, // only flagged columns merge (down)
    mergeRestrictAll = 4,
};
enum MergeCompareSetting { mcExact = 0, mcNoCase = 1, mcTrimNoCase = 2, mcIncludeNulls = 3 };
enum RedrawSetting { redrawNone = 0, redrawDirect = 1, redrawBuffered = 2 };
enum EditableSetting { edNone = 0, edKbd = 1, edKbdMouse = 2 };
enum AllowUserResizingSetting { resizeNone = 0, resizeColumns = 1, resizeRows = 2, resizeBoth = 3 };
enum ClearWhere { clearEverywhere = 0, clearScrollable = 1, clearSelection = 2 };
enum ClearWhat { clearEverything = 0, clearText = 1, clearFormatting = 2 };

// SaveGrid / LoadGrid
// fileLayout: fileAll of the fixed rows only: the columns, the settings and the header, no data rows.
enum FileSetting { fileAll = 0, fileData = 1, fileFormat = 2, fileExcel = 6, fileLayout = 16 };

// MousePointer
enum MousePointerSetting {
    mpDefault = 0,
    mpArrow = 1,
    mpCross = 2,
    mpIBeam = 3,
    mpHourglass = 11,
    mpNoDrop = 12,
    mpArrowHourglass = 13,
    mpHand = 54
};

// Mouse buttons and shift state in the mouse and key events.
enum MouseButton { mbLeft = 1, mbRight = 2, mbMiddle = 4 };
enum ShiftState { shShift = 1, shCtrl = 2, shAlt = 4 };

// Colours are the program's colour numbers: red in the lowest byte, then green, then blue; a number
// with the top bit set names a system colour (0x8000000F button face ...). -1: not set.
constexpr long kNoColor = -1;
constexpr long RGBColor(int r, int g, int b)
{
    return long(r & 0xFF) | (long(g & 0xFF) << 8) | (long(b & 0xFF) << 16);
}
namespace syscolor {
constexpr long ButtonFace = 0x8000000FL;
constexpr long WindowBackground = 0x80000005L;
constexpr long WindowText = 0x80000008L;
constexpr long Highlight = 0x8000000DL;
constexpr long HighlightText = 0x8000000EL;
constexpr long ApplicationWorkspace = 0x8000000CL;
constexpr long ButtonText = 0x80000012L;
constexpr long GrayText = 0x80000011L;
} // namespace syscolor
QColor ToQColor(long color);
long FromQColor(const QColor &color);
// `fore` where it reads on `back`; where the two clash (red figures on a red row), black or white,
// whichever stands out more.
QColor ReadableOn(const QColor &fore, const QColor &back);

// Twips are the unit of sizes and positions (15 to a pixel at 96 dots per inch).
constexpr int kTwipsPerPixel = 15;
inline int TwipsToPixels(double twips)
{
    return int(twips / kTwipsPerPixel + 0.5);
}
inline int PixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

// The key code of the key events (F1 = 112, Escape = 27, Delete = 46, letters as capitals ...).
int KeyCodeFromQt(int qtKey);
int ShiftFromQt(Qt::KeyboardModifiers modifiers);
int ButtonFromQt(Qt::MouseButtons buttons);

} // namespace zv::controls
