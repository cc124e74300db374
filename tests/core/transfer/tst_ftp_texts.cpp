/*
 * Tests the texts the FTP transfer shows and logs. FtpProgressText builds the rate and
 * remaining-time line from the bytes sent, the total and the elapsed milliseconds, and updates a
 * rate the caller keeps between calls. FtpRemainingSeconds and FtpRemainingTimeText turn remaining
 * bytes and a rate into an hours:minutes:seconds text with blank-padded fields. FtpTrafficLines
 * splits raw protocol bytes into log lines with a direction arrow and masks passwords. The format
 * strings are passed in by the test, with %s where the rate and the time go.
 */
#include "transfer/ftp_texts.h"

#include <QTest>

namespace {
const QString kSpeed = QStringLiteral("Übertragungsrate: %s");
// The remaining-time part is added after the rate only when a rate is known.
const QString kRemaining = QStringLiteral("– Restzeit: %s");
constexpr qint64 KB = 1024;
} // namespace

class TestFtpTexts : public QObject
{
    Q_OBJECT

private slots:
    void progressText_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<double>("rateBefore");
        QTest::addColumn<QChar>("point");
        QTest::addColumn<double>("rateAfter");
        QTest::addColumn<QString>("text");

        const QChar dot = QLatin1Char('.');
        // clang-format off
        QTest::newRow("rate and remaining time")  << 100 * KB      << 1100 * KB          << qint64(1000)      << 0.0  << dot                 << 100.0 << QStringLiteral("Übertragungsrate: 100.00 KB/s – Restzeit:  0: 0:10");
        // With no elapsed time and no earlier rate, the rate stays 0 and the remaining-time part
        // is left out. The text ends with a blank.
        QTest::newRow("no time elapsed, no rate") << 100 * KB      << 1100 * KB          << qint64(0)         << 0.0  << dot                 << 0.0   << QStringLiteral("Übertragungsrate: 0.00 KB/s ");
        // With no elapsed time, the rate kept from before is used: 1000 KB at 50 KB/s gives 20 s.
        QTest::newRow("no time keeps last rate")  << 100 * KB      << 1100 * KB          << qint64(0)         << 50.0 << dot                 << 50.0  << QStringLiteral("Übertragungsrate: 50.00 KB/s – Restzeit:  0: 0:20");
        // The rate uses milliseconds: 1536 bytes in 1500 ms is 1.00 KB/s, and 90 KB left gives 90
        // s, shown as " 0: 1:30". Whole seconds would give 1.5 KB/s instead.
        QTest::newRow("milliseconds count")       << 1536LL        << 1536LL + 90 * KB   << qint64(1500)      << 0.0  << dot                 << 1.0   << QStringLiteral("Übertragungsrate: 1.00 KB/s – Restzeit:  0: 1:30");
        // 3725 s is 1 h 2 min 5 s, and each field is padded with a blank to two places.
        QTest::newRow("3725 s: blank-padded")     << 1 * KB        << 3726 * KB          << qint64(1000)      << 0.0  << dot                 << 1.0   << QStringLiteral("Übertragungsrate: 1.00 KB/s – Restzeit:  1: 2: 5");
        // 65536 s is 18 h (64800 s) plus 736 s, which is 12 min 16 s.
        QTest::newRow("65536 s")                  << 1 * KB        << 65537 * KB         << qint64(1000)      << 0.0  << dot                 << 1.0   << QStringLiteral("Übertragungsrate: 1.00 KB/s – Restzeit: 18:12:16");
        QTest::newRow("70000 s")                  << 1 * KB        << 70001 * KB         << qint64(1000)      << 0.0  << dot                 << 1.0   << QStringLiteral("Übertragungsrate: 1.00 KB/s – Restzeit: 19:26:40");
        // 400000 s is 111 h (399600 s) plus 400 s, which is 6 min 40 s. The hour field grows past
        // two places instead of wrapping.
        QTest::newRow("hours beyond two places")  << 1 * KB        << 400001 * KB        << qint64(1000)      << 0.0  << dot                 << 1.0   << QStringLiteral("Übertragungsrate: 1.00 KB/s – Restzeit: 111: 6:40");
        // 100000000 ms is 100000 s, and 100000 KB in that time is 1 KB/s, leaving 60 s for 60 KB.
        // The elapsed time must not be cut to 16 bits.
        QTest::newRow("elapsed beyond 16 bits")   << 100000 * KB   << 100060 * KB        << qint64(100000000) << 0.0  << dot                 << 1.0   << QStringLiteral("Übertragungsrate: 1.00 KB/s – Restzeit:  0: 1: 0");
        // 5 KB at 2 KB/s is 2.5 s, which rounds to the even 2. The next row's 3.5 s rounds to 4.
        QTest::newRow("half rounds down to even") << 2 * KB        << 7 * KB             << qint64(1000)      << 0.0  << dot                 << 2.0   << QStringLiteral("Übertragungsrate: 2.00 KB/s – Restzeit:  0: 0: 2");
        QTest::newRow("half rounds up to even")   << 2 * KB        << 9 * KB             << qint64(1000)      << 0.0  << dot                 << 2.0   << QStringLiteral("Übertragungsrate: 2.00 KB/s – Restzeit:  0: 0: 4");
        // 3 KB in 2000 ms is 1.5 KB/s, written with the given decimal comma. Nothing remains, so
        // the time is zero.
        QTest::newRow("system decimal comma")     << 3 * KB        << 3 * KB             << qint64(2000)      << 0.0  << QChar(u',')        << 1.5   << QStringLiteral("Übertragungsrate: 1,50 KB/s – Restzeit:  0: 0: 0");
        // A maximum of 0 means an unknown size. The remaining time shows as zero rather than as a
        // negative count.
        QTest::newRow("unknown size, no minus")   << 10 * KB       << qint64(0)          << qint64(1000)      << 0.0  << dot                 << 10.0  << QStringLiteral("Übertragungsrate: 10.00 KB/s – Restzeit:  0: 0: 0");
        // clang-format on
    }

    void progressText()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, maximum);
        QFETCH(qint64, elapsedMs);
        QFETCH(double, rateBefore);
        QFETCH(QChar, point);
        QFETCH(double, rateAfter);
        QFETCH(QString, text);

        // The rate is passed by reference and the function updates it, so the test checks it after
        // the call as well as the text.
        double rate = rateBefore;
        QCOMPARE(FtpProgressText(FtpProgressInput{sent, maximum, elapsedMs}, rate, kSpeed, kRemaining, point), text);
        QCOMPARE(rate, rateAfter);
    }

    void remainingSecondsNeverOverflow()
    {
        // A rate close to zero: far beyond any real transfer, still a positive count and a text.
        const qint64 seconds = FtpRemainingSeconds(qint64(1) << 50, 1e-300);
        QVERIFY(seconds > 0);
        QVERIFY(!FtpRemainingTimeText(seconds).isEmpty());
        // A negative remaining count gives 0 seconds, and a negative second count gives the zero
        // text.
        QCOMPARE(FtpRemainingSeconds(-5, 10.0), qint64(0));
        QCOMPARE(FtpRemainingTimeText(-1), QStringLiteral(" 0: 0: 0"));
    }

    void trafficLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QStringList>("lines");

        // clang-format off
        QTest::newRow("command")               << QByteArray("USER bob\r\n")          << true  << QStringList{QStringLiteral("->> USER bob")};
        QTest::newRow("password masked")       << QByteArray("PASS s3cret\r\n")       << true  << QStringList{QStringLiteral("->> PASS ****")};
        // PASS is recognised regardless of case, and the logged command is written in upper case
        // with the argument masked.
        QTest::newRow("lower-case pass masked") << QByteArray("pass s3cret\r\n")      << true  << QStringList{QStringLiteral("->> PASS ****")};
        // PASV starts with the same letters but is not a password command, so nothing is masked.
        QTest::newRow("PASV is no password")   << QByteArray("PASV\r\n")              << true  << QStringList{QStringLiteral("->> PASV")};
        // Each line of a multi-line reply becomes its own log line with the receive arrow.
        QTest::newRow("multi-line reply")      << QByteArray("230-Hallo\r\n230 OK\r\n") << false << QStringList{QStringLiteral("<<- 230-Hallo"), QStringLiteral("<<- 230 OK")};
        // A bare CR and a CR LF each end a line, and text after the last ending still forms a
        // line.
        QTest::newRow("bare CR splits")        << QByteArray("a\rb\r\nc")             << false << QStringList{QStringLiteral("<<- a"), QStringLiteral("<<- b"), QStringLiteral("<<- c")};
        // A LF without a CR does not end a line: it stays at the end of "a", and the following CR
        // ends that line.
        QTest::newRow("LF without CR stays")   << QByteArray("a\n\rb")                << false << QStringList{QStringLiteral("<<- a\n"), QStringLiteral("<<- b")};
        QTest::newRow("empty line")            << QByteArray("\r\n")                  << false << QStringList{QStringLiteral("<<- ")};
        // The bytes are decoded as UTF-8, so a non-ASCII file name appears as its letters.
        QTest::newRow("UTF-8 file name")       << QByteArray("STOR gr\xc3\xb6\xc3\x9f" "e.xml\r\n") << true << QStringList{QStringLiteral("->> STOR größe.xml")};
        // clang-format on
    }

    void trafficLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, sent);
        QFETCH(QStringList, lines);
        QCOMPARE(FtpTrafficLines(text, sent), lines);
    }
};

QTEST_GUILESS_MAIN(TestFtpTexts)
#include "tst_ftp_texts.moc"
