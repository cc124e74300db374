#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class Dataset;
class TDataMod;
class TMemTable;

// The HTML part description: a table of the part's selected properties and a
// table of vehicle data, built from a stock record for the portals that take
// a free-text description (the CSV row writer), the title decorations, and
// the HTML template "vorlage.html" with its "$Name" placeholders. Every value
// taken from the record is HTML-encoded, so "<", "&" and quotes in database
// text cannot break the markup, and no value can hold "]]>" (its ">" becomes
// "&gt;") and end the CDATA section the description may be written into.

/**
 * Replaces 75 characters by their HTML named references ("&auml;", "&amp;",
 * "&lt;", "&quot;", "&deg;" …; "^", "~", "`" and "´" become "&circ;",
 * "&tilde;", "&grave;" and "&acute;"); every other character, among them the
 * apostrophe, "€" and line breaks, is copied unchanged.
 */
QString HtmlEncode(const QString& text);

/** "" for an empty number; otherwise characters 1 to 4, a blank, characters 5 to 7 ("0603435" → "0603 435"). */
QString FormatKbaNumber(const QString& kbaNumber);

/** Appends <tr><td width="30%">label</td><td>value</td></tr> (with the given width), label and value encoded. */
void AddTableRow(QString& html, const QString& label, const QString& value, int widthPercent);

/**
 * The vehicle table: an optional heading row, maker, series, fuel, body,
 * doors, power, capacity, production period and KBA number; with a vehicle
 * (KFZ_ID not null) also first registration, mileage and a non-blank colour;
 * then the rows of CAR_PROPERTIES. The property filter is not applied to the
 * vehicle properties; it is taken for symmetry with PartPropertyTable.
 */
QString CarDataTable(const Dataset& dataset, const QString& heading, const QStringList& propertyFilter);

/**
 * The table of the PART_PROPERTIES entries whose trimmed id is one of the
 * filter's ids (trimmed, without regard to case; an empty filter item matches
 * nothing). Empty when the memo has no entry; "<table …></table>" when it has
 * entries but none passes the filter. Consecutive values of one property share
 * one label.
 */
QString PartPropertyTable(const Dataset& dataset, const QStringList& propertyFilter);

/** Appends one row per CAR_PROPERTIES entry (trimmed name and value), unfiltered. */
void CarPropertyRows(const Dataset& dataset, const QStringList& propertyFilter, QString& rows);

/** "Ezl ", "Farbe ", "KbaNr " for EZL, FARBE, KBANR (any case); "" for every other column. */
QString TitlePrefix(const QString& columnName);
/** " Km" for LAUFLEISTUNG (any case); "" for every other column. */
QString TitleSuffix(const QString& columnName);

// --- Placeholders of the HTML template ---

/** The template's file name in a format support folder. */
inline constexpr char HtmlTemplateName[] = "vorlage.html";

/** "$" followed by MakeVarName of the name: "Länge (mm)" → "$Laengemm". */
QString PlaceholderName(const QString& criterionName);

/** Whether the placeholder (without its "$") differs from the criterion name other than in case. */
bool PlaceholderChanged(const QString& criterionName);

/**
 * Fills the placeholder list: (re)defines the table with KRIT_ID, KRIT_BEZ,
 * VAR_NAME, CHANGED, opens it and appends one row per record of criteria
 * (KRIT_ID, KRIT_BEZ of "select * from view_part_krit order by krit_bez"),
 * read from its first record to its end. VAR_NAME is wide enough for every
 * name a 50-character criterion can give, so no listed name is cut short.
 */
void LoadPlaceholderTable(TMemTable& table, Dataset& criteria);
/** The same with every criterion of the parts database (the criteria query of the settings, TPartProperties). */
void LoadPlaceholderTable(TMemTable& table, TDataMod& data);

/**
 * The full path of "vorlage.html" in the support folder (name compared without
 * regard to case); empty when the folder holds no such file.
 */
QString HtmlTemplateFile(const QString& supportFolder);

/**
 * Reads the support folder's template (Windows-1252) into templateText.
 * Returns false, with the text emptied, when there is no template: a format
 * without one simply has no template description. A template that exists but
 * cannot be read throws AppError.
 */
bool LoadHtmlTemplate(const QString& supportFolder, QString& templateText);

/**
 * The placeholders of one stock record with their HTML-encoded values:
 * - "$" + MakeVarName(column) for every column except the two property memos
 *   and blobs ("$ETEIL_BEZ", "$FABBEZ"): the column's text, empty when null;
 * - "$" + MakeVarName(criterion) for every name in criteria: empty, so a
 *   criterion the part lacks leaves no placeholder text behind;
 * - "$" + MakeVarName(name) for every PART_PROPERTIES entry with a name: its
 *   trimmed values joined by ", " in memo order.
 * Names are case-sensitive; a property placeholder wins over a column one of
 * the same spelling.
 */
QHash<QString, QString> PlaceholderValues(const Dataset& record, const QStringList& criteria = {});

/**
 * The template with every known placeholder replaced by its value. At each "$"
 * the longest known name is taken, provided the character after it is no
 * letter, digit or "_" ("$Farbe" is not found inside "$Farbeinnen"). Unknown
 * placeholders stay as written; inserted values are not scanned again.
 */
QString FillHtmlTemplate(const QString& templateText, const QHash<QString, QString>& values);

/**
 * The record's description from the support folder's template: false (html
 * empty) when the folder has no template, otherwise the filled template.
 */
bool HtmlDescription(const QString& supportFolder, const Dataset& record, const QStringList& criteria, QString& html);
