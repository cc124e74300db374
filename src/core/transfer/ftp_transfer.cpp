#include "transfer/ftp_transfer.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "app/setting_key.h"
#include "app/settings_keys.h"
#include "app/user_interaction.h"
#include "transfer/ftp_errors.h"
#include "transfer/ftp_texts.h"
#include "transfer/upload_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <curl/curl.h>
#include <exception>
#include <mutex>

namespace {

namespace Key = FtpKeys;

void initLibcurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/** Frees the curl handles and string lists however the upload ends. */
struct CurlHandles
{
    CURLM* multi = nullptr; // keeps the connection between the steps of one try
    CURL* curl = nullptr;
    curl_slist* quote = nullptr;
    curl_slist* postQuote = nullptr;
    ~CurlHandles()
    {
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
        }
        curl_slist_free_all(quote);
        curl_slist_free_all(postQuote);
    }
    /** Replaces the commands sent after the next request's own (none for an empty list). */
    void setPostQuote(const QList<QByteArray>& commands)
    {
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
        curl_slist_free_all(postQuote);
        postQuote = nullptr;
        for (const QByteArray& command : commands) {
            postQuote = curl_slist_append(postQuote, command.constData());
        }
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, postQuote);
    }
};

/**
 * A decoded SFTP path as an argument of an SFTP quote command: in double
 * quotes, with backslashes and quotes escaped. A path in the login's home ("/~/…") is given
 * relative, which the server resolves against the home: libcurl does not
 * expand "~" inside quotes.
 */
QByteArray sftpQuoted(const QString& path)
{
    QByteArray bytes = (path.startsWith(QLatin1String("/~/")) ? path.mid(3) : path).toUtf8();
    bytes.replace('\\', "\\\\");
    bytes.replace('"', "\\\"");
    return '"' + bytes + '"';
}

/**
 * The size of name in the reply to "LIST name": the fifth field of the
 * Unix-style line that ends with the name; -1 when no line tells it.
 */
qint64 sizeInListing(const QByteArray& listing, const QString& name)
{
    for (const QByteArray& raw : listing.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 9 || !line.endsWith(name) || line.startsWith(QLatin1Char('d'))) {
            continue;
        }
        bool ok = false;
        const qint64 size = fields.at(4).toLongLong(&ok);
        if (ok) {
            return size;
        }
    }
    return -1;
}

/** Swallows what libcurl would otherwise print: the made-up headers of a size request. */
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

/** "ftp://host:port" (or another scheme), the host checked so a settings value cannot change what the URL means. */
QString serverUrl(const QString& host, int port, const QString& scheme = QStringLiteral("ftp"))
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host.trimmed(), QUrl::StrictMode);
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty()) {
        throw AppError(QStringLiteral("Der Servername \"%1\" ist ungültig.").arg(host));
    }
    if (port < 1 || port > 65535) {
        throw AppError(QStringLiteral("Die Portnummer %1 des Servers %2 ist ungültig.").arg(port).arg(host));
    }
    url.setPort(port);
    return url.toString(QUrl::FullyEncoded);
}

/**
 * The URL path that makes libcurl send one CWD with the folder exactly as
 * configured (an absolute folder keeps its leading "/", sent as %2F) and then
 * STOR with the bare file name. An empty folder means no CWD at all.
 */
QString uploadPath(QString folder, const QString& fileName)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    const QByteArray name = QUrl::toPercentEncoding(fileName);
    if (folder.isEmpty()) {
        return QStringLiteral("/") + QString::fromLatin1(name);
    }
    return QStringLiteral("/") + QString::fromLatin1(QUrl::toPercentEncoding(folder)) + QLatin1Char('/')
           + QString::fromLatin1(name);
}

/**
 * The URL path of an SFTP upload. SFTP URLs hold absolute paths: a folder
 * that starts with "/" is taken from the server's root, any other folder (and
 * an empty one) from the login's home folder, which libcurl writes "/~/".
 */
QString sftpPath(QString folder, const QString& fileName)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    if (folder.isEmpty()) {
        return QStringLiteral("/~/") + name;
    }
    // Each folder of the path is encoded on its own; the separators stay.
    QString path = QString::fromLatin1(QUrl::toPercentEncoding(folder, "/"));
    if (!folder.startsWith(QLatin1Char('/'))) {
        path.prepend(QStringLiteral("/~/"));
    } else if (path == QLatin1String("/")) {
        path.clear();
    }
    return path + QLatin1Char('/') + name;
}

bool libcurlCanSftp()
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    for (const char* const* p = info->protocols; p != nullptr && *p != nullptr; ++p) {
        if (qstrcmp(*p, "sftp") == 0) {
            return true;
        }
    }
    return false;
}

/** A key as libcurl hands it to the key callback: base64 text when len is 0, else the raw blob. */
SshHostKey hostKeyOf(const curl_khkey* key)
{
    if (key == nullptr || key->key == nullptr) {
        return {};
    }
    if (key->len == 0) {
        return SshHostKey::FromBase64(QByteArray(key->key));
    }
    return SshHostKey::FromBlob(QByteArray(key->key, static_cast<qsizetype>(key->len)));
}

