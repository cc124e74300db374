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

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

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

/** Frees a curl handle and a string list however the upload ends. */
struct CurlHandles
{
    CURL* curl = nullptr;
    curl_slist* quote = nullptr;
    ~CurlHandles()
    {
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
        }
        curl_slist_free_all(quote);
    }
};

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
    std::exception_ptr error;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    explicit Run(TftpTransfer& e)
        : engine(e)
    {
    }

    bool stopping() const { return cancel || error != nullptr; }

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
            if (++loginsSeen == loginsNeeded) {
                engine.addMessage(QStringLiteral("Angemeldet als %1.").arg(engine.m_settings.userName), true);
                engine.SetStatus(FtpTransferring);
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
        engine.addMessage(QStringLiteral("Angemeldet als %1.").arg(engine.m_settings.userName), true);
        engine.SetStatus(FtpTransferring);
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
int TftpTransfer::performResponsively(void* curl, Run& run)
{
    CURL* c = static_cast<CURL*>(curl);
    CURLM* multi = curl_multi_init();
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
    curl_multi_cleanup(multi);
    return static_cast<int>(result);
}

void TftpTransfer::SetStatus(int status)
{
    m_status = status;
    if (status == FtpCancelRequested && m_run != nullptr) {
        m_run->cancel = true;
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

void TftpTransfer::Upload(const QString& localPath)
{
    if (m_run != nullptr) {
        return; // an upload runs already; its owner hides Start meanwhile
    }
    m_fault = FtpFault::None;
    m_refusal = SshHostKeyRefusal();
    if (!CheckSettings()) {
        SetStatus(FtpSettingsIncomplete);
        return;
    }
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
    CURL* c = h.curl;
    const QString path = sftp ? sftpPath(s.folder, info.fileName()) : uploadPath(s.folder, info.fileName());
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
    const auto result = static_cast<CURLcode>(performResponsively(c, run));
    run.endTransfer();
    // The cleanup sends QUIT, which the protocol log still shows; then the run ends.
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
        return; // cancelled: no completion, no error, the status stays 3
    }
    if (result == CURLE_OK) {
        if (sftp) {
            addMessage(QStringLiteral("Übertragung abgeschlossen."), true);
        }
        m_fault = FtpFault::None;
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
    throw AppError(FtpFailureMessage(failure));
}
