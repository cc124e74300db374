/*
 * Tests loading and saving of the FTP options kept in one INI section. Each test starts from a
 * removed hvPTL.ini in a temporary folder and writes keys through TIniFile or TIniBatch. It then
 * reads them back through LoadFtpOptions, which must turn missing or out-of-range values into the
 * defaults of a default-built FtpOptions. The round-trip test also fixes the key order and checks
 * that the password reaches the file only as ScramblePassword's output. The port helpers
 * IsFtpPortText and FtpPortFromText are checked on raw text.
 */
#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "options/ftp_options.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Section and scramble key used for both saving and loading, so a round trip reads back the
// password it wrote.
const QString kSection = QStringLiteral("Motoso");
const QByteArray kKey = QByteArrayLiteral("qwertzuio");

} // namespace

class TestFtpOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the INI file inside m_dir, set again by init before each test.
    QString m_file;

private slots:
    // QtTest runs init before every test function; m_dir lives as long as the test object, so the
    // file is removed to give each test no stored keys.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("hvPTL.ini"));
        QFile::remove(m_file);
    }

    void emptySectionGivesTheDefaults()
    {
        // The section exists but holds only a Caption key, so every FTP field must come from its
        // default.
        QVERIFY(writeFile(m_file, "[Motoso]\r\nCaption=Motoso\r\n"));
        const FtpOptions o = LoadFtpOptions(TIniFile(m_file), kSection, kKey);
        QCOMPARE(o.type, 0);
        QCOMPARE(o.userName, QString());
        QCOMPARE(o.password, QString());
        QCOMPARE(o.server, QString());
        QCOMPARE(o.port, 21);
        QCOMPARE(o.folder, QStringLiteral("/"));
        QCOMPARE(o.autoStart, true);
        QCOMPARE(o.passivMode, true);
        QCOMPARE(o.caFile, QString());
        QCOMPARE(o.sftpKeyFile, QString());
        QCOMPARE(o.sftpKnownHosts, QString());
        QCOMPARE(o.atomicUpload, false);
        // Comparing with a default-built FtpOptions also covers any field not listed above.
        QCOMPARE(o, FtpOptions());
    }

    void saveThenLoadRoundTripsAndNeverStoresThePasswordInClear()
    {
        // Every field is set away from its default, so a field the saver skips or the loader drops
        // fails the round trip.
        FtpOptions o;
        o.type = 2;
        o.userName = QStringLiteral("händler");
        o.password = QStringLiteral("Geheim €42");
        o.server = QStringLiteral("ftp.example.org");
        o.port = 2121;
        o.folder = QStringLiteral("/upload/katalog");
        o.autoStart = false;
        o.passivMode = false;
        o.caFile = QStringLiteral("/etc/ssl/portal.pem");
        o.sftpKeyFile = QStringLiteral("/home/händler/.ssh/id_ed25519");
        o.sftpKnownHosts = QStringLiteral("/home/händler/.ssh/known_hosts");
        o.atomicUpload = true;

        TIniBatch batch(m_file);
        SaveFtpOptions(batch, kSection, o, kKey);
        // The batch is committed before any read; the checks below open the file anew through
        // TIniFile.
        batch.Commit();

        QCOMPARE(LoadFtpOptions(TIniFile(m_file), kSection, kKey), o);
        const TIniFile ini(m_file);
        // The order in which the page writes its keys.
        QCOMPARE(ini.ReadSection(kSection),
                 (QStringList{"FTPTyp",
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
        // The stored text must equal ScramblePassword of the clear password under kKey, and the
        // raw-bytes check after it makes sure the clear text never appears.
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("ftpPassword"), QString()),
                 ScramblePassword(o.password, kKey));
        QVERIFY2(!readFile(m_file).contains("Geheim"), "the password is stored scrambled only");
        // Numbers and switches are stored as text: the port as its decimal digits, false as "0".
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("ftpPort"), QString()), QStringLiteral("2121"));
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("ftpAutoStart"), QString()), QStringLiteral("0"));
    }

    // Whatever text is stored, the loaded port is either within 1 to 65535 or 21; the rows cover
    // non-numbers, empty, zero, negatives, values past 65535 and both valid ends.
    void storedPortsThatAreNoPortLoadAs21_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("port");

        // clang-format off
        QTest::newRow("letters")      << QStringLiteral("abc")   << 21;
        QTest::newRow("empty")        << QString()               << 21;
        QTest::newRow("zero")         << QStringLiteral("0")     << 21;
        QTest::newRow("negative")     << QStringLiteral("-5")    << 21;
        QTest::newRow("too large")    << QStringLiteral("70000") << 21;
        QTest::newRow("highest port") << QStringLiteral("65535") << 65535;
        QTest::newRow("lowest port")  << QStringLiteral("1")     << 1;
        QTest::newRow("plain")        << QStringLiteral("990")   << 990;
        // clang-format on
    }

    void storedPortsThatAreNoPortLoadAs21()
    {
        QFETCH(QString, stored);
        QFETCH(int, port);
        // Only ftpPort is written, so nothing else in the section can influence the loaded port.
        TIniFile(m_file).WriteString(kSection, QStringLiteral("ftpPort"), stored);
        QCOMPARE(LoadFtpOptions(TIniFile(m_file), kSection, kKey).port, port);
    }

    // Typed port text is stricter than a stored value: only plain ASCII digits from 1 to 65535,
    // with no sign, blank or leading zero, count as a port.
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
        // Arabic-Indic digits are rejected even though Unicode treats them as decimal digits.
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
        // Both helpers must agree: text accepted as a port converts to its own value, and any
        // other text converts to 21.
        QCOMPARE(IsFtpPortText(text), isPort);
        QCOMPARE(FtpPortFromText(text), port);
    }

    // FTPTyp values 0, 1 and 2 load unchanged; any other number loads as 0, plain FTP.
    void unknownTypeShowsPlainFtp_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("type");

        // clang-format off
        QTest::newRow("FTP")      << QStringLiteral("0")  << 0;
        QTest::newRow("FTPS")     << QStringLiteral("1")  << 1;
        QTest::newRow("SFTP")     << QStringLiteral("2")  << 2;
        QTest::newRow("unknown")  << QStringLiteral("3")  << 0;
        QTest::newRow("negative") << QStringLiteral("-1") << 0;
        // clang-format on
    }

    void unknownTypeShowsPlainFtp()
    {
        QFETCH(QString, stored);
        QFETCH(int, type);
        TIniFile(m_file).WriteString(kSection, QStringLiteral("FTPTyp"), stored);
        QCOMPARE(LoadFtpOptions(TIniFile(m_file), kSection, kKey).type, type);
    }
};

QTEST_GUILESS_MAIN(TestFtpOptions)
#include "tst_ftp_options.moc"