/** "host:port (type SHA256:…)": the server and the key a refusal is about. */
QString refusalText(const SshHostKeyRefusal& r)
{
    return QStringLiteral("%1:%2 (%3)").arg(r.host).arg(r.port).arg(r.key.Description());
}

bool libcurlBefore8()
{
    return curl_version_info(CURLVERSION_NOW)->version_num < 0x080000;
}

} // namespace

/** The state of one upload, which libcurl's callbacks reach through their user pointer. */
struct TftpTransfer::Run
{
    TftpTransfer& engine;
    QFile file;
    QString greeter; // who greets first: the server, or the proxy in front of it
    qint64 total = 0;
    bool cancel = false;
    bool transferStarted = false;
    QElapsedTimer timer;
    double rate = 0;
    qint64 lastReported = -1;
    QString speedMessage;
    QString remainingMessage;
    QChar decimalPoint;
    int loginsNeeded = 1; // 2 through a proxy: the proxy's and the target's
    int loginsSeen = 0;
    QString lastVerb;
    QString lastArgument;
    QString lastReply;
    bool sftp = false;
    QString fileName; // the bare name on the server
    QString sshHost;  // the host as libcurl connects to it (the URL's normalised form), for known_hosts
    bool hostKeyRefused = false;
    bool cleanup = false; // removing what a failed try left: no status changes, a cancel does not stop it
    qint64 bytesSent = 0;
    std::exception_ptr error;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    explicit Run(TftpTransfer& e)
        : engine(e)
    {
    }

    bool stopping() const { return (cancel && !cleanup) || error != nullptr; }

    void letEventsThrough()
    {
        if (engine.ProcessEvents) {
            engine.ProcessEvents();
        }
    }

    void sent(const QString& line)
    {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        lastVerb = (blank < 0 ? line : line.left(blank)).toUpper();
        lastArgument = blank < 0 ? QString() : line.mid(blank + 1);
        if (lastVerb == QLatin1String("AUTH")) {
            engine.addMessage(QStringLiteral("Verschlüsselte Verbindung (TLS) wird ausgehandelt..."), true);
        } else if (lastVerb == QLatin1String("SITE")) {
            engine.addMessage(QStringLiteral("Der Proxy verbindet mit %1...").arg(lastArgument), true);
        } else if (lastVerb == QLatin1String("CWD")) {
            engine.addMessage(QStringLiteral("Wechsel in den Ordner %1").arg(lastArgument), true);
        } else if (lastVerb == QLatin1String("STOR")) {
            engine.addMessage(QStringLiteral("Datei %1 wird übertragen...").arg(lastArgument), true);
            beginTransfer();
        } else if (lastVerb == QLatin1String("SIZE") || lastVerb == QLatin1String("LIST")) {
            if (!cleanup) {
                engine.addMessage(QStringLiteral("Die Größe von %1 auf dem Server wird geprüft...").arg(lastArgument),
                                  true);
            }
        } else if (lastVerb == QLatin1String("RNFR")) {
            engine.addMessage(QStringLiteral("Datei %1 wird umbenannt...").arg(lastArgument), true);
        }
    }

    void received(const QString& line)
    {
        lastReply = line;
        const bool lastLine = line.size() < 4 || line.at(3) == QLatin1Char(' ');
        if (!lastLine) {
            return;
        }
        if (line.startsWith(QLatin1String("220")) && lastVerb.isEmpty()) {
            engine.addMessage(QStringLiteral("Verbunden mit %1.").arg(greeter), true);
        } else if (line.startsWith(QLatin1String("230"))
                   && (lastVerb == QLatin1String("PASS") || lastVerb == QLatin1String("USER"))) {
            if (++loginsSeen == loginsNeeded && !cleanup) {
                engine.addMessage(QStringLiteral("Angemeldet als %1.").arg(engine.m_settings.userName), true);
                if (!engine.m_loginReported) {
                    engine.m_loginReported = true;
                    engine.SetStatus(FtpTransferring);
                }
            }
        } else if (line.startsWith(QLatin1String("226")) && lastVerb == QLatin1String("STOR")) {
            engine.addMessage(QStringLiteral("Übertragung abgeschlossen."), true);
        }
    }

    void beginTransfer()
    {
        timer.start();
        rate = 0;
        transferStarted = true;
        lastReported = 0;
        if (engine.OnProgress) {
            engine.OnProgress(FtpProgress{0, total, QString()});
        }
    }

    void endTransfer()
    {
        if (!transferStarted) {
            return;
        }
        transferStarted = false;
        rate = 0;
        if (engine.OnProgress) {
            engine.OnProgress(FtpProgress{0, 0, QString()});
        }
    }

