/*
 * Qt Test cases for TLineOutput, which is opened on a path in direct or buffered mode, fed lines
 * with WriteLine, and ended by Finish, Abort or destruction. Each case builds its target in a
 * QTemporaryDir and runs that sequence. It then compares the bytes on disk with the encodeWin1252
 * form of the lines, each ending in CR LF, and checks that no stray entries are left in the
 * folder. Further cases cover the previous file surviving until the run ends, symbolic links,
 * pipes and devices, folders, missing parent folders and write failures, including a full disk
 * made with SmallDisk.
 */
#include "app/app_error.h"
#include "app/win1252.h"
#include "app/write_error.h"
#include "export/line_output.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestLineOutput : public QObject
{
    Q_OBJECT

private:
    // Returns the file's whole contents, or the marker "<missing>" when it cannot be opened, so a
    // vanished file fails the comparison instead of passing as an empty one.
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

    // Builds the bytes the output must produce: each line encoded with encodeWin1252 and followed
    // by CR LF, so an empty line gives just those two bytes.
    static QByteArray expectedBytes(const QStringList& lines)
    {
        QByteArray bytes;
        for (const QString& line : lines) {
            bytes += encodeWin1252(line) + "\r\n";
        }
        return bytes;
    }

private slots:
    // Runs the same check once writing straight into the target and once buffered.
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
        // Fifty rounds of the five lines make the output span many blocks, so lines cut at block
        // borders are covered many times over.
        for (int i = 0; i < 50; ++i) {
            for (const QString& line : lines) {
                output.WriteLine(line);
            }
        }
        output.Finish(true);
        QCOMPARE(contents(file), expectedBytes(lines).repeated(50));
        // Only the export itself may remain; Hidden is listed so a leftover dot-named helper file
        // would also fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.xml")});
    }

    // Maps how the run ends to what the file must hold afterwards: Finish(false) leaves an empty
    // file when buffered but the new lines when direct, and a run that is aborted or never
    // finished leaves the older export in both modes.
    void previousFileStaysUntilTheRunEnds_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("kept, buffered")         << false << "keep"      << "new";
        QTest::newRow("kept, direct")           << true  << "keep"      << "new";
        QTest::newRow("nothing, buffered")      << false << "nothing"   << "empty";
        QTest::newRow("nothing, direct")        << true  << "nothing"   << "new";
        QTest::newRow("aborted, buffered")      << false << "abort"     << "old";
        QTest::newRow("aborted, direct")        << true  << "abort"     << "old";
        QTest::newRow("never finished, direct") << true  << "destroyed" << "old";
        QTest::newRow("never finished, buffered") << false << "destroyed" << "old";
        // clang-format on
    }

    void previousFileStaysUntilTheRunEnds()
    {
        QFETCH(bool, direct);
        QFETCH(QString, end);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("export.csv"));
        const QByteArray older("older export\r\n");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(older);
        old.close();
        // Unusual permissions on the old file, checked at the end to be carried over to whatever
        // replaces it.
        const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(file, permissions));

        QStringList lines;
        // 20000 short lines are enough to hand many blocks to the writer before the check below.
        for (int i = 0; i < 20000; ++i) {
            lines.append(QStringLiteral("Zeile %1").arg(i));
        }
        {
            TLineOutput output;
            output.Open(file, direct);
            for (const QString& line : lines) {
                output.WriteLine(line);
            }
            // Many blocks were handed on: the file still holds the older export.
            QCOMPARE(contents(file), older);
            if (end == QLatin1String("keep")) {
                output.Finish(true);
            } else if (end == QLatin1String("nothing")) {
                output.Finish(false);
            } else if (end == QLatin1String("abort")) {
                output.Abort();
            }
        }
        // Leaving the block above destroys the output; in the "destroyed" rows no end method was
        // called, so the destructor alone must leave the older export in place.
        const QByteArray expected = result == QLatin1String("new")     ? expectedBytes(lines)
                                    : result == QLatin1String("empty") ? QByteArray()
                                                                       : older;
        QCOMPARE(contents(file), expected);
        // ReadUser, WriteUser and ExeUser describe the running user's access rather than the
        // file's own mode bits, so they are masked out before comparing.
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
        // System is included so that a leftover of any kind, not only a regular file, fails the
        // test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("export.csv")});
    }

    void aSymbolicLinkKeepsPointingToTheReplacedFile_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("aborted") << false;
    }

    void aSymbolicLinkKeepsPointingToTheReplacedFile()
    {
        QFETCH(bool, keep);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ziel")));
        const QString target = dir.filePath(QStringLiteral("ziel/export.xml"));
        const QString link = dir.filePath(QStringLiteral("export.xml"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older export\r\n");
        old.close();
        // The link is relative, so symLinkTarget below resolves it against the link's own folder.
        QVERIFY(QFile::link(QStringLiteral("ziel/export.xml"), link));

        TLineOutput output;
        // Opened through the link in buffered mode, the output must write into the file it points
        // to and leave the link itself a link, whether kept or aborted.
        output.Open(link, false);
        output.WriteLine(QStringLiteral("neu"));
        if (keep) {
            output.Finish(true);
        } else {
            output.Abort();
        }
        QVERIFY(QFileInfo(link).isSymbolicLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(contents(target), keep ? QByteArray("neu\r\n") : QByteArray("older export\r\n"));
        // No temporary file may be left beside the target either.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("ziel")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("export.xml")});
    }

    void aPipeOrDeviceIsWrittenIntoDirectly_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("buffered") << false;
        QTest::newRow("direct") << true;
    }

    void aPipeOrDeviceIsWrittenIntoDirectly()
    {
        QFETCH(bool, direct);
        QTemporaryDir dir;
        // A pipe with its reading end held open here, so opening it for writing does not wait.
        const QString fifo = dir.filePath(QStringLiteral("export.xml"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // O_NONBLOCK makes the read below return at once; if nothing arrived it yields -1, which
        // the comparison then clamps to an empty result.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(reader >= 0);
        // A link in the test folder to /dev/null: the system's node is never at risk here.
        const QString null = dir.filePath(QStringLiteral("null.xml"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), null));

        const QStringList lines{QStringLiteral("<?xml?>"), QStringLiteral("Türgriff €")};
        // Both the pipe and the /dev/null link are written in the same mode; what /dev/null
        // receives is discarded, so only the pipe's bytes are compared.
        for (const QString& name : {fifo, null}) {
            TLineOutput output;
            output.Open(name, direct);
            for (const QString& line : lines) {
                output.WriteLine(line);
            }
            output.Finish(true);
        }
        // One read of 4096 bytes covers the expected output, which is only a few dozen bytes.
        QByteArray received(4096, '\0');
        const ssize_t got = ::read(reader, received.data(), received.size());
        ::close(reader);
        QCOMPARE(received.left(got > 0 ? got : 0), expectedBytes(lines));
        // The pipe must still be a pipe, not replaced by a regular file.
        QVERIFY(!QFileInfo(fifo).isFile());
        QVERIFY(QFileInfo(null).isSymbolicLink());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("export.xml"), QStringLiteral("null.xml")}));
    }

    void aFolderIsRefused()
    {
        QTemporaryDir dir;
        // A folder under the export's name, so Open meets a directory where a file is expected.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("export.xml")));
        const QString folder = dir.filePath(QStringLiteral("export.xml"));
        TLineOutput output;
        try {
            output.Open(folder, false);
            QFAIL("a folder was opened as the output");
        } catch (const AppError& error) {
            // The message must name the folder's path exactly as passed to Open.
            QCOMPARE(error.message(), QStringLiteral("%1 ist ein Ordner, keine Datei.").arg(folder));
        }
        // The refused folder must remain, and nothing may be created beside it.
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("export.xml")});
    }

    void aWriteErrorNamesTheCause()
    {
        QTemporaryDir dir;
        // Every write into /dev/full fails as on a full disk.
        const QString full = dir.filePath(QStringLiteral("voll.xml"));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        TLineOutput output;
        // Direct mode; Open and WriteLine sit outside the try, so the test expects the failure no
        // later than Finish, with a message that begins with the path.
        output.Open(full, true);
        output.WriteLine(QStringLiteral("Zeile"));
        try {
            output.Finish(true);
            QFAIL("a write into a full device was reported as done");
        } catch (const AppError& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("In %1 kann nicht geschrieben werden: ").arg(full)),
                     qPrintable(error.message()));
        }
        // Reporting the error must not replace the link to the device.
        QVERIFY(QFileInfo(full).isSymbolicLink());
    }

    // A disk that fills up in the middle of a block takes part of it without
    // an error; the cause must still be named, and known as a full disk.
    void aFullDiskIsReportedAsSuch()
    {
        // Makes a disk of 100 KiB; the next line skips the test where none can be made.
        const SmallDisk disk(100 * 1024);
        SKIP_WITHOUT_SMALL_DISK(disk);
        const QString file = disk.path() + QStringLiteral("export.xml");
        TLineOutput output;
        output.Open(file, false);
        try {
            // 100 lines of 4000 bytes plus CR LF come to about 400 KB, four times the disk's size,
            // so space must run out; the error may come from WriteLine or Finish, as both sit
            // inside the try.
            for (int i = 0; i < 100; ++i) {
                output.WriteLine(QString(4000, QLatin1Char('x')));
            }
            output.Finish(true);
            QFAIL("a full disk was not reported");
        } catch (const WriteError& error) {
            // The error must be a WriteError marked as a full disk, with a real cause in its
            // message and the exact path given to Open.
            QVERIFY2(error.diskFull(), qPrintable(error.message()));
            QVERIFY2(!error.message().contains(QStringLiteral("Unknown error")), qPrintable(error.message()));
            QCOMPARE(error.path(), file);
        }
    }

    void aFileThatCannotBeCreatedIsReported()
    {
        QTemporaryDir dir;
        TLineOutput output;
        // The parent folder does not exist, so Open itself must throw an AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, output.Open(dir.filePath(QStringLiteral("fehlt/export.xml")), false));
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestLineOutput)
#include "tst_line_output.moc"
