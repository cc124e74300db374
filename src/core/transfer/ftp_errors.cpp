#include "transfer/ftp_errors.h"

#include <curl/curl.h>

namespace {

bool isLogin(const QString& verb)
{
    return verb == QLatin1String("USER") || verb == QLatin1String("PASS");
}

QString cause(const FtpFailure& f)
{
    switch (static_cast<CURLcode>(f.result)) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Der Servername ist unbekannt.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Der Server ist nicht erreichbar (keine Verbindung möglich).");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Zeitüberschreitung: der Server antwortet nicht oder die Übertragung steht still.");
    case CURLE_LOGIN_DENIED:
        if (f.keyLogin) {
            return QStringLiteral("Der Server hat die Anmeldung mit der Schlüsseldatei (sftpKeyFile) abgewiesen.");
        }
        return f.proxy.isEmpty() ? QStringLiteral("Benutzername oder Passwort wurden abgewiesen.")
                                 : QStringLiteral("Benutzername oder Passwort des Proxys wurden abgewiesen.");
    case CURLE_QUOTE_ERROR:
        if (isLogin(f.lastVerb)) {
            return QStringLiteral("Benutzername oder Passwort wurden abgewiesen.");
        }
        return QStringLiteral("Der Proxy %1 konnte keine Verbindung zum Server herstellen.").arg(f.proxy);
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("Der Ordner %1 ist auf dem Server nicht vorhanden.").arg(f.folder);
    case CURLE_REMOTE_ACCESS_DENIED:
        if (f.sftp) {
            return QStringLiteral("Der Server verweigert das Schreiben der Datei in den Ordner %1.").arg(f.folder);
        }
        if (f.lastVerb == QLatin1String("CWD")) {
            return QStringLiteral("Der Ordner %1 ist auf dem Server nicht vorhanden oder nicht zugänglich.")
                .arg(f.lastArgument);
        }
        return QStringLiteral("Der Server verweigert den Zugriff.");
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("Der Server hat das Speichern der Datei abgelehnt.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("Der Server bietet keine verschlüsselte Übertragung (AUTH TLS) an.");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Das Zertifikat des Servers konnte nicht bestätigt werden: es stammt nicht von einer "
                              "vertrauenswürdigen Zertifizierungsstelle oder gehört nicht zu diesem Server. Hat das "
                              "Portal eine eigene Zertifizierungsstelle, tragen Sie deren Zertifikat als ftpCAFile "
                              "ein.");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Die verschlüsselte Verbindung (TLS) konnte nicht aufgebaut werden.");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Die Zertifikatsdatei ist nicht lesbar oder enthält kein Zertifikat.");
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return QStringLiteral("Die Datenverbindung im aktiven Modus kam nicht zustande; versuchen Sie den "
                              "Passiv-Modus.");
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return QStringLiteral("Die Datenverbindung im Passiv-Modus kam nicht zustande.");
    case CURLE_SSH:
        return QStringLiteral("Die SSH-Verbindung ist fehlgeschlagen.");
    case CURLE_FAILED_INIT:
        if (f.sftp) {
            // libcurl asks for the host key type that the known_hosts file holds for the server; a server
            // without a key of that type (or one that refuses every offered method) ends the handshake here.
            return QStringLiteral("Der SSH-Server und Portelo konnten sich auf kein gemeinsames Verfahren für den "
                                  "Verbindungsaufbau einigen. Steht der Server in der Datei der bekannten SSH-Server "
                                  "mit einem Hostschlüssel anderer Art, als er jetzt anbietet, hat sich sein "
                                  "Hostschlüssel geändert; die Verbindung wird dann abgelehnt.");
        }
        break;
    case CURLE_READ_ERROR:
        return QStringLiteral("Die Datei %1 konnte nicht gelesen werden.").arg(f.file);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        return QStringLiteral("Die Verbindung wurde unterbrochen.");
    default:
        break;
    }
    return QStringLiteral("Fehler %1: %2")
        .arg(f.result)
        .arg(QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(f.result))));
}

} // namespace

QString FtpFailureMessage(const FtpFailure& f)
{
    const QString kind = f.sftp ? QStringLiteral("SFTP-Server") : QStringLiteral("FTP-Server");
    QString text =
        f.loggedIn ? QStringLiteral("Die Übertragung zum %1 %2 ist fehlgeschlagen: %3").arg(kind, f.server, cause(f))
                   : QStringLiteral("Die Verbindung zum %1 %2 ist fehlgeschlagen: %3").arg(kind, f.server, cause(f));
    // FTP replies only: SSH has no reply lines.
    const QChar code = f.lastReply.isEmpty() ? QChar() : f.lastReply.at(0);
    if (code == QLatin1Char('4') || code == QLatin1Char('5')) {
        text += QStringLiteral(" Antwort des Servers: \"%1\".").arg(f.lastReply);
    }
    if (!f.detail.isEmpty()) {
        text += QStringLiteral(" (%1)").arg(f.detail.trimmed());
    }
    return text;
}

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
