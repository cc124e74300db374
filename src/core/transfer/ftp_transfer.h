#pragma once

#include "options/ftp_settings.h"
#include "transfer/ssh_host_keys.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class TAppMod;
struct UploadLogEntry;
class UserInteraction;

/** The statuses of the upload engine, as its owners read them. */
enum FtpStatus : int
{
    FtpIdle = 0,
    FtpTransferring = 1, // logged in, the upload runs (or failed after the login)
    FtpComplete = 2,
    FtpCancelRequested = 3,
    FtpSettingsIncomplete = 4,
};

/** Why the last upload failed, for owners that react differently (ask, retry, give up). */
enum class FtpFault
{
    None,           // no failure (or settings incomplete, which shows its own message)
    LoginRefused,   // user name, password or key refused: trying again cannot help
    HostKeyUnknown, // SFTP: the server's host key is not in the known_hosts file; see RefusedHostKey()
    HostKeyChanged, // SFTP: the known_hosts file holds another key for this server; always refused
    Other,          // anything else (unreachable server, missing folder, broken transfer, ...)
};

/** The host key an SFTP upload refused, with the server it came from. */
struct SshHostKeyRefusal
{
    QString host;
    int port = 0;
    SshHostKey key;      // what the server presented
    SshHostKey knownKey; // what the known_hosts file holds for it (only for a changed key)
    QString knownHosts;  // the known_hosts file that was consulted
};

/** One progress report: bytes sent of total, and the status-line text (empty: leave the line as it is). */
struct FtpProgress
{
    qint64 bytesSent = 0;
    qint64 total = 0;
    QString text;
};

/**
 * Uploads one file to the FTP server of an export format (libcurl): log in,
 * change to the format's folder, store the file in binary mode under its bare
 * name, replacing a file of that name. Type 1 is FTP over explicit TLS with the
 * server's certificate verified; a proxy is used with the SITE method. Type 2
 * is SFTP over SSH with a password or a key file; the server's host key must
 * be in the known_hosts file: an unknown key is refused unless the owner
 * accepts it (AcceptRefusedHostKey, or SetAcceptUnknownHostKey before the
 * upload), a changed key is always refused. The FTP proxy is not used for SFTP.
 *
 * After the transfer the engine asks the server for the size of the stored
 * file (SIZE, or a listing of that one file where SIZE is missing; for SFTP
 * the file's attributes) and fails when it differs from the local size; a
 * server that tells neither leaves the upload unverified, which the protocol
 * and the upload log say. With atomicUpload the file goes up as
 * "<name>.part", is verified and then renamed to its name, replacing an older
 * file; a failure or a cancel removes the ".part" file where the server lets
 * it. A fault that can pass (see IsPassingFtpFault) is tried again up to
 * retries times, retryDelay seconds apart; a cancel ends the waiting at once.
 * Every try is one line in the upload log (TUploadLog) of the data folder.
 *
 * Everything runs on the caller's thread. The owner learns about the course of
 * the upload through the callbacks; ProcessEvents is called while the upload
 * waits or sends, so a window stays alive and a Cancel click can call
 * SetStatus(FtpCancelRequested), which stops the transfer at once.
 *
 * No password ever appears in a status text, the message list or an error.
 */
class TftpTransfer
{
public:
    using StatusCallback = std::function<void(TftpTransfer& engine, int status)>;
    using MessageCallback = std::function<void(const QString& line)>;
    using ProgressCallback = std::function<void(const FtpProgress& progress)>;
    using EventsHook = std::function<void()>;

    TftpTransfer(const TAppMod& app, UserInteraction& ui);
    ~TftpTransfer();
    TftpTransfer(const TftpTransfer&) = delete;
    TftpTransfer& operator=(const TftpTransfer&) = delete;

    /** Called on every status change. */
    StatusCallback OnStatus;
    /** A line was appended to Messages() (status texts and the protocol log). */
    MessageCallback OnMessage;
    /** A text for the status line: the client's status texts and msgConnectionClosed. */
    MessageCallback OnStatusText;
    /** Bytes sent so far with the speed and remaining-time text; at the end 0 of 0 with an empty text. */
    ProgressCallback OnProgress;
    /** Lets the owner's pending events through (the desktop panel processes window events here). */
    EventsHook ProcessEvents;

