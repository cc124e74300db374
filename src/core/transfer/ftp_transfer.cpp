/*
 * Runs one upload with retries and turns its outcome into a status, a fault, a log line or an
 * AppError. Upload loops over tries. Each try in uploadOnce builds the place from the settings,
 * opens the local file and runs the transfer through a Run, then checks the stored size, renames
 * the ".part" file and removes it after a failure. It then closes the connection. State is shared
 * across calls: m_run is set only while a try runs, so SetStatus can reach it with a cancel.
 * uploadOnce sets m_fault, m_refusal and m_passing, and Upload reads them to decide on a retry.
 * Settings must be loaded or set before Upload, or CheckSettings stops it.
 */
#include "transfer/ftp_transfer.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/user_interaction.h"
#include "transfer/ftp_errors.h"
#include "transfer/ftp_paths.h"
#include "transfer/ftp_run.h"
#include "transfer/upload_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace {

namespace Key = FtpKeys;

/** "host:port (type SHA256:…)": the server and the key a refusal is about. */
QString refusalText(const SshHostKeyRefusal& r)
{
    return QStringLiteral("%1:%2 (%3)").arg(r.host).arg(r.port).arg(r.key.Description());
}

/**
 * Where one try stores fileName and how it reaches the server, from the
 * settings; throws AppError for settings that cannot work, before anything
 * connects.
 */
UploadPlace placeFor(const FtpSettings& s, const QString& fileName)
{
    UploadPlace place;
    place.sftp = s.type == Key::TypeSftp;
    place.tls = s.type == Key::TypeFtps;
    // The proxy speaks FTP (SITE method); SSH connections go to the server directly.
    place.proxy = s.proxy.enabled && !place.sftp;
    // target is always the real server, even with a proxy; it names the server in messages, the
    // greeter and the failure text.
    place.target = QStringLiteral("%1:%2").arg(s.server).arg(s.port);
    if (place.proxy && s.proxy.server.isEmpty()) {
        throw AppError(MessageText("msgFtpProxyServerMissing"));
    }
    // Through a proxy, the connection URL points at the proxy's host and port, and the real server
    // is reached from there.
    place.baseUrl = FtpServerUrl(place.proxy ? s.proxy.server : s.server,
                                 place.proxy ? s.proxy.port : s.port,
                                 place.sftp ? QStringLiteral("sftp") : QStringLiteral("ftp"));
    FtpServerUrl(s.server, s.port); // the target's name and port are checked too
    // These checks throw before any connection, while uploadOnce still holds FtpFault::Other and
    // m_passing is false, so such a try is never retried.
    if (place.tls && !s.passive && LibcurlBefore8()) {
        throw AppError(MessageText("msgFtpsActiveModeOldCurl", LibcurlVersion()));
    }
    if (place.tls && !s.caFile.isEmpty() && !QFileInfo(s.caFile).isFile()) {
        throw AppError(MessageText("msgFtpCaFileNotFound", s.caFile));
    }
    if (place.sftp && !LibcurlCanSftp()) {
        throw AppError(MessageText("msgSftpNotSupported", LibcurlVersion()));
    }
    if (place.sftp && !s.sftpKeyFile.isEmpty() && !QFileInfo(s.sftpKeyFile).isFile()) {
        throw AppError(MessageText("msgSftpKeyFileNotFound", s.sftpKeyFile));
    }
    // An atomic upload stores "<name>.part" first and renames it once it is verified.
    place.storedName = s.atomicUpload ? fileName + QStringLiteral(".part") : fileName;
    // The same path function builds both paths. Example with atomicUpload and "a.csv": path ends
    // in "a.csv.part" and finalPath in "a.csv". Without atomicUpload the two are equal.
    const auto pathOf = place.sftp ? &SftpUploadPath : &FtpUploadPath;
    place.path = pathOf(s.folder, place.storedName);
    place.finalPath = pathOf(s.folder, fileName);
    // The size check, the rename and the removal all ask this URL, so they address the stored
    // (possibly ".part") name.
    place.url = (place.baseUrl + place.path).toUtf8();
    return place;
}

} // namespace

