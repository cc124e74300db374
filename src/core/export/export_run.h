#pragma once

#include "export/article_writers.h"
#include "export/export_source.h"
#include "export/export_summary.h"
#include "export/output_fate.h"
#include "export/writer_options.h"
#include "options/format_table.h"
#include "table/mem_table.h"

#include <QString>
#include <QStringList>

#include <functional>

class Dataset;
class TAppMod;
class TDataMod;
class UserInteraction;
class WriteError;

/** The states of an export run as its owner sees them. */
enum ExportStatus : int
{
    ExportNotStarted = 0,
    ExportRunning = 1,
    ExportFinished = 2,
    ExportEmpty = 3,
    ExportCancelled = 4,
    ExportFailed = 6,
};

/**
 * One export run as the export dialog hosts it: reads the chosen format's
 * settings, loads the format's support tables, picks the writer by the
 * format number, runs it, packs the result with its pictures when the format
 * asks for a ZIP, and reports every status change through OnStatus.
 *
 * The owner shows the info text and the percentage and lets pending events
 * through in OnProgress; setting the cancel flag there (or SetStatus(4) from a
 * Cancel button) stops the writer after the current record.
 */
class TExportRun
{
public:
    using StatusCallback = std::function<void(int status, const QString& resultFile)>;
    using ProgressCallback = std::function<void(int percentage, bool& cancel)>;
    using InfoCallback = std::function<void(const QString& text)>;

    TExportRun(const TAppMod& app, TDataMod& dataMod, UserInteraction& ui);

    StatusCallback OnStatus;
    ProgressCallback OnProgress;
    /** Called about every 20 ms while the writer waits for the disk (the finished file being synced). */
    std::function<void()> OnWaiting;
    InfoCallback OnInfo;
    /** Notes that do not stop the run: a support-file copy that could not be written, a skipped property entry. */
    InfoCallback OnNote;

    int MaxImages = 999;
    bool PackAsZip = false;
    QString KritList;
    QString ImageFolder;
    QString TemplateFile;
    QString MappingFile;
    QString SupportFolder;
    /** What the format's writer gets as one value: the records from Init, the rest from the section. */
    TWriterOptions Options;

    /** The records to export and the caller's settings; called once before the first run. */
    void Init(const ExportSource& source);
    /** Lets go of the records and the run's lists (the owner is going away). */
    void Release();

    /** The format section's run settings, the support folder and its template and mapping files. */
    void ReadSettings(const QString& section);

    /**
     * Runs one export of the section's format into outputFile. silent
     * suppresses the success message (an upload follows); transactionType is
     * the BMEcat mode (0 new catalogue, 1 update, 2 price update). Formats
     * without a writer do nothing. Errors of the writers are passed on after
     * status 6 has been reported.
     */
    void RunExport(const QString& section, const QString& outputFile, bool silent, int transactionType);

    int Status() const { return m_status; }
    /** Stores the status and reports it at once with ResultFile. */
    void SetStatus(int status);
    /** The file the last finished run made: the export file or its ZIP archive. */
    const QString& ResultFile() const { return m_resultFile; }
    /**
     * Why the last run ended with status 6 without passing an error on (the
     * packing failed: a folder in the way, a full disk, …); empty otherwise.
     */
    const QString& ErrorString() const { return m_errorString; }

    /**
     * What became of the export file of the last run, for a run that failed
     * or was cancelled: not created, unchanged, made without its archive, or
     * changed (written into directly). Read it after the run has ended.
     */
    OutputFate LastOutputFate() const;
    /** LastOutputFate as a German sentence naming the file; empty before the first run. */
    QString OutputFateText() const;
    /** Whether the last run put its complete export file in place (before packing it). */
    bool ExportFileMade() const { return m_exportFileMade; }

    /**
     * What the last run made of its records: the articles written, the
     * records left out with their reasons, and the sizes of the file and the
     * archive it made. Cleared when a run starts.
     */
    const TExportSummary& Summary() const { return m_summary; }

    /** The writers' progress: hands the percentage on and asks them to stop once the run is no longer running. */
    void WriterProgress(int percentage, bool& cancel);

    /** Packs the export file and the pictures of the dataset's records; the archive's name in zipFile. */
    bool PackFiles(const QString& exportFile, QString& zipFile);

    /** The vehicle-type table of format 6 (KTypNr, KBANr), kept ordered by KBANr. */
    TMemTable& tblTypRef() { return m_typRef; }

private:
    void info(const QString& text);
    void note(const QString& text);
    void saveSnapshot(TMemTable& table, const QString& textFile);
    void reportDamagedProperties();
    QString message(const char* key) const;
    void loadMapping();
    void runBmeCat(const FormatTraits& format,
                   const QString& section,
                   const QString& outputFile,
                   bool silent,
                   int transactionType);
    void runCsv(const FormatTraits& format, const QString& section, const QString& outputFile, bool silent);
    void finish(bool executed, bool articleWritten, const QString& outputFile, bool silent);
    /** A failed write as the user reads it: a full disk in plain words first, the system's text after it. */
    QString describeWriteError(const WriteError& error) const;
    /** Removes the temporary files that killed runs left beside the export file and its archive. */
    void removeLeftovers(const QString& outputFile);

    const TAppMod& m_app;
    TDataMod& m_dataMod;
    UserInteraction& m_ui;
    TArticleSources m_sources;
    TMemTable m_typRef;
    int m_status = ExportNotStarted;
    QString m_resultFile;
    QString m_errorString;
    TExportSummary m_summary;
    QString m_outputFile;      // the export file of the last run
    TFileState m_outputBefore; // and what it was before that run
    bool m_exportFileMade = false;
};
