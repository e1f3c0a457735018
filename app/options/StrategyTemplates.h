#pragma once
// The strategy list's presets and the trader's templates: a grid file "<name>.zsl" (the legs grid in
// the grid's own file form) and a details file "<name>.zef" in the portfolio's strategies folder.
#include "options/Worksheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace options {

// Positions in the strategy list.
constexpr int kPresetSeparator = 0;
constexpr int kFirstPreset = 1;
constexpr int kLastPreset = 12;
constexpr int kTemplateSeparator = 13;
constexpr int kFirstTemplate = 14;
constexpr int kDetailFields = 11;

// The open portfolio's strategies folder, with a closing "/".
QString StrategiesFolder();
// Where earlier versions filed templates by mistake once a portfolio was open: beside the portfolio's
// folder, "<working folder><folder name>Strategies/". Empty when that is the strategies folder itself.
QString MisplacedStrategiesFolder();
// Moves the templates of `from` into `to`, each name whose files `to` holds neither of; a name that is
// in both stays where it is. `from` is removed once it is empty.
void MoveTemplates(const QString &from, const QString &to);
// The separators, the presets, then the "*.zsl" templates of `folder` by name.
QStringList StrategyListEntries(const QString &folder);
// The leg types of the preset at `position` (1 to 12), series 1 to 5.
std::array<QString, kLastLeg> PresetTypes(int position);
// A typed template name without the characters a template's file name may not hold.
QString TemplateFileName(const QString &typed);
// A box's number as a details field, read whole as the box reads it ("25,5" with a decimal comma is 25.5),
// written with a point whatever the regional settings, so a template reads alike under every locale.
QString DetailNumber(const QString &text);
// A details field's number as its box shows it ("25,5" with a decimal comma); a field that is no number as
// it stands.
QString DetailBoxText(const QString &field);

// The details file: the eleven fields on line 1 apart by form feeds, then the notes, CRLF lines, UTF-8.
QByteArray DetailsFileText(const QStringList &fields, const QString &notes);
struct TemplateDetails {
    bool damaged = false; // bytes that are no UTF-8 text, each read as U+FFFD
    QStringList fields; // as many as line 1 holds
    QString notes; // each line trimmed and followed by CRLF
};
TemplateDetails ParseDetailsFile(const QByteArray &bytes);

} // namespace options
