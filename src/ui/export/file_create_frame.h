#pragma once

#include "app/event_pump.h"
#include "export/export_run.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class Dataset;
class TAppMod;
class TDataMod;
class UserInteraction;

namespace Ui {
class TFileCreateFrame;
}

/**
 * The file-creation panel of the export dialog: runs one export (TExportRun)
 * and shows what it does — the info text, the percentage on the bar and the
 * notes that do not stop the run.
 *
 * The run stays on the UI thread. While the status is 1 its progress calls
 * let pending events through at most every 30 ms (and at the first call), so
 * the bar moves, the window repaints and a Cancel click, which calls
 * SetStatus(ExportCancelled), is seen by the writer at its next record.
 *
 * When the run has ended, the info text says how (done, nothing exported,
 * cancelled, failed) instead of naming its last step.
 *
 * Every status reaches OnStatus: 1 running, 2 finished (the result file is
 * the export file or its ZIP), 3 nothing exported, 4 cancelled, 6 failed.
 * Status 6 is reported when RunExport has ended, so ErrorString() already
 * holds the cause then (empty when a message was shown instead).
 */
class TFileCreateFrame : public QWidget
{
    Q_OBJECT

public:
    TFileCreateFrame(const TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent = nullptr);
    ~TFileCreateFrame() override;

    /** The records to export and the caller's settings; called once before the dialog is shown. */
    void Init(const ExportSource& source);
    /** Lets go of the dataset and the run's lists; called when the dialog is destroyed. */
    void Done();

    /**
     * Runs one export of the section's format into fileName. silent leaves
     * out the success message (an upload follows); transactionType is the
     * dialog's mode index. Errors of the run end in status 6 and are not
     * passed on. A call while a run is going on is ignored.
     */
    void RunExport(const QString& section, const QString& fileName, bool silent, int transactionType);

    int Status() const { return m_run.Status(); }
    /** Stores the status and reports it; ExportCancelled stops a running export at its next record. */
    void SetStatus(int status);

    /** The file the last finished run made: the export file or its ZIP archive. */
    const QString& ResultFile() const { return m_run.ResultFile(); }
    /** Why the last run failed, when no message told it already; empty otherwise. */
    const QString& ErrorString() const { return m_errorString; }
    /** The notes of the last run, oldest first. */
    const QStringList& Notes() const { return m_notes; }

    /** The run itself, for the settings it read (PackAsZip, SupportFolder, ...). */
    const TExportRun& Run() const { return m_run; }

signals:
    void OnStatus(int status, const QString& resultFile);

private:
    void showInfo(const QString& text);
    /** The caption of a run that ended with status: done, nothing exported, cancelled or failed. */
    void showOutcome(int status);
    void showNote(const QString& text);
    void showProgress(int percentage);
    void letEventsThrough();

    std::unique_ptr<Ui::TFileCreateFrame> m_ui;
    const TAppMod& m_app;
    TExportRun m_run;
    EventPump m_events;
    QStringList m_notes;
    QString m_errorString;
    bool m_running = false;
    bool m_failurePending = false;
    bool m_cancelShown = false;
};