    /**
     * Reads the format section's FTP settings and the proxy with LoadFtpSettings;
     * an empty known_hosts file becomes "known_hosts" in the data folder. The
     * section names the log lines.
     */
    void LoadSettings(const QString& section);
    const FtpSettings& Settings() const { return m_settings; }
    void SetSettings(const FtpSettings& settings) { m_settings = settings; }

    /**
     * Uploads localPath. Incomplete settings show one message and set status 4
     * without connecting. A failure before the login throws AppError and
     * leaves the status as it was; a failure after the login throws AppError
     * with the status staying 1. A cancel (status 3) ends quietly: the status
     * stays 3 and no completion is reported. Success sets status 2. A fault
     * that can pass is retried first; the error thrown is the last try's.
     */
    void Upload(const QString& localPath);

    /** Stores the status and reports it; FtpCancelRequested stops a running transfer. */
    void SetStatus(int status);
    int Status() const { return m_status; }

    /** Why the last Upload failed; None after a success, a cancel or incomplete settings. */
    FtpFault Fault() const { return m_fault; }

    /** The host key the last SFTP upload refused (Fault() HostKeyUnknown or HostKeyChanged). */
    const SshHostKeyRefusal& RefusedHostKey() const { return m_refusal; }

    /** "host:port (type SHA256:…)" of RefusedHostKey(), for a question to the user; empty without one. */
    QString RefusedHostKeyText() const;

    /**
     * Trusts the unknown host key the last upload refused: adds it to the
     * known_hosts file (created with its folder when missing), so the next
     * upload to that server goes through. Throws AppError when there is no
     * such key (a changed key is never accepted here) or the file cannot be
     * written.
     */
    void AcceptRefusedHostKey();

    /**
     * With accept on, an SFTP upload trusts a host key that the known_hosts
     * file does not know yet and adds it there (first contact on the command
     * line); a changed key is refused all the same. Off by default.
     */
    void SetAcceptUnknownHostKey(bool accept) { m_acceptUnknownHostKey = accept; }

    /** The status texts and protocol lines of this engine, oldest first. */
    const QStringList& Messages() const { return m_messages; }

    /**
     * Seconds for the connect, for a server reply, and for a transfer that
     * moves less than one byte per second, before the upload fails. Defaults
     * 30, 60 and 60.
     */
    void SetTimeouts(int connectSeconds, int responseSeconds, int stalledSeconds);

private:
    struct Run;
    friend struct Run;

    bool CheckSettings();
    /** One try of Upload: fills in the log entry's result and message, throws AppError on failure. */
    void uploadOnce(const QString& localPath, UploadLogEntry& entry);
    /** Waits seconds between two tries, letting the owner's events through; false when cancelled. */
    bool waitBeforeRetry(int seconds);
    /** Appends entry to the upload log; a log that cannot be written is noted in the messages only. */
    void writeLog(UploadLogEntry entry);
    /** text with every password of the settings replaced by "****". */
    QString withoutPasswords(QString text) const;
    /** Throws the error of a refused SSH host key (unknown or changed), setting Fault() to match. */
    [[noreturn]] void throwHostKeyRefused();
    void addMessage(const QString& line, bool statusText);
    /** The text of a message key with values formatted into its placeholders. */
    QString text(const char* key, const QVariantList& values = {}) const;
    QString text(const char* key, const QString& value) const;

    const TAppMod& m_app;
    UserInteraction& m_ui;
    FtpSettings m_settings;
    QString m_section; // the format section LoadSettings read
    int m_status = FtpIdle;
    Run* m_run = nullptr; // the running upload, so a cancel reaches it
    QStringList m_messages;
    int m_connectTimeout = 30;
    int m_responseTimeout = 60;
    int m_stalledTimeout = 60;
    FtpFault m_fault = FtpFault::None;
    SshHostKeyRefusal m_refusal;
    bool m_acceptUnknownHostKey = false;
    bool m_cancelWanted = false;  // a cancel arrived during the current Upload
    bool m_passing = false;       // the last try failed with a fault that can pass
    bool m_loginReported = false; // status 1 was reported in this Upload: a retry's login does not repeat it
};