TftpTransfer::TftpTransfer(const TAppMod& app, UserInteraction& ui)
    : m_app(app)
    , m_ui(ui)
{
    InitLibcurl();
}

TftpTransfer::~TftpTransfer() = default;

void TftpTransfer::LoadSettings(const QString& section)
{
    FtpSettings s = LoadFtpSettings(TIniFile(m_app.SettingsFile()), section, m_app.PasswordKey());
    if (s.sftpKnownHosts.isEmpty()) {
        s.sftpKnownHosts = m_app.DataFolder() + QStringLiteral("known_hosts");
    }
    // The settings are replaced as a whole; the section only labels the upload log lines.
    m_settings = s;
    m_section = section;
}

void TftpTransfer::SetTimeouts(int connectSeconds, int responseSeconds, int stalledSeconds)
{
    m_connectTimeout = connectSeconds;
    m_responseTimeout = responseSeconds;
    m_stalledTimeout = stalledSeconds;
}

void TftpTransfer::SetStatus(int status)
{
    // m_status is stored before OnStatus runs, so the callback reads the new value through
    // Status().
    m_status = status;
    if (status == FtpCancelRequested) {
        // The flag is kept even when no try runs, so a cancel during waitBeforeRetry ends the
        // waiting too.
        m_cancelWanted = true;
        if (m_run != nullptr) {
            m_run->cancel = true;
        }
    }
    if (OnStatus) {
        OnStatus(*this, status);
    }
}

bool TftpTransfer::CheckSettings()
{
    // The first missing item wins: with both server and user name empty, only msgFTPServerFailed
    // is shown.
    const char* missing = nullptr;
    if (m_settings.server.isEmpty()) {
        missing = "msgFTPServerFailed";
    } else if (m_settings.userName.isEmpty()) {
        missing = "msgUserNameFailed";
    } else if (m_settings.type == Key::TypeSftp) {
        // A key file logs in without a password.
        if (m_settings.password.isEmpty() && m_settings.sftpKeyFile.isEmpty()) {
            missing = "msgSftpLoginFailed";
        }
    } else if (m_settings.password.isEmpty()) {
        missing = "msgPasswordFailed";
    }
    if (missing != nullptr) {
        m_ui.ShowInfoMessage(m_app.GetMessageText(QLatin1String(missing)));
        return false;
    }
    return true;
}

QString TftpTransfer::text(const char* key, const QVariantList& values) const
{
    return FormatText(m_app.GetMessageText(QLatin1String(key)), values);
}

QString TftpTransfer::text(const char* key, const QString& value) const
{
    return text(key, QVariantList{value});
}

void TftpTransfer::addMessage(const QString& line, bool statusText)
{
    // Every line goes to the message list and OnMessage; only lines flagged statusText also reach
    // OnStatusText.
    m_messages.append(line);
    if (OnMessage) {
        OnMessage(line);
    }
    if (statusText && OnStatusText) {
        OnStatusText(line);
    }
}

QString TftpTransfer::RefusedHostKeyText() const
{
    return m_refusal.key.isNull() ? QString() : refusalText(m_refusal);
}

void TftpTransfer::AcceptRefusedHostKey()
{
    // Only an unknown key may be accepted; a changed key, or a second call after the refusal was
    // cleared below, throws.
    if (m_fault != FtpFault::HostKeyUnknown || m_refusal.key.isNull()) {
        throw AppError(text("msgSftpNoHostKeyToAccept"));
    }
    AddKnownHost(m_refusal.knownHosts, m_refusal.host, m_refusal.port, m_refusal.key);
    addMessage(
        text("msgSftpHostKeySaved", {KnownHostsName(m_refusal.host, m_refusal.port), m_refusal.key.Description()}),
        false);
    m_fault = FtpFault::None;
    m_refusal = SshHostKeyRefusal();
}

