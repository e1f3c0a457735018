#pragma once
// What the preferences window keeps outside its controls: the market-data link's presets, the layout
// files a new tax or clearing-house name makes stale, the decimals rule and the link page's address.
#include <QString>
#include <QStringList>
#include <array>

namespace setup {

// The eight price fields of the link's grid, rows 1 to 8, and the settings that hold their field names.
inline constexpr std::array<const char *, 8> DdeFieldCaptions = {"Last",   "Open", "High", "Low",
                                                                 "Volume", "Bid",  "Ask",  "Pre Close"};
inline constexpr std::array<const char *, 8> DdeFieldSettings = {"DDELast",   "DDEOpen", "DDEHigh", "DDELow",
                                                                 "DDEVolume", "DDEBid",  "DDEAsk",  "DDEPreClose"};
// The field names the grid's drop-down offers.
inline constexpr const char *DdeFieldList = "LAST|OPEN|HIGH|LOW|VOLUME|BID|ASK|PREVIOUSCLOSE|O|H|L|C|B|A|V|P|S";

// A market-data program the link knows how to reach.
struct DdePreset {
    const char *entry; // the preset list's text
    const char *questionName; // the name the question uses
    const char *program;
    const char *itemStock;
    const char *itemOptions;
    const char *divide;
    std::array<const char *, 8> fields; // rows 1 to 8
};

// The presets at list indexes 1 to 6 (index 0 is "Select one...").
const std::array<DdePreset, 6> &DdePresets();
// The preset list's entries, "Select one..." first.
QStringList DdePresetEntries();

// The folder under the working folder where layouts live: WorkingPath + "Layouts/".
QString SharedLayoutsFolder();
// The open portfolio's own layouts folder.
QString PortfolioLayoutsFolder();
// The grid file of the link's page.
QString DdeGridFile();
// The layout files that show tax and clearing-house captions, in the order they are deleted.
QStringList StaleLayoutFiles();
// Deletes each of StaleLayoutFiles() that exists; error 75 (path/file access) when one cannot go,
// the later ones untried.
void DeleteStaleLayoutFiles();

// The decimal places for prices typed or chosen: a whole number from 0 to 8, blanks around it allowed.
bool ReadDecimals(const QString &text, int &places);

// The information page about the Bourse Data program: "Config"/"BourseDataURL", https.
QString BourseDataPage();

} // namespace setup
