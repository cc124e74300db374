/*
 * Tests FtpSettings, which joins the FTP options of one section with retry settings and the proxy
 * from the shared settings section. As in the options tests, each test starts from a removed
 * hvPTL.ini and goes through LoadFtpSettings and SaveFtpSettings. Here the saver leaves ftpRetries
 * and ftpRetryDelay untouched, so those keys are written by hand and keep their stored values. A
 * table-driven test fixes how each stored number is normalised. The proxy reaches FtpSettings only
 * while it is switched on, while LoadProxySettings always returns what is stored.
 */
#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "app/settings_keys.h"
#include "options/ftp_settings.h"
#include "test_files.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Shared section and scramble key; the proxy keys live in kSettingsSection instead.
const QString kSection = QStringLiteral("Motoso");
const QByteArray kKey = QByteArrayLiteral("qwertzuio");

} // namespace

class TestFtpSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the INI file inside m_dir, set again by init before each test.
    QString m_file;

private slots:
    // Runs before each test; removing the file clears everything the previous test stored, because
    // m_dir outlives the test functions.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("hvPTL.ini"));
        QFile::remove(m_file);
    }

    void emptySectionGivesTheDefaults()
    {
        // A section holding only Caption, so every FTP field, retries and delay included, must
        // load its default.
        QVERIFY(writeFile(m_file, "[Motoso]\r\nCaption=Motoso\r\n"));
        const FtpSettings o = LoadFtpSettings(TIniFile(m_file), kSection, kKey);
        QCOMPARE(o.type, 0);
        QCOMPARE(o.userName, QString());
        QCOMPARE(o.password, QString());
        QCOMPARE(o.server, QString());
        QCOMPARE(o.port, 21);
        QCOMPARE(o.folder, QStringLiteral("/"));
        QCOMPARE(o.autoStart, true);
        QCOMPARE(o.passive, true);
        QCOMPARE(o.caFile, QString());
        QCOMPARE(o.sftpKeyFile, QString());
        QCOMPARE(o.sftpKnownHosts, QString());
        QCOMPARE(o.atomicUpload, false);
        QCOMPARE(o.retries, 2);
        QCOMPARE(o.retryDelay, 30);
        // No settings section exists here, so the proxy loads switched off.
        QVERIFY(!o.proxy.enabled);
        QCOMPARE(o, FtpSettings());
    }

    void saveThenLoadRoundTripsAndNeverStoresThePasswordInClear()
    {
        // Set by hand: the saver has no say over them.
        QVERIFY(writeFile(m_file, "[Motoso]\r\nftpRetries=5\r\nftpRetryDelay=7\r\n"));
        FtpSettings o;
        o.type = 2;
        o.userName = QStringLiteral("händler");
        o.password = QStringLiteral("Geheim €42");
        o.server = QStringLiteral("ftp.example.org");
        o.port = 2121;
        o.folder = QStringLiteral("/upload/katalog");
        o.autoStart = false;
        o.passive = false;
        o.caFile = QStringLiteral("/etc/ssl/portal.pem");
        o.sftpKeyFile = QStringLiteral("/home/händler/.ssh/id_ed25519");
        o.sftpKnownHosts = QStringLiteral("/home/händler/.ssh/known_hosts");
        o.atomicUpload = true;
        // Set apart from the stored 5 and 7 to show that the save ignores these two fields.
        o.retries = 9;
        o.retryDelay = 99;

        TIniBatch batch(m_file);
        SaveFtpSettings(batch, kSection, o, kKey);
        batch.Commit();

        // The expected values switch back to what was written by hand, since the saver must leave
        // those keys as they were.
        o.retries = 5;
        o.retryDelay = 7;
        QCOMPARE(LoadFtpSettings(TIniFile(m_file), kSection, kKey), o);
        // ftpRetries and ftpRetryDelay come first because they were in the file before the save;
        // the saver's keys follow in its own order.
        const TIniFile ini(m_file);
        // The order in which the page writes its keys.
        QCOMPARE(ini.ReadSection(kSection),
                 (QStringList{"ftpRetries",
                              "ftpRetryDelay",
                              "FTPTyp",
                              "ftpUserName",
                              "ftpPassword",
                              "ftpServer",
                              "ftpPort",
                              "ftpFolder",
                              "ftpAutoStart",
                              "ftpPassivMode",
                              "ftpCAFile",
                              "sftpKeyFile",
                              "sftpKnownHosts",
                              "ftpAtomicUpload"}));
        // The file holds only the scrambled form under kKey; the raw-bytes check confirms that the
        // clear text never appears.
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("ftpPassword"), QString()),
                 ScramblePassword(o.password, kKey));
        QVERIFY2(!readFile(m_file).contains("Geheim"), "the password is stored scrambled only");
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("ftpPort"), QString()), QStringLiteral("2121"));
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("ftpAutoStart"), QString()), QStringLiteral("0"));
    }

    // The one rule for every stored number: a value outside its range, or no number at all, loads as the default.
    void storedNumbersAreNormalised_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("loaded");

        // clang-format off
        QTest::newRow("port: letters")         << "ftpPort"       << "abc"    << 21;
        QTest::newRow("port: empty")           << "ftpPort"       << ""       << 21;
        QTest::newRow("port: zero")            << "ftpPort"       << "0"      << 21;
        QTest::newRow("port: negative")        << "ftpPort"       << "-5"     << 21;
        QTest::newRow("port: too large")       << "ftpPort"       << "70000"  << 21;
        QTest::newRow("port: 65536")           << "ftpPort"       << "65536"  << 21;
        QTest::newRow("port: highest")         << "ftpPort"       << "65535"  << 65535;
        QTest::newRow("port: lowest")          << "ftpPort"       << "1"      << 1;
        QTest::newRow("port: plain")           << "ftpPort"       << "990"    << 990;
        // A hex string loads as its value: 0x1F90 is 1·4096 + 15·256 + 9·16 = 8080, so stored text
        // is read more loosely than typed port text.
        QTest::newRow("port: hex")             << "ftpPort"       << "0x1F90" << 8080;
        QTest::newRow("type: FTP")             << "FTPTyp"        << "0"      << 0;
        QTest::newRow("type: FTPS")            << "FTPTyp"        << "1"      << 1;
        QTest::newRow("type: SFTP")            << "FTPTyp"        << "2"      << 2;
        QTest::newRow("type: unknown")         << "FTPTyp"        << "3"      << 0;
        QTest::newRow("type: negative")        << "FTPTyp"        << "-1"     << 0;
        QTest::newRow("type: letters")         << "FTPTyp"        << "x"      << 0;
        // Retries are clamped into 0 to 10 rather than reset: -1 gives 0 and 11 gives 10; only a
        // non-number gives the default 2.
        QTest::newRow("retries: negative")     << "ftpRetries"    << "-1"     << 0;
        QTest::newRow("retries: none")         << "ftpRetries"    << "0"      << 0;
        QTest::newRow("retries: most")         << "ftpRetries"    << "10"     << 10;
        QTest::newRow("retries: too many")     << "ftpRetries"    << "11"     << 10;
        QTest::newRow("retries: letters")      << "ftpRetries"    << "oft"    << 2;
        // The delay likewise clamps into 0 to 3600, so -5 gives 0 and 3601 gives 3600; only a
        // non-number gives the default 30.
        QTest::newRow("delay: negative")       << "ftpRetryDelay" << "-5"     << 0;
        QTest::newRow("delay: longest")        << "ftpRetryDelay" << "3600"   << 3600;
        QTest::newRow("delay: too long")       << "ftpRetryDelay" << "3601"   << 3600;
        QTest::newRow("delay: letters")        << "ftpRetryDelay" << "lang"   << 30;
        // ProxyPort keeps the port rule: zero, a value past 65535 or letters load as 21.
        QTest::newRow("proxy port: plain")     << "ProxyPort"     << "3128"   << 3128;
        QTest::newRow("proxy port: zero")      << "ProxyPort"     << "0"      << 21;
        QTest::newRow("proxy port: too large") << "ProxyPort"     << "70000"  << 21;
        QTest::newRow("proxy port: letters")   << "ProxyPort"     << "abc"    << 21;
        // clang-format on
    }

    void storedNumbersAreNormalised()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, loaded);
        TIniFile ini(m_file);
        // ProxyPort is stored in kSettingsSection and reaches FtpSettings only while Proxy is 1,
        // so that switch is written first.
        const bool proxyKey = key == QLatin1String("ProxyPort");
        if (proxyKey) {
            ini.WriteString(kSettingsSection, QStringLiteral("Proxy"), QStringLiteral("1"));
        }
        ini.WriteString(proxyKey ? QString(kSettingsSection) : kSection, key, stored);
        const FtpSettings s = LoadFtpSettings(ini, kSection, kKey);
        // Maps each key to the field it loads into, so one data row checks one field; a key
        // missing from the map fails the contains check instead of comparing against 0.
        const QMap<QString, int> values{{QStringLiteral("ftpPort"), s.port},
                                        {QStringLiteral("FTPTyp"), s.type},
                                        {QStringLiteral("ftpRetries"), s.retries},
                                        {QStringLiteral("ftpRetryDelay"), s.retryDelay},
                                        {QStringLiteral("ProxyPort"), s.proxy.port}};
        QVERIFY(values.contains(key));
        QCOMPARE(values.value(key), loaded);
        if (proxyKey) {
            // The settings dialog reads the proxy with the same rule.
            QCOMPARE(LoadProxySettings(ini, kKey).port, loaded);
        }
    }

    // The upload sees the proxy only while it is switched on; the settings dialog always sees what is stored.
    void proxyOnlyWhileSwitchedOn()
    {
        // Both servers are stored with surrounding blanks, and the loaders must trim them, as the
        // comparisons below show.
        QVERIFY(writeFile(m_file,
                          "[Settings]\r\nProxy=1\r\nProxyServer= proxy.local \r\nProxyPort=3128\r\n"
                          "ProxyUserName=pu\r\n[Motoso]\r\nftpServer= ftp.example.org \r\n"));
        TIniFile ini(m_file);
        {
            // The proxy password reaches the file only through SaveProxyPassword in its own
            // committed batch, scrambled with kKey.
            TIniBatch batch(m_file);
            SaveProxyPassword(batch, QStringLiteral("Proxy-Geheim"), kKey);
            batch.Commit();
        }
        QVERIFY2(!readFile(m_file).contains("Proxy-Geheim"), "the proxy password is stored scrambled only");
        // The expected proxy holds the file's values trimmed, switched on, with the password
        // unscrambled.
        const ProxySettings stored{
            true, QStringLiteral("proxy.local"), 3128, QStringLiteral("pu"), QStringLiteral("Proxy-Geheim")};
        FtpSettings s = LoadFtpSettings(ini, kSection, kKey);
        QCOMPARE(s.server, QStringLiteral("ftp.example.org"));
        // With Proxy=1 the upload and the settings dialog both see the full stored proxy.
        QCOMPARE(s.proxy, stored);
        QCOMPARE(LoadProxySettings(ini, kKey), stored);

        // With Proxy switched to 0 in the same file, FtpSettings gets an empty, disabled proxy
        // with port 0.
        ini.WriteString(kSettingsSection, QStringLiteral("Proxy"), QStringLiteral("0"));
        s = LoadFtpSettings(ini, kSection, kKey);
        QCOMPARE(s.proxy, (ProxySettings{false, {}, 0, {}, {}}));
        ProxySettings off = stored;
        off.enabled = false;
        // LoadProxySettings still returns every stored value, with only enabled cleared.
        QCOMPARE(LoadProxySettings(ini, kKey), off);
    }

    // These are the same rows as in the FtpOptions test, so typed port text follows one rule under
    // both.
    void portText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isPort");
        QTest::addColumn<int>("port");

        // clang-format off
        QTest::newRow("empty")          << QString()                << false << 21;
        QTest::newRow("letters")        << QStringLiteral("abc")    << false << 21;
        QTest::newRow("digits+letters") << QStringLiteral("21a")    << false << 21;
        QTest::newRow("zero")           << QStringLiteral("0")      << false << 21;
        QTest::newRow("leading zero")   << QStringLiteral("021")    << false << 21;
        QTest::newRow("blank")          << QStringLiteral(" 21")    << false << 21;
        QTest::newRow("sign")           << QStringLiteral("+21")    << false << 21;
        QTest::newRow("65536")          << QStringLiteral("65536")  << false << 21;
        QTest::newRow("70000")          << QStringLiteral("70000")  << false << 21;
        QTest::newRow("six digits")     << QStringLiteral("100000") << false << 21;
        QTest::newRow("arabic digits")  << QStringLiteral("٢١")     << false << 21;
        QTest::newRow("1")              << QStringLiteral("1")      << true  << 1;
        QTest::newRow("65535")          << QStringLiteral("65535")  << true  << 65535;
        // clang-format on
    }

    void portText()
    {
        QFETCH(QString, text);
        QFETCH(bool, isPort);
        QFETCH(int, port);
        // Accepted text converts to itself; all other text converts to 21.
        QCOMPARE(IsFtpPortText(text), isPort);
        QCOMPARE(FtpPortFromText(text), port);
    }
};

QTEST_GUILESS_MAIN(TestFtpSettings)
#include "tst_ftp_settings.moc"
