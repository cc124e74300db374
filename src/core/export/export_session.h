#pragma once

#include <QString>
#include <QStringList>

class TAppMod;

/** Where an export with its upload stands. */
enum class SessionStep
{
    Idle,      // nothing started yet
    Exporting, // the export run (with its packing) is under way
    Uploading, // the made file is being uploaded
    Ended,     // the outcome is decided; nothing more is started
};

/** How an export with its upload ended. */
enum class SessionOutcome
{
    None,            // not ended
    FileMade,        // the file is made; no upload was due
    Uploaded,        // the file is made (or was there) and uploaded
    NothingExported, // the run walked the records and wrote no article
    ExportCancelled,
    ExportFailed,
    UploadCancelled, // the upload was stopped; the file stays made
    UploadFailed,    // the upload failed or its settings are incomplete; the file stays made
};

/** How an upload returned, from the engine's point of view. */
enum class UploadEnd
{
    Complete,
    Cancelled,
    SettingsIncomplete, // the engine told the user what is missing
    Failed,
};

/** The upload ending of an FTP engine status (FtpStatus; anything but 2, 3 and 4 is a failure). */
UploadEnd UploadEndOf(int ftpStatus);

/** What the user is told when a step of the session ends. */
struct SessionReport
{
    enum class Kind
    {
        None,  // nothing to say (the step goes on, or the engine has said it)
        Info,  // a note
        Error, // an error message
    };

    Kind kind = Kind::None;
    /** What happened, in one sentence ("Der Export wurde abgebrochen."); empty where the details say it. */
    QString headline;
    /**
     * The particulars, one paragraph each: the cause, what became of the file.
     * A window shows the headline and them with an empty line between; the
     * command line prints a line each and leaves out the general headline of
     * an error, whose cause it has just printed.
     */
    QStringList paragraphs;
    /** A line that stays under the run's summary after the message has gone (a failed upload). */
    QString summaryLine;
    /** The run walked its records: its summary (articles, records left out) is worth reading. */
    bool showSummary = false;
    /** The session ended without a file worth keeping the window for: it closes after the message. */
    bool closes = false;

    /** The headline and the paragraphs joined with an empty line between them. */
    QString Text() const;
};

/**
 * One export with its upload as the export dialog, the FTP dialog and the
 * command line run it: export → (pack) → upload, each step begun and ended by
 * its owner, who shows the progress. The session decides once how each step
 * ended, whether an upload follows and what the user is told, so the three
 * owners say the same in the same situation.
 *
 * The export run reports statuses while it runs (TExportRun::OnStatus); the
 * first that ends it counts, a cancel stays a cancel whatever the writer
 * reports on its way out, and the ending is taken up only when the run has
 * returned (EndExport): a message in the middle of a writer's progress call
 * would leave it half-way under a window that is going away.
 */
class ExportSession
{
public:
    explicit ExportSession(const TAppMod& app);

    /** Starts the export step; false while a step is under way or once the session has ended. */
    bool BeginExport(bool uploadAfterwards);
    /** A status the run reported (ExportStatus) while the export step is under way. */
    void RunStatus(int exportStatus);
    /**
     * The run has returned. resultFile is what it made (the export file or its
     * archive), errorText why it failed when no message told it, fateText what
     * became of the export file (TExportRun::OutputFateText). When the run
     * reported no ending, its status now decides (finalStatus).
     */
    SessionReport
    EndExport(int finalStatus, const QString& resultFile, const QString& errorText, const QString& fateText);

    /** Whether the export step made a file that is to be uploaded now. */
    bool UploadDue() const { return m_step == SessionStep::Idle && m_uploadDue; }
    /** Starts the upload of file (the export step's result, or a file chosen in the FTP dialog). */
    bool BeginUpload(const QString& file);
    /** The upload has returned; errorText is the engine's reason for a failure. */
    SessionReport EndUpload(UploadEnd end, const QString& errorText);

    SessionStep Step() const { return m_step; }
    SessionOutcome Outcome() const { return m_outcome; }
    bool Working() const { return m_step == SessionStep::Exporting || m_step == SessionStep::Uploading; }
    bool Ended() const { return m_step == SessionStep::Ended; }
    /** The file was made and, where an upload was due, uploaded. */
    bool Succeeded() const { return m_outcome == SessionOutcome::FileMade || m_outcome == SessionOutcome::Uploaded; }
    /** The file the export step made or the upload sent. */
    const QString& ResultFile() const { return m_resultFile; }

private:
    QString message(const char* key) const;
    QString formatted(const char* key, const QString& value) const;
    void end(SessionOutcome outcome);

    const TAppMod& m_app;
    SessionStep m_step = SessionStep::Idle;
    SessionOutcome m_outcome = SessionOutcome::None;
    int m_runEnding = 0; // the first ending status the run reported (0: none yet)
    bool m_uploadAfterwards = false;
    bool m_uploadDue = false;
    QString m_resultFile;
};
