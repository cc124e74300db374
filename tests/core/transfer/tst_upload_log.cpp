/*
 * Checks TUploadLog, which appends one tab-separated line per UploadLogEntry to a monthly file
 * inside a Logs folder under the given base path. FileFor gives the month's file for a time, and
 * Append writes there, throwing AppError when the folder cannot be made. Tabs and line breaks in a
 * message are flattened so each entry stays on one line. A forked test checks that two processes
 * appending at once produce whole lines that never interleave.
 */
#include "app/app_error.h"
#include "transfer/upload_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds an entry with fixed fields at the given time; only the time and message vary between
// tests.
UploadLogEntry entryAt(const QDateTime& time, const QString& message = QStringLiteral("Übertragen."))
{
    UploadLogEntry e;
    e.time = time;
    e.section = QStringLiteral("Motoso");
    e.server = QStringLiteral("ftp.example.org:21");
    e.remotePath = QStringLiteral("/upload/katalog.xml");
    e.bytes = 123456;
    e.milliseconds = 2345;
    e.result = QStringLiteral("OK");
    e.message = message;
    return e;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so the comparison fails instead of the test
    // stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUploadLog : public QObject
{
    Q_OBJECT

private slots:
    void monthFile_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");

        // clang-format off
        QTest::newRow("December")         << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << QStringLiteral("upload-2026-12.log");
        QTest::newRow("next January")     << QDateTime(QDate(2027, 1, 1), QTime(0, 0))         << QStringLiteral("upload-2027-01.log");
        // clang-format on
    }

    void monthFile()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const TUploadLog log(dir.path());
        log.Append(entryAt(time));
        const QString path = QDir(dir.filePath(QStringLiteral("Logs"))).filePath(name);
        QCOMPARE(log.FileFor(time), path);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // Only that one month's file may exist in Logs.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("Logs"))).entryList(QDir::Files), QStringList{name});
    }

    void lineFieldsAndAppending()
    {
        QTemporaryDir dir;
        const TUploadLog log(dir.path());
        const QDateTime time(QDate(2026, 12, 14), QTime(5, 6, 7));
        log.Append(entryAt(time));
        // A message of several lines with tabs stays on one line with its eight fields.
        log.Append(entryAt(time, QStringLiteral("Fehler:\tzwei\r\nZeilen")));
        // The fields are time, section, server, remote path, bytes, seconds with one decimal (2345
        // ms becomes 2.3), result and message; each tab, CR and LF in the message becomes a space,
        // so "\r\n" turns into two spaces.
        QCOMPARE(readAll(log.FileFor(time)),
                 QByteArray("2026-12-14 05:06:07\tMotoso\tftp.example.org:21\t/upload/katalog.xml\t123456\t2.3\tOK\t"
                            "\xc3\x9c"
                            "bertragen.\r\n"
                            "2026-12-14 05:06:07\tMotoso\tftp.example.org:21\t/upload/katalog.xml\t123456\t2.3\tOK\t"
                            "Fehler: zwei  Zeilen\r\n"));
    }

    void unwritableFolderThrows()
    {
        QTemporaryDir dir;
        // "Logs" is a file here, so the folder cannot be made.
        QFile blocker(dir.filePath(QStringLiteral("Logs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(AppError, TUploadLog(dir.path()).Append(entryAt(QDateTime::currentDateTime())));
    }

    void linesOfTwoWritersNeverMix()
    {
        QTemporaryDir dir;
        const TUploadLog log(dir.path());
        const QDateTime time(QDate(2026, 12, 14), QTime(5, 0));
        constexpr int kLines = 400;
        QList<pid_t> children;
        // Two children each append 400 lines of 500 identical characters at the same time; the
        // parent waits for both and then checks every line.
        for (const char writer : {'a', 'b'}) {
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                const QString message(500, QLatin1Char(writer));
                for (int i = 0; i < kLines; ++i) {
                    log.Append(entryAt(time, message));
                }
                // _exit ends the child at once, without running static destructors or exit
                // handlers inherited from the parent's test run.
                _exit(0);
            }
            children.append(pid);
        }
        for (const pid_t pid : children) {
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const QList<QByteArray> lines = readAll(log.FileFor(time)).split('\n');
        // 800 lines plus the empty piece after the final newline give 801 parts.
        QCOMPARE(lines.size(), 2 * kLines + 1); // the last is empty, after the final line end
        int a = 0;
        for (int i = 0; i < 2 * kLines; ++i) {
            const QList<QByteArray> fields = lines.at(i).split('\t');
            QCOMPARE(fields.size(), 8);
            // trimmed drops the "\r" left over from the CRLF line end.
            const QByteArray message = fields.at(7).trimmed();
            QVERIFY2(message == QByteArray(500, 'a') || message == QByteArray(500, 'b'), message.left(80).constData());
            a += message.startsWith('a') ? 1 : 0;
        }
        // With every line checked as all "a" or all "b" and 800 in total, exactly 400 "a" lines
        // means neither writer lost or gained a line.
        QCOMPARE(a, kLines);
    }
};

QTEST_GUILESS_MAIN(TestUploadLog)
#include "tst_upload_log.moc"