    void progress(qint64 sentBytes)
    {
        if (!transferStarted || sentBytes == lastReported) {
            return;
        }
        lastReported = sentBytes;
        bytesSent = std::max(bytesSent, sentBytes);
        const QString text = FtpProgressText(
            FtpProgressInput{sentBytes, total, timer.elapsed()}, rate, speedMessage, remainingMessage, decimalPoint);
        if (engine.OnProgress) {
            engine.OnProgress(FtpProgress{sentBytes, total, text});
        }
    }

    /** SFTP: the login went through (libcurl says so in its trace; the first read says so at the latest). */
    void sftpLoggedIn()
    {
        if (loginsSeen >= loginsNeeded) {
            return;
        }
        loginsSeen = loginsNeeded;
        if (cleanup) {
            return;
        }
        engine.addMessage(QStringLiteral("Angemeldet als %1.").arg(engine.m_settings.userName), true);
        if (!engine.m_loginReported) {
            engine.m_loginReported = true;
            engine.SetStatus(FtpTransferring);
        }
    }

    static size_t read(char* buffer, size_t size, size_t count, void* data)
    {
        auto* run = static_cast<Run*>(data);
        if (run->sftp && !run->transferStarted) {
            // libcurl reads the first bytes once the file is open on the server.
            try {
                run->sftpLoggedIn();
                run->engine.addMessage(QStringLiteral("Datei %1 wird übertragen...").arg(run->fileName), true);
                run->beginTransfer();
            } catch (...) {
                run->error = std::current_exception();
                return CURL_READFUNC_ABORT;
            }
        }
        const qint64 got = run->file.read(buffer, static_cast<qint64>(size * count));
        return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
    }

    static int xferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto* run = static_cast<Run*>(data);
        // An exception must not cross libcurl's C frames: it is kept and thrown after the perform.
        try {
            run->progress(uploaded);
            run->letEventsThrough();
        } catch (...) {
            run->error = std::current_exception();
        }
        return run->stopping() ? 1 : 0;
    }

    /**
     * Decides about the SSH server's host key against the known_hosts file:
     * a known, matching key goes through; an unknown one only when the owner
     * accepts unknown keys (then it is added to the file); a changed one never.
     */
    static int sshKey(CURL*, const curl_khkey* knownKey, const curl_khkey* foundKey, curl_khmatch match, void* data)
    {
        auto* run = static_cast<Run*>(data);
        TftpTransfer& e = run->engine;
        try {
            const SshHostKey found = hostKeyOf(foundKey);
            if (match == CURLKHMATCH_OK) {
                e.addMessage(QStringLiteral("Hostschlüssel des Servers bestätigt (%1).").arg(found.Description()),
                             true);
                return CURLKHSTAT_FINE;
            }
            e.m_refusal = SshHostKeyRefusal{run->sshHost,
                                            e.m_settings.port,
                                            found,
                                            match == CURLKHMATCH_MISMATCH ? hostKeyOf(knownKey) : SshHostKey(),
                                            e.m_settings.sftpKnownHosts};
            if (match == CURLKHMATCH_MISSING && e.m_acceptUnknownHostKey && !found.isNull()) {
                AddKnownHost(e.m_settings.sftpKnownHosts, run->sshHost, e.m_settings.port, found);
                e.addMessage(QStringLiteral("Neuer Hostschlüssel des Servers angenommen und gespeichert (%1).")
                                 .arg(found.Description()),
                             true);
                e.m_refusal = SshHostKeyRefusal();
                return CURLKHSTAT_FINE;
            }
            run->hostKeyRefused = true;
            e.addMessage(
                match == CURLKHMATCH_MISMATCH
                    ? QStringLiteral("Der Hostschlüssel des Servers hat sich geändert (%1).").arg(found.Description())
                    : QStringLiteral("Der Hostschlüssel des Servers ist unbekannt (%1).").arg(found.Description()),
                true);
        } catch (...) {
            run->error = std::current_exception();
        }
        return CURLKHSTAT_REJECT;
    }

    static int debug(CURL*, curl_infotype type, char* text, size_t size, void* data)
    {
        auto* run = static_cast<Run*>(data);
        if (run->sftp) {
            // SSH has no protocol text to show; libcurl's own trace tells when the login is through.
            if (type == CURLINFO_TEXT
                && QByteArray::fromRawData(text, static_cast<qsizetype>(size)).startsWith("Authentication complete")) {
                try {
                    run->sftpLoggedIn();
                } catch (...) {
                    run->error = std::current_exception();
                }
            }
            return 0;
        }
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) {
            return 0;
        }
        try {
            const bool out = type == CURLINFO_HEADER_OUT;
            const QByteArray bytes(text, static_cast<qsizetype>(size));
            for (const QString& line : FtpTrafficLines(bytes, out)) {
                // The line without its "->> " / "<<- " prefix drives the status texts.
                // A command's status text comes before it, a reply's after it.
                const QString content = line.mid(4);
                if (out) {
                    run->sent(content);
                    run->engine.addMessage(line, false);
                } else {
                    run->engine.addMessage(line, false);
                    run->received(content);
                }
                run->letEventsThrough();
            }
        } catch (...) {
            run->error = std::current_exception();
        }
        return 0;
    }
};