QString TftpTransfer::withoutPasswords(QString text) const
{
    // Empty passwords are skipped. The settings password is masked first, then the proxy password.
    for (const QString* password : {&m_settings.password, &m_settings.proxy.password}) {
        if (!password->isEmpty()) {
            text.replace(*password, QStringLiteral("****"));
        }
    }
    return text;
}

void TftpTransfer::writeLog(UploadLogEntry entry)
{
    entry.message = withoutPasswords(entry.message);
    entry.remotePath = withoutPasswords(entry.remotePath);
    try {
        // Only AppError is caught here, so a failing log never turns a finished upload into a
        // failure.
        TUploadLog(m_app.DataFolder()).Append(entry);
    } catch (const AppError& e) {
        // The upload counts, not its log line.
        addMessage(e.message(), false);
    }
}

bool TftpTransfer::waitBeforeRetry(int seconds)
{
    QElapsedTimer timer;
    timer.start();
    // seconds 0 or below gives until <= 0: the loop does not run and the result depends only on an
    // earlier cancel.
    const qint64 until = static_cast<qint64>(seconds) * 1000;
    while (!m_cancelWanted && timer.elapsed() < until) {
        if (ProcessEvents) {
            ProcessEvents();
        }
        if (!m_cancelWanted) {
            // Sleeping in slices of at most 25 ms lets a cancel that arrived through ProcessEvents
            // end the wait within about that time.
            QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(until - timer.elapsed(), 0, 25)));
        }
    }
    return !m_cancelWanted;
}

void TftpTransfer::Upload(const QString& localPath)
{
    if (m_run != nullptr) {
        // ProcessEvents can let a second Upload call in while a try runs; it is ignored.
        return; // an upload runs already; its owner hides Start meanwhile
    }
    // Fault, refusal, cancel and login report start fresh for each Upload, not for each try.
    m_fault = FtpFault::None;
    m_refusal = SshHostKeyRefusal();
    m_cancelWanted = false;
    m_loginReported = false;
    if (!CheckSettings()) {
        SetStatus(FtpSettingsIncomplete);
        return;
    }
    const FtpSettings& s = m_settings;
    // retries 2 gives 3 tries; a negative value gives 1.
    const int tries = 1 + std::max(0, s.retries);
    // The log always names the final remote name, never the ".part" name.
    const QString remotePath = FtpRemotePath(s.folder, QFileInfo(localPath).fileName());
    // The loop ends only by return or by a rethrow.
    for (int attempt = 1;; ++attempt) {
        UploadLogEntry entry;
        entry.time = QDateTime::currentDateTime();
        entry.section = m_section;
        entry.server = QStringLiteral("%1:%2").arg(s.server).arg(s.port);
        entry.remotePath = remotePath;
        const QString tryText =
            tries > 1 ? text("lblFtpAttempt", {QString::number(attempt), QString::number(tries)}) + QLatin1Char(' ')
                      : QString();
        QElapsedTimer timer;
        timer.start();
        // uploadOnce sets m_passing only on the generic failure at its end, so a fault from
        // settings, the local file, the size check or the rename is never retried.
        m_passing = false;
        try {
            uploadOnce(localPath, entry);
            entry.milliseconds = timer.elapsed();
            // With several tries the log message starts with the try text, for example for try 2
            // of 3.
            entry.message.prepend(tryText);
            writeLog(entry);
            return;
        } catch (const AppError& e) {
            entry.milliseconds = timer.elapsed();
            entry.result = QStringLiteral("Fehler");
            entry.message = tryText + e.message();
            writeLog(entry);
            // The failure is rethrown when it cannot pass, the tries are used up or a cancel
            // arrived; otherwise it is only shown and the loop waits.
            if (!m_passing || attempt >= tries || m_cancelWanted) {
                throw;
            }
            addMessage(e.message(), false);
        }
        addMessage(text("msgFtpRetryWaiting",
                        {QString::number(attempt), QString::number(tries), QString::number(s.retryDelay)}),
                   true);
        if (!waitBeforeRetry(s.retryDelay)) {
            // A cancel while waiting leaves no fault, like a cancel during the transfer.
            m_fault = FtpFault::None;
            addMessage(text("msgFtpRetryCancelled"), true);
            return; // cancelled: as a cancel during the transfer, the status stays 3
        }
    }
}

