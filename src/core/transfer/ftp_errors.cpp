/*
 * Turns a failed upload's libcurl result code and session details into a user message, and judges
 * whether another try may succeed. FtpFailureMessage names the server kind and the phase
 * (connecting or transferring), then adds the cause chosen by cause(). It also appends the
 * server's last reply when that reply is an error, and libcurl's own error text. IsPassingFtpFault
 * decides from the code alone where it can. Otherwise it falls back to the first digits of the
 * last reply.
 */
#include "transfer/ftp_errors.h"

#include "app/messages.h"

#include <curl/curl.h>

namespace {

// True only for the two login verbs. This separates a quote failure during the login from one
// during the proxy's SITE step.
bool isLogin(const QString& verb)
{
    return verb == QLatin1String("USER") || verb == QLatin1String("PASS");
}

QString cause(const FtpFailure& f)
{
    switch (static_cast<CURLcode>(f.result)) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return MessageText("msgFtpHostUnknown");
    case CURLE_COULDNT_CONNECT:
        return MessageText("msgFtpHostUnreachable");
    case CURLE_OPERATION_TIMEDOUT:
        return MessageText("msgFtpTimeout");
    case CURLE_LOGIN_DENIED:
        if (f.keyLogin) {
            return MessageText("msgSftpKeyLoginRefused");
        }
        // A refused password login gets the proxy wording whenever a proxy is configured, that is,
        // when proxy is non-empty.
        return MessageText(f.proxy.isEmpty() ? "msgFtpLoginRefused" : "msgFtpProxyLoginRefused");
    case CURLE_QUOTE_ERROR:
        // A quote command failed. After USER or PASS this counts as a refused login. After any
        // other verb, such as the proxy's SITE, the proxy could not reach the target, so the proxy
        // is named.
        if (isLogin(f.lastVerb)) {
            return MessageText("msgFtpLoginRefused");
        }
        return MessageText("msgFtpProxyTargetFailed", f.proxy);
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return MessageText("msgFtpFolderMissing", f.folder);
    case CURLE_REMOTE_ACCESS_DENIED:
        if (f.sftp) {
            return MessageText("msgSftpWriteRefused", f.folder);
        }
        // On FTP a denial right after CWD names the folder as it was sent. It uses the command's
        // argument rather than the configured folder.
        if (f.lastVerb == QLatin1String("CWD")) {
            return MessageText("msgFtpFolderInaccessible", f.lastArgument);
        }
        return MessageText("msgFtpAccessDenied");
    case CURLE_UPLOAD_FAILED:
        return MessageText("msgFtpStoreRefused");
    case CURLE_USE_SSL_FAILED:
        return MessageText("msgFtpNoTls");
    case CURLE_PEER_FAILED_VERIFICATION:
        return MessageText("msgFtpCertificateRefused");
    case CURLE_SSL_CONNECT_ERROR:
        return MessageText("msgFtpTlsFailed");
    case CURLE_SSL_CACERT_BADFILE:
        return MessageText("msgFtpCaFileBad");
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return MessageText("msgFtpActiveModeFailed");
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return MessageText("msgFtpPassiveModeFailed");
    case CURLE_SSH:
        return MessageText("msgSftpFailed");
    case CURLE_FAILED_INIT:
        if (f.sftp) {
            // libcurl asks for the host key type that the known_hosts file holds for the server; a server
            // without a key of that type (or one that refuses every offered method) ends the handshake here.
            return MessageText("msgSftpNoCommonMethod");
        }
        // On FTP this code has no special meaning, so it falls through to the generic numeric
        // message below.
        break;
    case CURLE_READ_ERROR:
        return MessageText("msgFtpReadFailed", f.file);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        return MessageText("msgFtpConnectionBroken");
    default:
        break;
    }
    // Reached by every code not matched above, and by CURLE_FAILED_INIT on FTP. It shows the
    // number together with libcurl's English description of it.
    return MessageText("msgFtpErrorCode",
                       QVariantList{QString::number(f.result),
                                    QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(f.result)))});
}

} // namespace

QString FtpFailureMessage(const FtpFailure& f)
{
    const QString kind = MessageText(f.sftp ? "lblSftpServer" : "lblFtpServer");
    // The loggedIn flag picks the wording: a failure after login is reported as a failed transfer,
    // one before it as a failed connection.
    QString text = MessageText(f.loggedIn ? "msgFtpTransferFailed" : "msgFtpConnectFailed",
                               QVariantList{kind, f.server, cause(f)});
    // FTP replies only: SSH has no reply lines.
    const QChar code = f.lastReply.isEmpty() ? QChar() : f.lastReply.at(0);
    // Only the first character is checked. "550 Permission denied" is appended, while a "226"
    // reply or an empty SFTP reply is not.
    if (code == QLatin1Char('4') || code == QLatin1Char('5')) {
        text += QLatin1Char(' ') + MessageText("msgFtpServerReply", f.lastReply);
    }
    if (!f.detail.isEmpty()) {
        // The detail is trimmed because libcurl's text may end in whitespace.
        text += QStringLiteral(" (%1)").arg(f.detail.trimmed());
    }
    return text;
}

// Listed codes decide without the reply. Any other code is judged by the server's last reply.
bool IsPassingFtpFault(int result, const QString& lastReply)
{
    switch (static_cast<CURLcode>(result)) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return true;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_COULDNT_RESOLVE_HOST:
        return false;
    default:
        break;
    }
    // A 4xx reply is the server's "not now" (421 closing, 425 no data connection, 450, 451, 452), except
    // 430, which refuses the login.
    return lastReply.size() >= 3 && lastReply.at(0) == QLatin1Char('4') && !lastReply.startsWith(QLatin1String("430"));
}
