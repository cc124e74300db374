#pragma once

#include "export/export_summary.h"
#include "export/line_output.h"
#include "export/writer_options.h"
#include "options/csv_options.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Dataset;
class QFile;
struct TArticleSources;

/**
 * The HTML pieces of a CSV row: the part-property table, the vehicle table
 * and the title decorations of the HTML description functions. The export
 * run hands them in; the row writer only composes them.
 */
struct TCsvHtml
{
    std::function<QString(const Dataset&, const QStringList& propertyFilter)> partPropertyTable;
    std::function<QString(const Dataset&, const QString& heading)> carDataTable;
    std::function<QString(const QString& column)> titlePrefix;
    std::function<QString(const QString& column)> titleSuffix;

    /** The standard descriptions: the part-property and vehicle tables and the title words of the HTML functions. */
    static TCsvHtml Standard();
};

/**
 * Writes one delimited text file: a header line of the column names from the
 * column-definition file (fields.dat), then one line per record that the row
 * writer (OnArticle) accepts. Output is Windows-1252 bytes, CR LF after every
 * line, no byte-order mark; direct and buffered writing give the same bytes,
 * and a buffered run that wrote no row leaves the file empty.
 */
class TthCSV : public TWriterOptions
{
public:
    /**
     * Reads the column names: one per line, empty lines dropped, every other
     * line taken exactly as written. A file that cannot be read throws
     * AppError naming its path.
     */
    explicit TthCSV(const QString& fieldsFile);
    ~TthCSV();

    std::function<void(TthCSV&)> OnArticle;
    /** Percentage and cancel flag: setting the flag ends the run after the current record. */
    std::function<void(TthCSV&, int, bool&)> OnProgress;
    /** Called about every 20 ms while the finished file is synced and put in place. */
    std::function<void()> OnWaiting;

    int ImageCount = CsvKeys::ImageCount.defaultValue;
    int ColumnCount = 0;
    QChar Delimiter = QLatin1Char('|');
    bool CarReference = false;
    bool ArticleWritten = false;
    QString TitleFields = CsvKeys::TitleFields.Default();
    QString TraderId;
    /** Property id of the part maker ([Settings] Ersatzteilhersteller), read once per run by ReadSettings. */
    int PartMakerId = 0;
    QStringList Columns;
    QStringList Row;
    TCsvHtml Html;

    /** Called by the row writer when it does not turn the current record into a row. */
    void SkipRecord(SkipReason reason) { m_tally.Skip(DatasetPtr, reason); }

    /**
     * The format section's ImageCount, TraderId, FieldDelimiter, CarReference
     * and TitleFields, and the part-maker property id of [Settings]. A
     * FieldDelimiter that is present but empty, or a double quote (which
     * would break every quoted value), throws AppError.
     */
    void ReadSettings(const QString& settingsFile, const QString& section);

    void ClearRow();
    /** Puts the value at the column's position (names compared without regard to case); unknown names do nothing. */
    void SetValue(const QString& value, const QString& column);
    /** Joins Row with the delimiter and writes it as one line. */
    void WriteRow();

    /**
     * Writes the file; true when the run was not cancelled and at least one
     * row was written. Cannot-open and write errors throw AppError. The
     * output is replaced only by a run that ends: a run without rows leaves
     * it empty (with direct writing the header line alone); after an error
     * or a cancel it stays as it was.
     */
    bool Execute(const QString& outputFile);

private:
    void writeLine(const QString& text);

    TLineOutput m_output;
    TRecordTally m_tally;
};

/**
 * A value the format leaves unquoted (numbers, codes, column names), made
 * safe: when it holds the delimiter, a double quote or a line break it is
 * quoted like any text value, so it cannot split or end the row.
 */
QString CsvPlain(const QString& value, QChar delimiter);

/**
 * The row writer of formats 8 and 9, called once per record as the writer's
 * OnArticle: decides from price and shipping whether the record is exported
 * and fills and writes its row. It does not move the dataset's cursor.
 */
void WriteCsvRow(TthCSV& writer, TArticleSources& sources);
