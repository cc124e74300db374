#include "app/app_error.h"
#include "app/win1252.h"
#include "export/line_output.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLineOutput : public QObject
{
    Q_OBJECT

private:
    static QByteArray contents(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Lines around and beyond the size of the writer's block, with characters
    // that take fewer bytes than UTF-16 units.
    static QStringList awkwardLines()
    {
        return {QStringLiteral("Türgriff € <rechts>"),
                QString(70000, QLatin1Char('x')),
                QString(),
                QString(65534, QLatin1Char('y')),
                QStringLiteral("Emoji ") + QString::fromUtf8("\xF0\x9F\x9A\x97") + QStringLiteral(" am Ende")};
    }

    static QByteArray expectedBytes(const QStringList& lines)
    {
        QByteArray bytes;
        for (const QString& line : lines) {
            bytes += encodeWin1252(line) + "\r\n";
        }
        return bytes;
    }

private slots:
    void directAndBufferedWritingGiveTheSameBytes_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("direct") << true;
        QTest::newRow("buffered") << false;
    }

    void directAndBufferedWritingGiveTheSameBytes()
    {
        QFETCH(bool, direct);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("export.xml"));
        const QStringList lines = awkwardLines();
        TLineOutput output;
        output.Open(file, direct);
        for (int i = 0; i < 50; ++i) {
            for (const QString& line : lines) {
                output.WriteLine(line);
            }
        }
        output.Finish(true);
        QCOMPARE(contents(file), expectedBytes(lines).repeated(50));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.xml")});
    }

    void bufferedFileStaysEmptyUntilKeptAndAfterADroppedRun()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("export.csv"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older export\r\n");
        old.close();

        TLineOutput output;
        output.Open(file, false);
        for (int i = 0; i < 20000; ++i) {
            output.WriteLine(QStringLiteral("Zeile %1").arg(i));
        }
        QCOMPARE(contents(file), QByteArray());
        output.Finish(false);
        QCOMPARE(contents(file), QByteArray());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.csv")});

        output.Open(file, false);
        output.WriteLine(QStringLiteral("abgebrochen"));
        output.Abort();
        QCOMPARE(contents(file), QByteArray());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.csv")});
    }

    void aFileThatCannotBeCreatedIsReported()
    {
        QTemporaryDir dir;
        TLineOutput output;
        QVERIFY_THROWS_EXCEPTION(AppError, output.Open(dir.filePath(QStringLiteral("fehlt/export.xml")), false));
    }
};

QTEST_GUILESS_MAIN(TestLineOutput)
#include "tst_line_output.moc"