void TftpTransfer::uploadOnce(const QString& localPath, UploadLogEntry& entry)
{
    m_refusal = SshHostKeyRefusal();
    // Whatever fails before libcurl has its say is a fault of the settings or the file.
    m_fault = FtpFault::Other;
    const FtpSettings& s = m_settings;
    const QFileInfo info(localPath);
    // The Run lives only for this try, on the stack; m_run points at it just while perform and the
    // later steps run.
    Run run(*this);
    run.fileName = info.fileName();
    run.place = placeFor(s, run.fileName);
    const UploadPlace& place = run.place;
    const bool sftp = place.sftp;
    const QString proxyAddress = QStringLiteral("%1:%2").arg(s.proxy.server).arg(s.proxy.port);
    run.greeter = place.proxy ? text("lblFtpViaProxy", proxyAddress) : place.target;
    // libcurl looks the host up in known_hosts as the URL has it (lower case), so it is stored so too.
    run.sshHost = QUrl(place.baseUrl).host();
    if (!info.isFile()) {
        throw AppError(text("msgFileNotFound", localPath));
    }
    // Only the bare file name is checked, since only it goes into server commands.
    for (const QChar c : run.fileName) {
        // The name goes into server commands (rename, delete), where a line break would start another one.
        if (c.category() == QChar::Other_Control) {
            throw AppError(text("msgFtpFileNameControlChars", localPath));
        }
    }
    run.file.setFileName(localPath);
    if (!run.file.open(QIODevice::ReadOnly)) {
        throw AppError(text("msgFileNotRead", {localPath, run.file.errorString()}));
    }
    // total is the size at opening; the size check compares the stored file against it.
    run.total = run.file.size();
    run.speedMessage = m_app.GetMessageText(QStringLiteral("msgSpeed"));
    run.remainingMessage = m_app.GetMessageText(QStringLiteral("msgTimeRemaining"));
    const QString point = QLocale::system().decimalPoint();
    // A locale with an empty decimal point falls back to '.'; otherwise only its first character
    // is used.
    run.decimalPoint = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    run.loginsNeeded = place.proxy ? 2 : 1;
    run.configure();

    if (s.proxy.enabled && sftp) {
        addMessage(text("msgFtpProxyNotForSftp"), false);
    }
    addMessage(place.proxy ? text("msgFtpConnectingViaProxy", {place.target, proxyAddress})
                           : text("msgFtpConnecting", place.target),
               true);
    // While the try runs, a cancel reaches it through m_run.
    m_run = &run;
    // The guard clears m_run also when an exception leaves this function before the explicit reset
    // below.
    const auto tryEnded = qScopeGuard([this] { m_run = nullptr; });
    CURLcode result = run.perform();
    run.endTransfer();
    // A successful transfer logs the full size; any other result logs only what was sent.
    entry.bytes = result == CURLE_OK ? run.total : run.bytesSent;

    // The next steps ask about the stored file without sending anything.
    QString failedStep; // the step after the transfer that failed: its own message
    qint64 remoteSize = -1;
    if (result == CURLE_OK && !run.stopping()) {
        remoteSize = run.verifyStoredSize(result, failedStep);
    }
    // An unverified size (remoteSize -1 with no failedStep) still leads to the rename; only a
    // mismatch or an error stops it.
    if (result == CURLE_OK && failedStep.isEmpty() && !run.stopping() && s.atomicUpload) {
        run.renameIntoPlace(result, failedStep);
    }
    const bool failed = run.stopping() || result != CURLE_OK || !failedStep.isEmpty();
    // Without a login or after a refused host key there is no session in which a delete could be
    // sent.
    if (failed && s.atomicUpload && run.loggedIn() && !run.hostKeyRefused) {
        // Whatever went wrong, the ".part" file must not stay for the portal to find.
        run.removePartFile();
    }
    // Closing sends QUIT, which the protocol log still shows; then the try ends.
    run.handles.close();
    m_run = nullptr;
    addMessage(text("msgFtpDisconnected"), false);
    if (OnStatusText) {
        OnStatusText(m_app.GetMessageText(QStringLiteral("msgConnectionClosed")));
    }

    // An exception the run kept in error takes precedence over a cancel and over the result code.
    if (run.error != nullptr) {
        std::rethrow_exception(run.error);
    }
    if (run.cancel) {
        m_fault = FtpFault::None;
        entry.result = QStringLiteral("Abbruch");
        entry.message = text("msgFtpCancelledByUser");
        return; // cancelled: no completion, no error, the status stays 3
    }
    // A failed size check or rename throws with m_passing still false, so Upload does not retry
    // it.
    if (!failedStep.isEmpty()) {
        m_fault = FtpFault::Other;
        throw AppError(
            text("msgFtpTransferFailed", {text(sftp ? "lblSftpServer" : "lblFtpServer"), place.target, failedStep}));
    }
    if (result == CURLE_OK) {
        if (sftp) {
            addMessage(text("msgFtpTransferDone"), true);
        }
        m_fault = FtpFault::None;
        // remoteSize -1 here means the server told no size: the upload counts, marked unverified.
        entry.result = remoteSize >= 0 ? QStringLiteral("OK") : QStringLiteral("OK ungeprüft");
        entry.message =
            remoteSize >= 0 ? text("msgFtpVerified", QString::number(remoteSize)) : text("msgFtpUnverified");
        SetStatus(FtpComplete);
        return;
    }
    // A refused host key is reported before the generic failure, with its own fault.
    if (run.hostKeyRefused) {
        throwHostKeyRefused();
    }
    FtpFailure failure;
    failure.result = result;
    failure.detail = QString::fromUtf8(run.errorBuffer);
    failure.lastVerb = run.lastVerb;
    failure.lastArgument = run.lastArgument;
    failure.lastReply = run.lastReply;
    failure.server = place.target;
    failure.proxy = place.proxy ? proxyAddress : QString();
    failure.loggedIn = run.loggedIn();
    failure.file = localPath;
    failure.sftp = sftp;
    failure.keyLogin = sftp && !s.sftpKeyFile.isEmpty();
    failure.folder = s.folder;
    // A quote error right after USER or PASS counts as a refused login, like CURLE_LOGIN_DENIED,
    // and is never retried.
    const bool loginRefused = result == CURLE_LOGIN_DENIED
                              || (result == CURLE_QUOTE_ERROR
                                  && (run.lastVerb == QLatin1String("USER") || run.lastVerb == QLatin1String("PASS")));
    m_fault = loginRefused ? FtpFault::LoginRefused : FtpFault::Other;
    m_passing = !loginRefused && IsPassingFtpFault(result, run.lastReply);
    throw AppError(FtpFailureMessage(failure));
}

void TftpTransfer::throwHostKeyRefused()
{
    // A known key on record means the server presented a different one: the changed case, which is
    // never accepted.
    const bool changed = !m_refusal.knownKey.isNull();
    m_fault = changed ? FtpFault::HostKeyChanged : FtpFault::HostKeyUnknown;
    if (changed) {
        const QString detail = text("msgSftpHostKeyChangedDetail",
                                    {KnownHostsName(m_refusal.host, m_refusal.port),
                                     m_refusal.key.Description(),
                                     QDir::toNativeSeparators(m_refusal.knownHosts),
                                     m_refusal.knownKey.Description()});
        throw AppError(text("msgSftpHostKeyChanged", detail));
    }
    throw AppError(text("msgSftpHostKeyUnknown", refusalText(m_refusal)));
}
