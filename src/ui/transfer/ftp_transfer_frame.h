#pragma once

#include "app/event_pump.h"
#include "transfer/ftp_transfer.h"

#include <QWidget>

#include <memory>

class TAppMod;
class UserInteraction;

namespace Ui {
class TftpTransferFrame;
}

/**
 * The upload panel of the export dialog and the FTP transfer dialog: sends
 * one file with the FTP settings of an export format (TftpTransfer) and shows
 * the course of it — bytes sent on the bar, the status text or the speed and
 * remaining time, and the list of status texts and protocol lines (in which a
 * password never appears).
 *
 * The upload stays on the UI thread; the engine's waits and reports let
 * pending events through at most every 30 ms, so a Cancel click, which calls
 * SetStatus(FtpCancelRequested), stops the transfer at once.
 *
 * Once an upload has ended, the caption says how it ended.
 *
 * OnStatus reports the engine's statuses (1 logged in and sending, 2
 * complete, 3 cancel requested, 4 settings incomplete) and FtpTransferFailed
 * when the upload ended with an error; the error is shown in the panel and
 * kept in ErrorString(), not passed on.
 *
 * An SFTP server whose host key is not known yet is named with the key's
 * fingerprint in a question; on yes the key is stored in the known hosts and
 * the upload tried once more.
 */
class TftpTransferFrame : public QWidget
{
    Q_OBJECT

public:
    /** The status of an upload that ended with an error (connection, login, folder, transfer). */
    static constexpr int FtpTransferFailed = 5;

    TftpTransferFrame(const TAppMod& app, UserInteraction& ui, QWidget* parent = nullptr);
    ~TftpTransferFrame() override;

    /** Reads the FTP settings of the format section (and the proxy settings) for the next upload. */
    void LoadSettings(const QString& section);

    /** Sends file to the configured server folder under its bare name. A call during an upload is ignored. */
    void Upload(const QString& file);

    int Status() const { return m_engine.Status(); }
    /** Stores the status and reports it; FtpCancelRequested stops a running transfer. */
    void SetStatus(int status);

    /** Why the last upload failed; empty when it did not. */
    const QString& ErrorString() const { return m_errorString; }
    /** Whether the last upload failed after the login (the server had accepted the account). */
    bool FailedAfterLogin() const { return m_failedAfterLogin; }

    /** The engine, for its settings, its messages and its time-outs. */
    TftpTransfer& Engine() { return m_engine; }

signals:
    void OnStatus(int status);

private:
    void addLine(const QString& line);
    void showProgress(const FtpProgress& progress);
    void showStatusLine(const QString& text);
    void clearBar();
    /** The caption of an ended upload: done (with a full bar), cancelled or failed. */
    void showOutcome();
    void letEventsThrough();
    /** One engine upload; a failure's message into m_errorString. */
    void tryUpload(const QString& file);
    /** Asks whether to trust the host key the engine just refused as unknown; stores it on yes. */
    bool acceptRefusedHostKey();

    std::unique_ptr<Ui::TftpTransferFrame> m_ui;
    const TAppMod& m_app;
    UserInteraction& m_interaction;
    TftpTransfer m_engine;
    EventPump m_events;
    QString m_errorString;
    QString m_uploadCaption; // the caption while an upload runs
    int m_scale = 0;         // bytes are shifted right by this many bits so the file size fits the bar
    bool m_uploading = false;
    bool m_failedAfterLogin = false;
};