TftpTransfer::TftpTransfer(const TAppMod& app, UserInteraction& ui)
    : m_app(app)
    , m_ui(ui)
{
    initLibcurl();
}

TftpTransfer::~TftpTransfer() = default;

void TftpTransfer::LoadSettings(const QString& section)
{
    const TIniFile ini(m_app.SettingsFile());
    const QByteArray key = m_app.PasswordKey();
    FtpSettings s;
    // The port and the type are taken as stored: a port outside 1 to 65535 is refused with a message on upload.
    s.server = ReadKey(ini, section, Key::Server).trimmed();
    s.port = ReadKey(ini, section, Key::Port);
    s.userName = ReadKey(ini, section, Key::UserName);
    s.password = UnscramblePassword(ReadKey(ini, section, Key::Password), key);
    s.folder = ReadKey(ini, section, Key::Folder);
    s.passive = ReadKey(ini, section, Key::PassivMode);
    s.ftpType = ReadKey(ini, section, Key::Type);
    s.caFile = ReadKey(ini, section, Key::CaFile);
    s.sftpKeyFile = ReadKey(ini, section, Key::SftpKeyFile).trimmed();
    s.sftpKnownHosts = ReadKey(ini, section, Key::SftpKnownHosts).trimmed();
    s.atomicUpload = ReadKey(ini, section, Key::AtomicUpload);
    s.retries = std::clamp(ReadKey(ini, section, Key::Retries), 0, 10);
    s.retryDelay = std::clamp(ReadKey(ini, section, Key::RetryDelay), 0, 3600);
    if (s.sftpKnownHosts.isEmpty()) {
        s.sftpKnownHosts = m_app.DataFolder() + QStringLiteral("known_hosts");
    }
    s.proxy = ReadKey(ini, kSettingsSection, SettingsKey::Proxy);
    // Without the proxy its values are cleared, so nothing of an earlier format's proxy lingers.
    if (s.proxy) {
        s.proxyServer = ReadKey(ini, kSettingsSection, SettingsKey::ProxyServer).trimmed();
        s.proxyPort = ReadKey(ini, kSettingsSection, SettingsKey::ProxyPort);
        s.proxyUserName = ReadKey(ini, kSettingsSection, SettingsKey::ProxyUserName);
        s.proxyPassword = UnscramblePassword(ReadKey(ini, kSettingsSection, SettingsKey::ProxyPassword), key);
    } else {
        s.proxyPort = 0;
    }
    m_settings = s;
    m_section = section;
}

void TftpTransfer::SetTimeouts(int connectSeconds, int responseSeconds, int stalledSeconds)
{
    m_connectTimeout = connectSeconds;
    m_responseTimeout = responseSeconds;
    m_stalledTimeout = stalledSeconds;
}

// The upload runs in libcurl's multi interface, so this thread comes back at
// least every 20 ms in every phase (also while the server takes its time over
// a reply, when the easy interface calls back only about once a second) and
// the owner's events keep flowing.
int TftpTransfer::performResponsively(void* multiHandle, void* curl, Run& run)
{
    CURL* c = static_cast<CURL*>(curl);
    auto* multi = static_cast<CURLM*>(multiHandle);
    if (multi == nullptr) {
        return curl_easy_perform(c);
    }
    CURLcode result = CURLE_FAILED_INIT;
    if (curl_multi_add_handle(multi, c) == CURLM_OK) {
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                break;
            }
            if (running > 0 && curl_multi_poll(multi, nullptr, 0, 20, nullptr) != CURLM_OK) {
                break;
            }
            try {
                run.letEventsThrough();
            } catch (...) {
                run.error = std::current_exception();
            }
            // A cancel or an error ends the transfer at libcurl's next progress call.
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == c) {
                result = message->data.result;
            }
        }
        curl_multi_remove_handle(multi, c);
    }
    return static_cast<int>(result);
}

