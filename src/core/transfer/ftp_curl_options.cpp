// The libcurl options of one upload try: login, TLS, SSH host keys, the
// proxy's SITE login, callbacks and timeouts.

#include "app/app_error.h"
#include "app/messages.h"
#include "transfer/ftp_run.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

void InitLibcurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool LibcurlCanSftp()
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    for (const char* const* p = info->protocols; p != nullptr && *p != nullptr; ++p) {
        if (qstrcmp(*p, "sftp") == 0) {
            return true;
        }
    }
    return false;
}

bool LibcurlBefore8()
{
    return curl_version_info(CURLVERSION_NOW)->version_num < 0x080000;
}

QString LibcurlVersion()
{
    return QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version);
}

size_t DiscardCurlData(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void TftpTransfer::Run::configure()
{
    handles.curl = curl_easy_init();
    if (handles.curl == nullptr) {
        throw AppError(MessageText("msgFtpLibraryFailed"));
    }
    // One multi handle for the whole try, so verifying and renaming reuse the upload's connection.
    handles.multi = curl_multi_init();
    CURL* c = handles.curl;
    const FtpSettings& s = engine.m_settings;
    const bool sftp = place.sftp;
    const bool proxy = place.proxy;
    // libcurl copies every string option; only the command lists must outlive the try (CurlHandles).
    const QByteArray user = (proxy ? s.proxy.userName : s.userName).toUtf8();
    const QByteArray password = (proxy ? s.proxy.password : s.password).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, place.url.constData());
    // Only the protocol asked for, also should a server redirect or a URL be misread.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, sftp ? "sftp" : "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    if (sftp && !s.sftpKeyFile.isEmpty()) {
        // Key login only: a refused key is reported as such, not hidden by a password try. A password
        // given with a key file is the key's passphrase.
        const QString publicKey = s.sftpKeyFile + QStringLiteral(".pub");
        // An empty public key file lets libssh2 derive the public key from the private one.
        const QByteArray publicKeyFile = QFileInfo(publicKey).isFile() ? QFile::encodeName(publicKey) : QByteArray("");
        curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
        curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(s.sftpKeyFile).constData());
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
        curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, QFile::encodeName(s.sftpKnownHosts).constData());
        curl_easy_setopt(c, CURLOPT_SSH_KEYFUNCTION, &Run::sshKey);
        curl_easy_setopt(c, CURLOPT_SSH_KEYDATA, this);
    }
    // Proxies of the environment (ftp_proxy, all_proxy) are not ours to use.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &Run::read);
    curl_easy_setopt(c, CURLOPT_READDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DiscardCurlData);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &DiscardCurlData);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(total));
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    if (!s.passive && !sftp) {
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    }
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Run::xferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Run::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // No fault may hold the upload for ever: a dead server, a silent one and a stalled transfer all end it.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(engine.m_connectTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(engine.m_responseTimeout));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(engine.m_stalledTimeout));
    if (place.tls) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.caFile.isEmpty()) {
            // Added to the system's trust store (CA path), not in its place.
            curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(s.caFile).constData());
        }
#ifdef Q_OS_WIN
        curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
        // libcurl 7.x fails TLS 1.3 uploads now and then; TLS 1.2 is safe there.
        const long version = LibcurlBefore8() ? static_cast<long>(CURL_SSLVERSION_TLSv1_2)
                                                    | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)
                                              : static_cast<long>(CURL_SSLVERSION_TLSv1_2);
        curl_easy_setopt(c, CURLOPT_SSLVERSION, version);
    }
    if (proxy) {
        // SITE method: logged in at the proxy, name the target, then log in there.
        const QString site =
            s.port == 21 ? QStringLiteral("SITE %1").arg(s.server) : QStringLiteral("SITE %1").arg(place.target);
        for (const QString& command :
             {site, QStringLiteral("USER %1").arg(s.userName), QStringLiteral("PASS %1").arg(s.password)}) {
            handles.quote = curl_slist_append(handles.quote, command.toUtf8().constData());
        }
        curl_easy_setopt(c, CURLOPT_QUOTE, handles.quote);
    }
}
