/*
 * Tests FtpFailureMessage, which turns an FtpFailure record into the full message text shown to
 * the user. Each data row sets the libcurl result, the last command and reply, the proxy, the
 * login state and the SFTP flag, along with the complete expected sentence. failureMessage fills
 * the remaining fields the same way for every row, so the folder and argument are always
 * "/katalog". The lead sentence changes with the login state and the protocol, and the cause
 * sentence changes with the result code and reply.
 */
#include "app/messages.h"
#include "transfer/ftp_errors.h"

#include <QTest>

#include <curl/curl.h>

// The failure texts come from the message file beside the test program; the
// whole sentence is compared, so a key that is missing or reads differently
// shows here without a server.
class TestFtpErrors : public QObject
{
    Q_OBJECT

private slots:
    void failureMessage_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("lastVerb");
        QTest::addColumn<QString>("lastReply");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("message");

        // There are three lead sentences: "Verbindung" before the login, "Übertragung" once
        // loggedIn is true, and an SFTP form. Each names f.server.
        const QString ftp = QStringLiteral("Die Verbindung zum FTP-Server ftp.example.org:21 ist fehlgeschlagen: ");
        const QString ftpAfterLogin =
            QStringLiteral("Die Übertragung zum FTP-Server ftp.example.org:21 ist fehlgeschlagen: ");
        const QString sftp = QStringLiteral("Die Verbindung zum SFTP-Server ftp.example.org:21 ist fehlgeschlagen: ");
        // clang-format off
        QTest::newRow("unreachable")
            << int(CURLE_COULDNT_CONNECT) << QString() << QString() << QString() << false << false << QString()
            << ftp + QStringLiteral("Der Server ist nicht erreichbar (keine Verbindung möglich).");
        // With a proxy set, a refused login is blamed on the proxy's account, and the last reply
        // is quoted.
        QTest::newRow("proxy login refused, with the reply")
            << int(CURLE_LOGIN_DENIED) << "PASS" << "530 Login incorrect." << "proxy.local:2121" << false << false << QString()
            << ftp + QStringLiteral("Benutzername oder Passwort des Proxys wurden abgewiesen. Antwort des Servers: \"530 Login incorrect.\".");
        // A quote error after SITE behind a proxy means the proxy could not reach the target, so
        // the proxy's address appears in the text.
        QTest::newRow("target refused behind the proxy")
            << int(CURLE_QUOTE_ERROR) << "SITE" << "530 Cannot connect." << "proxy.local:2121" << false << false << QString()
            << ftp + QStringLiteral("Der Proxy proxy.local:2121 konnte keine Verbindung zum Server herstellen. Antwort des Servers: \"530 Cannot connect.\".");
        // The folder named comes from f.folder. Because loggedIn is true, the "Übertragung" lead
        // is used.
        QTest::newRow("folder refused after the login")
            << int(CURLE_REMOTE_ACCESS_DENIED) << "CWD" << "550 No such directory." << QString() << true << false << QString()
            << ftpAfterLogin + QStringLiteral("Der Ordner /katalog ist auf dem Server nicht vorhanden oder nicht zugänglich. Antwort des Servers: \"550 No such directory.\".");
        // A reply beginning with 2 reports success, so it is not quoted as the cause. Only the
        // fixed sentence for a refused store is given.
        QTest::newRow("a 2xx reply is no cause")
            << int(CURLE_UPLOAD_FAILED) << "STOR" << "226 Done." << QString() << true << false << QString()
            << ftpAfterLogin + QStringLiteral("Der Server hat das Speichern der Datei abgelehnt.");
        // The libcurl detail is trimmed and appended in parentheses. Since keyLogin follows sftp,
        // the key-file sentence is chosen.
        QTest::newRow("SFTP key refused, with libcurl's text")
            << int(CURLE_LOGIN_DENIED) << QString() << QString() << QString() << false << true << " Authentication failure "
            << sftp + QStringLiteral("Der Server hat die Anmeldung mit der Schlüsseldatei (sftpKeyFile) abgewiesen. (Authentication failure)");
        // Any result without a text of its own gets "Fehler", its numeric code and libcurl's own
        // description.
        QTest::newRow("any other code")
            << int(CURLE_BAD_FUNCTION_ARGUMENT) << QString() << QString() << QString() << false << false << QString()
            << ftp + QStringLiteral("Fehler 43: ") + QString::fromUtf8(curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT));
        // clang-format on
    }

    void failureMessage()
    {
        QFETCH(int, result);
        QFETCH(QString, lastVerb);
        QFETCH(QString, lastReply);
        QFETCH(QString, proxy);
        QFETCH(bool, loggedIn);
        QFETCH(bool, sftp);
        QFETCH(QString, detail);
        QFETCH(QString, message);

        FtpFailure f;
        f.result = result;
        f.detail = detail;
        f.lastVerb = lastVerb;
        f.lastArgument = QStringLiteral("/katalog");
        f.lastReply = lastReply;
        f.server = QStringLiteral("ftp.example.org:21");
        f.proxy = proxy;
        f.loggedIn = loggedIn;
        f.file = QStringLiteral("/daten/katalog.xml");
        f.sftp = sftp;
        // keyLogin is tied to sftp, so only the SFTP row exercises the key-login wording.
        f.keyLogin = sftp;
        f.folder = QStringLiteral("/katalog");
        // The whole sentence is compared, so any change in a message-file text fails this test.
        QCOMPARE(FtpFailureMessage(f), message);
    }
};

// The guiless main creates the application object through which the message file is found.
QTEST_GUILESS_MAIN(TestFtpErrors)
#include "tst_ftp_errors.moc"