void TftpTransfer::SetStatus(int status)
{
    m_status = status;
    if (status == FtpCancelRequested) {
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
    const char* missing = nullptr;
    if (m_settings.server.isEmpty()) {
        missing = "msgFTPServerFailed";
    } else if (m_settings.userName.isEmpty()) {
        missing = "msgUserNameFailed";
    } else if (m_settings.ftpType == Key::TypeSftp) {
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

void TftpTransfer::addMessage(const QString& line, bool statusText)
{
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
    if (m_fault != FtpFault::HostKeyUnknown || m_refusal.key.isNull()) {
        throw AppError(QStringLiteral("Es gibt keinen unbekannten Hostschlüssel, der angenommen werden könnte."));
    }
    AddKnownHost(m_refusal.knownHosts, m_refusal.host, m_refusal.port, m_refusal.key);
    addMessage(QStringLiteral("Hostschlüssel von %1 gespeichert (%2).")
                   .arg(KnownHostsName(m_refusal.host, m_refusal.port), m_refusal.key.Description()),
               false);
    m_fault = FtpFault::None;
    m_refusal = SshHostKeyRefusal();
}

QString TftpTransfer::withoutPasswords(QString text) const
{
    for (const QString* password : {&m_settings.password, &m_settings.proxyPassword}) {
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
    const qint64 until = static_cast<qint64>(seconds) * 1000;
    while (!m_cancelWanted && timer.elapsed() < until) {
        if (ProcessEvents) {
            ProcessEvents();
        }
        if (!m_cancelWanted) {
            QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(until - timer.elapsed(), 0, 25)));
        }
    }
    return !m_cancelWanted;
}

void TftpTransfer::Upload(const QString& localPath)
{
    if (m_run != nullptr) {
        return; // an upload runs already; its owner hides Start meanwhile
    }
    m_fault = FtpFault::None;
    m_refusal = SshHostKeyRefusal();
    m_cancelWanted = false;
    m_loginReported = false;
    if (!CheckSettings()) {
        SetStatus(FtpSettingsIncomplete);
        return;
    }
    const FtpSettings& s = m_settings;
    const int tries = 1 + std::max(0, s.retries);
    QString folder = s.folder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    const QString remotePath =
        (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
        + QFileInfo(localPath).fileName();
    for (int attempt = 1;; ++attempt) {
        UploadLogEntry entry;
        entry.time = QDateTime::currentDateTime();
        entry.section = m_section;
        entry.server = QStringLiteral("%1:%2").arg(s.server).arg(s.port);
        entry.remotePath = remotePath;
        const QString tryText = tries > 1 ? QStringLiteral("Versuch %1 von %2: ").arg(attempt).arg(tries) : QString();
        QElapsedTimer timer;
        timer.start();
        m_passing = false;
        try {
            uploadOnce(localPath, entry);
            entry.milliseconds = timer.elapsed();
            entry.message.prepend(tryText);
            writeLog(entry);
            return;
        } catch (const AppError& e) {
            entry.milliseconds = timer.elapsed();
            entry.result = QStringLiteral("Fehler");
            entry.message = tryText + e.message();
            writeLog(entry);
            if (!m_passing || attempt >= tries || m_cancelWanted) {
                throw;
            }
            addMessage(e.message(), false);
        }
        addMessage(QStringLiteral("Versuch %1 von %2 ist fehlgeschlagen; neuer Versuch in %3 Sekunden...")
                       .arg(attempt)
                       .arg(tries)
                       .arg(s.retryDelay),
                   true);
        if (!waitBeforeRetry(s.retryDelay)) {
            m_fault = FtpFault::None;
            addMessage(QStringLiteral("Abgebrochen; kein weiterer Versuch."), true);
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
    const bool sftp = s.ftpType == Key::TypeSftp;
    const bool tls = s.ftpType == Key::TypeFtps;
    // The proxy speaks FTP (SITE method); SSH connections go to the server directly.
    const bool proxy = s.proxy && !sftp;
    const QString target = QStringLiteral("%1:%2").arg(s.server).arg(s.port);
    const QString connectHost = proxy ? s.proxyServer : s.server;
    const int connectPort = proxy ? s.proxyPort : s.port;
    if (proxy && s.proxyServer.isEmpty()) {
        throw AppError(QStringLiteral("Der Proxy ist eingeschaltet, aber kein Proxy-Server eingetragen."));
    }
    const QString baseUrl = serverUrl(connectHost, connectPort, sftp ? QStringLiteral("sftp") : QStringLiteral("ftp"));
    serverUrl(s.server, s.port); // the target's name and port are checked too
    if (tls && !s.passive && libcurlBefore8()) {
        throw AppError(QStringLiteral("Der aktive Modus mit verschlüsselter Übertragung (TLS) ist mit der "
                                      "installierten libcurl %1 nicht möglich. Bitte schalten Sie in den "
                                      "FTP-Einstellungen den Passiv-Modus ein.")
                           .arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version)));
    }
    if (tls && !s.caFile.isEmpty() && !QFileInfo(s.caFile).isFile()) {
        throw AppError(QStringLiteral("Die Zertifikatsdatei %1 (ftpCAFile) wurde nicht gefunden.").arg(s.caFile));
    }
    if (sftp && !libcurlCanSftp()) {
        throw AppError(QStringLiteral("Die installierte libcurl %1 unterstützt kein SFTP.")
                           .arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version)));
    }
    if (sftp && !s.sftpKeyFile.isEmpty() && !QFileInfo(s.sftpKeyFile).isFile()) {
        throw AppError(QStringLiteral("Die Schlüsseldatei %1 (sftpKeyFile) wurde nicht gefunden.").arg(s.sftpKeyFile));
    }

    Run run(*this);
    run.greeter = proxy ? QStringLiteral("dem Proxy %1:%2").arg(s.proxyServer).arg(s.proxyPort) : target;
    run.sftp = sftp;
    // libcurl looks the host up in known_hosts as the URL has it (lower case), so it is stored so too.
    run.sshHost = QUrl(baseUrl).host();
    run.file.setFileName(localPath);
    const QFileInfo info(localPath);
    run.fileName = info.fileName();
    if (!info.isFile()) {
        throw AppError(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(localPath));
    }
    for (const QChar c : run.fileName) {
        // The name goes into server commands (rename, delete), where a line break would start another one.
        if (c.category() == QChar::Other_Control) {
            throw AppError(QStringLiteral("Der Dateiname %1 enthält Steuerzeichen und kann nicht übertragen werden.")
                               .arg(localPath));
        }
    }
    if (!run.file.open(QIODevice::ReadOnly)) {
        throw AppError(
            QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(localPath, run.file.errorString()));
    }
    run.total = run.file.size();
    run.speedMessage = m_app.GetMessageText(QStringLiteral("msgSpeed"));
    run.remainingMessage = m_app.GetMessageText(QStringLiteral("msgTimeRemaining"));
    const QString point = QLocale::system().decimalPoint();
    run.decimalPoint = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    run.loginsNeeded = proxy ? 2 : 1;

    CurlHandles h;
    h.curl = curl_easy_init();
    if (h.curl == nullptr) {
        throw AppError(QStringLiteral("Die FTP-Bibliothek libcurl konnte nicht gestartet werden."));
    }
    // One multi handle for the whole try, so verifying and renaming reuse the upload's connection.
    h.multi = curl_multi_init();
    CURL* c = h.curl;
    // An atomic upload stores "<name>.part" first and renames it once it is verified.
    const QString storedName = s.atomicUpload ? run.fileName + QStringLiteral(".part") : run.fileName;
    const QString path = sftp ? sftpPath(s.folder, storedName) : uploadPath(s.folder, storedName);
    const QString finalPath = sftp ? sftpPath(s.folder, run.fileName) : uploadPath(s.folder, run.fileName);
    const QByteArray url = (baseUrl + path).toUtf8();
    const QByteArray user = (proxy ? s.proxyUserName : s.userName).toUtf8();
    const QByteArray password = (proxy ? s.proxyPassword : s.password).toUtf8();
    const QByteArray caFile = QFile::encodeName(s.caFile);
    const QByteArray keyFile = QFile::encodeName(s.sftpKeyFile);
    const QString publicKey = s.sftpKeyFile + QStringLiteral(".pub");
    const QByteArray publicKeyFile = QFileInfo(publicKey).isFile() ? QFile::encodeName(publicKey) : QByteArray("");
    const QByteArray knownHosts = QFile::encodeName(s.sftpKnownHosts);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only the protocol asked for, also should a server redirect or a URL be misread.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, sftp ? "sftp" : "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    if (sftp && !s.sftpKeyFile.isEmpty()) {
        // Key login only: a refused key is reported as such, not hidden by a password try. A password
        // given with a key file is the key's passphrase.
        curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
        curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, keyFile.constData());
        // An empty public key file lets libssh2 derive the public key from the private one.
        curl_easy_setopt(c, CURLOPT_SSH_PUBLIC_KEYFILE, publicKeyFile.constData());
        if (!password.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_KEYPASSWD, password.constData());
        }
    } else {
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        if (sftp) {
            // Servers that check passwords through PAM often offer keyboard-interactive only.
            curl_easy_setopt(
                c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        }
    }
    if (sftp) {
        curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, knownHosts.constData());
        curl_easy_setopt(c, CURLOPT_SSH_KEYFUNCTION, &Run::sshKey);
        curl_easy_setopt(c, CURLOPT_SSH_KEYDATA, &run);
    }
    // Proxies of the environment (ftp_proxy, all_proxy) are not ours to use.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &Run::read);
    curl_easy_setopt(c, CURLOPT_READDATA, &run);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &discard);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(run.total));
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    if (!s.passive && !sftp) {
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    }
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Run::xferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &run);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Run::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &run);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, run.errorBuffer);
    // No fault may hold the upload for ever: a dead server, a silent one and a stalled transfer all end it.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_responseTimeout));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_stalledTimeout));
    if (tls) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.caFile.isEmpty()) {
            // Added to the system's trust store (CA path), not in its place.
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        }
#ifdef Q_OS_WIN
        curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
        // libcurl 7.x fails TLS 1.3 uploads now and then; TLS 1.2 is safe there.
        const long version = libcurlBefore8() ? static_cast<long>(CURL_SSLVERSION_TLSv1_2)
                                                    | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)
                                              : static_cast<long>(CURL_SSLVERSION_TLSv1_2);
        curl_easy_setopt(c, CURLOPT_SSLVERSION, version);
    }
    QByteArray siteCommand;
    QByteArray targetUser;
    QByteArray targetPassword;
    if (proxy) {
        // SITE method: logged in at the proxy, name the target, then log in there.
        siteCommand =
            (s.port == 21 ? QStringLiteral("SITE %1").arg(s.server) : QStringLiteral("SITE %1").arg(target)).toUtf8();
        targetUser = QStringLiteral("USER %1").arg(s.userName).toUtf8();
        targetPassword = QStringLiteral("PASS %1").arg(s.password).toUtf8();
        for (const QByteArray* command : {&siteCommand, &targetUser, &targetPassword}) {
            h.quote = curl_slist_append(h.quote, command->constData());
        }
        curl_easy_setopt(c, CURLOPT_QUOTE, h.quote);
    }

    if (s.proxy && sftp) {
        addMessage(QStringLiteral("Der FTP-Proxy wird für SFTP nicht verwendet; die Verbindung geht direkt zum "
                                  "Server."),
                   false);
    }
    addMessage(proxy ? QStringLiteral("Verbindung zu %1 über den Proxy %2:%3 wird hergestellt...")
                           .arg(target, s.proxyServer)
                           .arg(s.proxyPort)
                     : QStringLiteral("Verbindung zu %1 wird hergestellt...").arg(target),
               true);
    m_run = &run;
    auto result = static_cast<CURLcode>(performResponsively(h.multi, c, run));
    run.endTransfer();
    entry.bytes = result == CURLE_OK ? run.total : run.bytesSent;

    // The next steps ask about the stored file without sending anything.
    QString failedStep; // the step after the transfer that failed: its own message
    qint64 remoteSize = -1;
    const auto ask = [&](const QByteArray& stepUrl) {
        curl_easy_setopt(c, CURLOPT_URL, stepUrl.constData());
        curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        // The proxy's SITE and the target's login belong to the connection, which these steps reuse.
        curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
        run.errorBuffer[0] = '\0';
        return static_cast<CURLcode>(performResponsively(h.multi, c, run));
    };
    if (result == CURLE_OK && !run.stopping()) {
        // Verification: SIZE (FTP) or the file's attributes (SFTP) of the stored file.
        if (sftp) {
            addMessage(QStringLiteral("Die Größe von %1 auf dem Server wird geprüft...").arg(storedName), true);
        }
        result = ask(url);
        curl_off_t length = -1;
        if (result == CURLE_OK) {
            curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            remoteSize = static_cast<qint64>(length);
        }
        if (!sftp && !run.stopping() && remoteSize < 0 && (result == CURLE_OK || !IsPassingFtpFault(result, {}))) {
            // No SIZE: a listing of that one file tells the size on most servers.
            QByteArray listing;
            const QByteArray folderUrl = (baseUrl + uploadPath(s.folder, QString())).toUtf8();
            const QByteArray command = QStringLiteral("LIST %1").arg(storedName).toUtf8();
            curl_easy_setopt(c, CURLOPT_URL, folderUrl.constData());
            curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command.constData());
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &listing);
            run.errorBuffer[0] = '\0';
            result = static_cast<CURLcode>(performResponsively(h.multi, c, run));
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
            remoteSize = result == CURLE_OK ? sizeInListing(listing, storedName) : -1;
            if (result != CURLE_OK && !IsPassingFtpFault(result, run.lastReply)) {
                result = CURLE_OK; // no listing either: the upload stays unverified
            }
        }
        if (result == CURLE_OK && remoteSize >= 0 && remoteSize != run.total) {
            failedStep = QStringLiteral("Die Datei %1 ist auf dem Server %2 Bytes groß statt %3 Bytes; sie wurde "
                                        "nicht vollständig gespeichert.")
                             .arg(storedName)
                             .arg(remoteSize)
                             .arg(run.total);
        } else if (result == CURLE_OK && remoteSize >= 0) {
            addMessage(QStringLiteral("Größe auf dem Server bestätigt (%1 Bytes).").arg(remoteSize), false);
        } else if (result == CURLE_OK) {
            addMessage(QStringLiteral("Der Server nennt die Größe der Datei nicht; die Übertragung ist ungeprüft."),
                       false);
        }
    }
    if (result == CURLE_OK && failedStep.isEmpty() && !run.stopping() && s.atomicUpload) {
        // Rename the verified file to its name, replacing an older one. OpenSSH's SFTP rename does not
        // replace, so the older file goes first there; the moment without a file is as short as it can be.
        const QString from = QUrl::fromPercentEncoding(path.toUtf8());
        const QString to = QUrl::fromPercentEncoding(finalPath.toUtf8());
        if (sftp) {
            addMessage(QStringLiteral("Datei %1 wird umbenannt...").arg(storedName), true);
            h.setPostQuote({"*rm " + sftpQuoted(to), "rename " + sftpQuoted(from) + ' ' + sftpQuoted(to)});
        } else {
            h.setPostQuote({"RNFR " + storedName.toUtf8(), "RNTO " + run.fileName.toUtf8()});
        }
        result = ask(url);
        h.setPostQuote({});
        if (result == CURLE_QUOTE_ERROR) {
            failedStep =
                QStringLiteral("Die Datei %1 konnte nicht in %2 umbenannt werden.").arg(storedName, run.fileName);
            if (run.lastReply.startsWith(QLatin1Char('4')) || run.lastReply.startsWith(QLatin1Char('5'))) {
                failedStep += QStringLiteral(" Antwort des Servers: \"%1\".").arg(run.lastReply);
            }
        }
    }
    const bool failed = run.stopping() || result != CURLE_OK || !failedStep.isEmpty();
    if (failed && s.atomicUpload && run.loginsSeen >= run.loginsNeeded && !run.hostKeyRefused) {
        // Whatever went wrong, the ".part" file must not stay for the portal to find.
        run.cleanup = true;
        const std::exception_ptr error = run.error;
        run.error = nullptr;
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 10L);
        const QString from = QUrl::fromPercentEncoding(path.toUtf8());
        h.setPostQuote({sftp ? "rm " + sftpQuoted(from) : "DELE " + storedName.toUtf8()});
        const int saved = run.loginsSeen;
        const QString lastVerb = run.lastVerb;
        const QString lastArgument = run.lastArgument;
        const QString lastReply = run.lastReply;
        QByteArray errorText(run.errorBuffer);
        if (ask(url) == CURLE_OK) {
            addMessage(QStringLiteral("Die unvollständige Datei %1 wurde entfernt.").arg(storedName), false);
        }
        h.setPostQuote({});
        run.loginsSeen = saved;
        run.lastVerb = lastVerb;
        run.lastArgument = lastArgument;
        run.lastReply = lastReply;
        qstrncpy(run.errorBuffer, errorText.constData(), sizeof run.errorBuffer);
        run.error = error;
        run.cleanup = false;
    }
    // The cleanup sends QUIT, which the protocol log still shows; then the run ends.
    curl_multi_cleanup(h.multi);
    h.multi = nullptr;
    curl_easy_cleanup(c);
    h.curl = nullptr;
    m_run = nullptr;
    addMessage(QStringLiteral("Verbindung getrennt."), false);
    if (OnStatusText) {
        OnStatusText(m_app.GetMessageText(QStringLiteral("msgConnectionClosed")));
    }

    if (run.error != nullptr) {
        std::rethrow_exception(run.error);
    }
    if (run.cancel) {
        m_fault = FtpFault::None;
        entry.result = QStringLiteral("Abbruch");
        entry.message = QStringLiteral("Vom Benutzer abgebrochen.");
        return; // cancelled: no completion, no error, the status stays 3
    }
    if (!failedStep.isEmpty()) {
        m_fault = FtpFault::Other;
        throw AppError(
            QStringLiteral("Die Übertragung zum %1 %2 ist fehlgeschlagen: %3")
                .arg(sftp ? QStringLiteral("SFTP-Server") : QStringLiteral("FTP-Server"), target, failedStep));
    }
    if (result == CURLE_OK) {
        if (sftp) {
            addMessage(QStringLiteral("Übertragung abgeschlossen."), true);
        }
        m_fault = FtpFault::None;
        entry.result = remoteSize >= 0 ? QStringLiteral("OK") : QStringLiteral("OK ungeprüft");
        entry.message = remoteSize >= 0
                            ? QStringLiteral("Übertragen und geprüft (%1 Bytes auf dem Server).").arg(remoteSize)
                            : QStringLiteral("Übertragen, nicht geprüft: der Server nennt die Dateigröße nicht.");
        SetStatus(FtpComplete);
        return;
    }
    if (run.hostKeyRefused) {
        const bool changed = !m_refusal.knownKey.isNull();
        m_fault = changed ? FtpFault::HostKeyChanged : FtpFault::HostKeyUnknown;
        if (changed) {
            const QString detail = QStringLiteral("%1 meldet %2, in der Datei %3 steht %4")
                                       .arg(KnownHostsName(m_refusal.host, m_refusal.port),
                                            m_refusal.key.Description(),
                                            QDir::toNativeSeparators(m_refusal.knownHosts),
                                            m_refusal.knownKey.Description());
            throw AppError(FormatText(m_app.GetMessageText(QStringLiteral("msgSftpHostKeyChanged")), detail));
        }
        throw AppError(
            FormatText(m_app.GetMessageText(QStringLiteral("msgSftpHostKeyUnknown")), refusalText(m_refusal)));
    }
    FtpFailure failure;
    failure.result = result;
    failure.detail = QString::fromUtf8(run.errorBuffer);
    failure.lastVerb = run.lastVerb;
    failure.lastArgument = run.lastArgument;
    failure.lastReply = run.lastReply;
    failure.server = target;
    failure.proxy = proxy ? QStringLiteral("%1:%2").arg(s.proxyServer).arg(s.proxyPort) : QString();
    failure.loggedIn = run.loginsSeen >= run.loginsNeeded;
    failure.file = localPath;
    failure.sftp = sftp;
    failure.keyLogin = sftp && !s.sftpKeyFile.isEmpty();
    failure.folder = s.folder;
    const bool loginRefused = result == CURLE_LOGIN_DENIED
                              || (result == CURLE_QUOTE_ERROR
                                  && (run.lastVerb == QLatin1String("USER") || run.lastVerb == QLatin1String("PASS")));
    m_fault = loginRefused ? FtpFault::LoginRefused : FtpFault::Other;
    m_passing = !loginRefused && IsPassingFtpFault(result, run.lastReply);
    throw AppError(FtpFailureMessage(failure));
}
