#include "transfer/ftp_run.h"

#include "transfer/ftp_texts.h"

#include <QByteArray>

#include <algorithm>

namespace {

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

} // namespace

CurlHandles::~CurlHandles()
{
    close();
    curl_slist_free_all(quote);
    curl_slist_free_all(postQuote);
}

void CurlHandles::close()
{
    if (multi != nullptr) {
        curl_multi_cleanup(multi);
        multi = nullptr;
    }
    if (curl != nullptr) {
        curl_easy_cleanup(curl);
        curl = nullptr;
    }
}

void CurlHandles::setPostQuote(const QList<QByteArray>& commands)
{
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
    curl_slist_free_all(postQuote);
    postQuote = nullptr;
    for (const QByteArray& command : commands) {
        postQuote = curl_slist_append(postQuote, command.constData());
    }
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, postQuote);
}

// The upload runs in libcurl's multi interface, so this thread comes back at
// least every 20 ms in every phase (also while the server takes its time over
// a reply, when the easy interface calls back only about once a second) and
// the owner's events keep flowing.
CURLcode TftpTransfer::Run::perform()
{
    CURL* c = handles.curl;
    CURLM* multi = handles.multi;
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
                letEventsThrough();
            } catch (...) {
                error = std::current_exception();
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
    return result;
}

CURLcode TftpTransfer::Run::ask(const QByteArray& stepUrl)
{
    CURL* c = handles.curl;
    curl_easy_setopt(c, CURLOPT_URL, stepUrl.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // The proxy's SITE and the target's login belong to the connection, which these steps reuse.
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    errorBuffer[0] = '\0';
    return perform();
}

void TftpTransfer::Run::letEventsThrough()
{
    if (engine.ProcessEvents) {
        engine.ProcessEvents();
    }
}

void TftpTransfer::Run::sent(const QString& line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    lastVerb = (blank < 0 ? line : line.left(blank)).toUpper();
    lastArgument = blank < 0 ? QString() : line.mid(blank + 1);
    if (lastVerb == QLatin1String("AUTH")) {
        engine.addMessage(engine.text("msgFtpTlsNegotiating"), true);
    } else if (lastVerb == QLatin1String("SITE")) {
        engine.addMessage(engine.text("msgFtpProxyConnecting", lastArgument), true);
    } else if (lastVerb == QLatin1String("CWD")) {
        engine.addMessage(engine.text("msgFtpChangingFolder", lastArgument), true);
    } else if (lastVerb == QLatin1String("STOR")) {
        engine.addMessage(engine.text("msgFtpSending", lastArgument), true);
        beginTransfer();
    } else if (lastVerb == QLatin1String("SIZE") || lastVerb == QLatin1String("LIST")) {
        if (!cleanup) {
            engine.addMessage(engine.text("msgFtpCheckingSize", lastArgument), true);
        }
    } else if (lastVerb == QLatin1String("RNFR")) {
        engine.addMessage(engine.text("msgFtpRenaming", lastArgument), true);
    }
}

void TftpTransfer::Run::received(const QString& line)
{
    lastReply = line;
    const bool lastLine = line.size() < 4 || line.at(3) == QLatin1Char(' ');
    if (!lastLine) {
        return;
    }
    if (line.startsWith(QLatin1String("220")) && lastVerb.isEmpty()) {
        engine.addMessage(engine.text("msgFtpConnected", greeter), true);
    } else if (line.startsWith(QLatin1String("230"))
               && (lastVerb == QLatin1String("PASS") || lastVerb == QLatin1String("USER"))) {
        if (++loginsSeen == loginsNeeded) {
            reportLogin();
        }
    } else if (line.startsWith(QLatin1String("226")) && lastVerb == QLatin1String("STOR")) {
        engine.addMessage(engine.text("msgFtpTransferDone"), true);
    }
}

void TftpTransfer::Run::reportLogin()
{
    if (cleanup) {
        return;
    }
    engine.addMessage(engine.text("msgFtpLoggedIn", engine.m_settings.userName), true);
    // A retry logs in again, but the owner hears of the login once per upload.
    if (!engine.m_loginReported) {
        engine.m_loginReported = true;
        engine.SetStatus(FtpTransferring);
    }
}

void TftpTransfer::Run::beginTransfer()
{
    timer.start();
    rate = 0;
    transferStarted = true;
    lastReported = 0;
    if (engine.OnProgress) {
        engine.OnProgress(FtpProgress{0, total, QString()});
    }
}

void TftpTransfer::Run::endTransfer()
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

void TftpTransfer::Run::progress(qint64 sentBytes)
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

void TftpTransfer::Run::sftpLoggedIn()
{
    // libcurl says so in its trace; the first read of the file says so at the latest.
    if (loggedIn()) {
        return;
    }
    loginsSeen = loginsNeeded;
    reportLogin();
}

size_t TftpTransfer::Run::read(char* buffer, size_t size, size_t count, void* data)
{
    auto* run = static_cast<Run*>(data);
    if (run->place.sftp && !run->transferStarted) {
        // libcurl reads the first bytes once the file is open on the server.
        try {
            run->sftpLoggedIn();
            run->engine.addMessage(run->engine.text("msgFtpSending", run->fileName), true);
            run->beginTransfer();
        } catch (...) {
            run->error = std::current_exception();
            return CURL_READFUNC_ABORT;
        }
    }
    const qint64 got = run->file.read(buffer, static_cast<qint64>(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

int TftpTransfer::Run::xferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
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
 * Decides about the SSH server's host key against the known_hosts file: a
 * known, matching key goes through; an unknown one only when the owner accepts
 * unknown keys (then it is added to the file); a changed one never.
 */
int TftpTransfer::Run::sshKey(
    CURL*, const curl_khkey* knownKey, const curl_khkey* foundKey, curl_khmatch match, void* data)
{
    auto* run = static_cast<Run*>(data);
    TftpTransfer& e = run->engine;
    try {
        const SshHostKey found = hostKeyOf(foundKey);
        if (match == CURLKHMATCH_OK) {
            e.addMessage(e.text("msgSftpHostKeyConfirmed", found.Description()), true);
            return CURLKHSTAT_FINE;
        }
        e.m_refusal = SshHostKeyRefusal{run->sshHost,
                                        e.m_settings.port,
                                        found,
                                        match == CURLKHMATCH_MISMATCH ? hostKeyOf(knownKey) : SshHostKey(),
                                        e.m_settings.sftpKnownHosts};
        if (match == CURLKHMATCH_MISSING && e.m_acceptUnknownHostKey && !found.isNull()) {
            AddKnownHost(e.m_settings.sftpKnownHosts, run->sshHost, e.m_settings.port, found);
            e.addMessage(e.text("msgSftpHostKeyAccepted", found.Description()), true);
            e.m_refusal = SshHostKeyRefusal();
            return CURLKHSTAT_FINE;
        }
        run->hostKeyRefused = true;
        e.addMessage(e.text(match == CURLKHMATCH_MISMATCH ? "msgSftpHostKeyChangedNote" : "msgSftpHostKeyUnknownNote",
                            found.Description()),
                     true);
    } catch (...) {
        run->error = std::current_exception();
    }
    return CURLKHSTAT_REJECT;
}

int TftpTransfer::Run::debug(CURL*, curl_infotype type, char* text, size_t size, void* data)
{
    auto* run = static_cast<Run*>(data);
    if (run->place.sftp) {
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
