/*
 * Tests the pure helpers for FTP and SFTP transfers. It checks how a folder and file name become
 * an FTP URL path, an SFTP URL path and the remote path written to the log. It also checks how an
 * SFTP path is quoted as bytes, how a file's size is read from a Unix-style directory listing, and
 * how a host and port are checked and joined into a server URL. Every helper is driven by data
 * rows. Only FtpServerUrl is expected to throw, with an AppError whose message contains
 * "ungültig".
 */
#include "app/app_error.h"
#include "transfer/ftp_paths.h"

#include <QTest>

class TestFtpPaths : public QObject
{
    Q_OBJECT

private slots:
    void uploadPaths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("ftpPath");
        QTest::addColumn<QString>("sftpPath");
        QTest::addColumn<QString>("remotePath"); // as the log names it

        // clang-format off
        QTest::newRow("no folder")             << QString()                       << QStringLiteral("a.zip")   << QStringLiteral("/a.zip")                  << QStringLiteral("/~/a.zip") << QStringLiteral("a.zip");
        // "/" as folder makes an absolute path. The FTP form starts with an encoded slash, %2F, to
        // address the server's root, while the SFTP form uses a plain leading slash. Without a
        // folder, the SFTP form uses "/~/" for the home folder instead.
        QTest::newRow("root")                  << QStringLiteral("/")             << QStringLiteral("a.zip")   << QStringLiteral("/%2F/a.zip")              << QStringLiteral("/a.zip") << QStringLiteral("/a.zip");
        QTest::newRow("relative, slash")       << QStringLiteral("in/")           << QStringLiteral("a.zip")   << QStringLiteral("/in/a.zip")               << QStringLiteral("/~/in/a.zip") << QStringLiteral("in/a.zip");
        // The doubled trailing slash collapses. Each slash of an absolute folder is encoded as %2F
        // in the FTP path, and the blank becomes %20 in both URL paths while the log path keeps
        // it.
        QTest::newRow("absolute, two levels")  << QStringLiteral("/srv/in//")     << QStringLiteral("a b.zip") << QStringLiteral("/%2Fsrv%2Fin/a%20b.zip")  << QStringLiteral("/srv/in/a%20b.zip") << QStringLiteral("/srv/in/a b.zip");
        // Non-ASCII letters are percent-encoded as their UTF-8 bytes. "#" and "?" are encoded too,
        // since in a URL they would start a fragment or a query.
        QTest::newRow("umlaut and blank")      << QStringLiteral("Ä b")           << QStringLiteral("x#y?.zip")<< QStringLiteral("/%C3%84%20b/x%23y%3F.zip")<< QStringLiteral("/~/%C3%84%20b/x%23y%3F.zip") << QStringLiteral("Ä b/x#y?.zip");
        // An empty file name gives the folder's own path, ending in a slash.
        QTest::newRow("folder's own path")     << QStringLiteral("in")            << QString()                 << QStringLiteral("/in/")                    << QStringLiteral("/~/in/") << QStringLiteral("in/");
        // clang-format on
    }

    void uploadPaths()
    {
        QFETCH(QString, folder);
        QFETCH(QString, fileName);
        QFETCH(QString, ftpPath);
        QFETCH(QString, sftpPath);
        QFETCH(QString, remotePath);
        QCOMPARE(FtpUploadPath(folder, fileName), ftpPath);
        QCOMPARE(SftpUploadPath(folder, fileName), sftpPath);
        QCOMPARE(FtpRemotePath(folder, fileName), remotePath);
    }

    void sftpQuoted_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("quoted");

        // The "/~/" prefix is dropped, leaving a path relative to the home folder inside the
        // quotes.
        QTest::newRow("home-relative") << QStringLiteral("/~/in/a.zip") << QByteArray("\"in/a.zip\"");
        QTest::newRow("absolute, umlaut") << QStringLiteral("/srv/Ä.zip") << QByteArray("\"/srv/\xc3\x84.zip\"");
        // Quotes and backslashes inside the path are each escaped with a backslash.
        QTest::newRow("quote and backslash")
            << QStringLiteral("/srv/a\"b\\c.zip") << QByteArray("\"/srv/a\\\"b\\\\c.zip\"");
    }

    void sftpQuoted()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, quoted);
        QCOMPARE(SftpQuoted(path), quoted);
    }

    void sizeInListing_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");

        // The size field is 209715200 bytes, which is 200 × 1024 × 1024. It is large enough that a
        // 32-bit parse would still hold it, but only just.
        const QByteArray line = "-rw-r--r--    1 1000     1000     209715200 Dec 14 10:00 upload.zip\r\n";
        QTest::newRow("vsftpd line") << line << QStringLiteral("upload.zip") << qint64(209715200);
        // The name is everything after the time field, so blanks inside it are kept.
        QTest::newRow("name with blanks") << QByteArray("-rw-------   1 u g 55 Dec 14 10:00 my upload.zip\n")
                                          << QStringLiteral("my upload.zip") << qint64(55);
        // The name must match the whole last field: "xupload.zip" does not count as "upload.zip".
        QTest::newRow("another name that ends alike") << QByteArray("-rw-r--r--   1 u g 77 Dec 14 10:00 xupload.zip\n")
                                                      << QStringLiteral("upload.zip") << qint64(-1);
        // Only plain-file lines count: a directory of that name gives -1.
        QTest::newRow("a folder of that name") << QByteArray("drwxr-xr-x   2 u g 4096 Dec 14 10:00 upload.zip\n")
                                               << QStringLiteral("upload.zip") << qint64(-1);
        QTest::newRow("size not a number") << QByteArray("-rw-r--r--   1 u g big Dec 14 10:00 upload.zip\n")
                                           << QStringLiteral("upload.zip") << qint64(-1);
        // A listing in another layout gives -1 rather than a guessed size.
        QTest::newRow("not a Unix listing")
            << QByteArray("12-14-26  10:00AM   55 upload.zip\r\n") << QStringLiteral("upload.zip") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << QStringLiteral("upload.zip") << qint64(-1);
    }

    void sizeInListing()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QCOMPARE(SizeInFtpListing(listing, name), size);
    }

    void serverUrl_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("url"); // empty: refused

        // Blanks around the host are trimmed before the URL is built.
        QTest::newRow("name, trimmed") << QStringLiteral(" ftp.example.com ") << 2121
                                       << QStringLiteral("ftp://ftp.example.com:2121");
        QTest::newRow("address") << QStringLiteral("127.0.0.1") << 21 << QStringLiteral("ftp://127.0.0.1:21");
        QTest::newRow("empty") << QString() << 21 << QString();
        // "@", "/" and a blank would change what the URL addresses, so such hosts are refused
        // instead of encoded.
        QTest::newRow("a user in the name") << QStringLiteral("evil@host") << 21 << QString();
        QTest::newRow("a path in the name") << QStringLiteral("host/x") << 21 << QString();
        QTest::newRow("blank in the name") << QStringLiteral("a b") << 21 << QString();
        // Ports outside 1..65535 are refused; both edges are checked here.
        QTest::newRow("port 0") << QStringLiteral("host") << 0 << QString();
        QTest::newRow("port 65536") << QStringLiteral("host") << 65536 << QString();
    }

    void serverUrl()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, url);
        // One data set covers both outcomes: an empty expected url means the call must throw, and
        // any other url means it must succeed with that value.
        try {
            const QString made = FtpServerUrl(host, port);
            QVERIFY2(!url.isEmpty(), qPrintable(QStringLiteral("accepted as ") + made));
            QCOMPARE(made, url);
        } catch (const AppError& e) {
            QVERIFY2(url.isEmpty(), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("ungültig")));
        }
    }
};

// The error texts come from the message file beside the program, which is found through the application object.
QTEST_GUILESS_MAIN(TestFtpPaths)
#include "tst_ftp_paths.moc"
