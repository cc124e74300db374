#pragma once

#include <QString>
#include <QStringList>

class Dataset;
class TMemTable;

// Helpers that turn a stock record into export texts, shared by the article
// writers and the CSV row writer. They keep no state. The texts they give are
// raw record values: the XML and CSV writers escape or quote them (CsvQuote is
// the CSV quoting itself).

struct TextKey;

/**
 * The property id configured under one of the criterion keys of [Settings]
 * (SettingsKey::kCriterionKeys in settings_keys.h): the settings dialog stores
 * it as text, empty for none; here it is read as an integer, 0 when missing,
 * empty or no number. The file is read on every call, so an export run reads
 * each id once and hands it to PropertyValue/PropertyValues for every record.
 */
int ReadPropertyId(const QString& settingsFile, const TextKey& key);

/**
 * The part title: the name column's value, followed by " (group)" unless the
 * group column's value occurs in the name (case-sensitive). An empty group
 * never occurs, so it gives "name ()".
 */
QString PartTitle(const Dataset& dataset, const QString& nameColumn, const QString& groupColumn);

/**
 * Looks up the category of a part code in the mapping table (PARTCODE,
 * DESTCODE, ES): the first row in the table's order whose PARTCODE equals the
 * code exactly. Found: category is its DESTCODE trimmed, the table's current
 * record is that row, and the result is true. Not found: false, category
 * unchanged, and the current record stays where it was. A closed table finds
 * nothing.
 */
bool FindCategory(TMemTable& mapping, const QString& partCode, QString& category);

/**
 * FindCategory on the pair PARTCODE and ES (the record's mounting side, exact
 * and untrimmed; a null ES equals the empty side). Cursor as in FindCategory:
 * on the found row, or unchanged when nothing matches.
 */
bool FindCategoryBySide(TMemTable& mapping, const QString& partCode, const QString& side, QString& category);

/**
 * The vehicle description of the record. Short form: "FABBEZ MODELLGRPBEZ
 * MOTARTBEZ (WERKSCODE) HUBRAUM ccm KW KW BAUZEIT", the works code only when
 * it is neither null nor empty. Long form: HTML lines ("<br>") naming maker,
 * series, type, body, engine and production period, then one line
 * "name value<br>" per entry of PART_PROPERTIES. Null integers count as 0.
 * Values are inserted raw, also into the HTML of the long form.
 * Returns whether text is not empty.
 */
bool CarDescription(QString& text, const Dataset& dataset, bool longForm);

/**
 * One line "name separator value lineEnd" (blanks around the separator) per
 * entry of PART_PROPERTIES whose id is one of propertyFilter. Ids are compared
 * as trimmed text without regard to case; an empty filter item matches
 * nothing, so entries without an id never get a line. Callers pass the
 * format's list of property ids (e.g. the KritList setting split at ";").
 * Names and values are raw.
 */
void PropertyLines(const Dataset& dataset,
                   const QString& separator,
                   const QString& lineEnd,
                   QString& text,
                   const QStringList& propertyFilter);

/**
 * The trimmed value of the first entry of a part property memo whose id is
 * propertyId; empty when none is. An entry before it whose id is no whole
 * number throws AppError.
 */
void PropertyValue(const QString& memo, int propertyId, QString& value);

/**
 * The trimmed values of all entries with that id, joined by ", "; empty when
 * none. Any entry whose id is no whole number throws AppError.
 */
void PropertyValues(const QString& memo, int propertyId, QString& value);

/** Whether the dataset has that column and its value is neither null nor empty text. */
bool FieldHasValue(const Dataset& dataset, const QString& column);

/**
 * The text as one CSV cell: double quotes doubled, each CR and each LF
 * replaced by a blank, the whole wrapped in double quotes ("" for empty text).
 */
void CsvQuote(const QString& text, QString& out);
