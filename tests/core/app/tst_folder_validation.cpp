/*
 * Checks ValidateFolderValue, which normalises a typed folder path in place by adding a trailing
 * slash. It accepts the path only when it names an existing folder. On rejection it fills the
 * error from msgFolderNotFound in the given message file, with the posted path inserted. An empty
 * value passes untouched. Each test writes its own Windows-1252 message file into a temporary
 * folder.
 */
#include "app/folder_validation.h"
#include "app/messages.h"
#include "app/win1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFolderValidation : public QObject
{
    Q_OBJECT

private:
    // The message file is Windows-1252, so the umlaut proves the text is decoded.
    static QString writeMessageFile(const QTemporaryDir& dir)
    {
        const QString fileName = dir.filePath(QStringLiteral("hvPTLStr.ini"));
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly)) {
            // If the file cannot be created, the empty name leads to the check's no-message text.
            return {};
        }
        file.write(encodeWin1252(
            QStringLiteral("[DE]\r\nmsgFolderNotFound=Der Ordner %s wurde nicht gefunden. Bitte prüfen.\r\n")));
        return fileName;
    }

private slots:
    void emptyValueIsAcceptedUnchanged()
    {
        QTemporaryDir dir;
        QString value;
        QString error = QStringLiteral("untouched");
        // The error keeps its earlier text, so an empty value is neither checked nor reported.
        QVERIFY(ValidateFolderValue(value, error, writeMessageFile(dir)));
        QCOMPARE(value, QString());
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    void existingFolders_data()
    {
        QTest::addColumn<QString>("typed"); // relative to the temporary folder
        QTest::addColumn<QString>("posted");
        // clang-format off
        QTest::newRow("without separator")   << "Daten"         << "Daten/";
        QTest::newRow("with separator")      << "Daten/"        << "Daten/";
        QTest::newRow("nested")              << "Daten/Bilder"  << "Daten/Bilder/";
        // A path in another letter case still passes and is posted as typed, not in the disk's
        // spelling.
        QTest::newRow("other letter case")   << "DATEN/bilder"  << "DATEN/bilder/";
        // clang-format on
    }

    void existingFolders()
    {
        QFETCH(QString, typed);
        QFETCH(QString, posted);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Daten/Bilder")));
        QString value = dir.filePath(typed);
        QString error;
        QVERIFY(ValidateFolderValue(value, error, writeMessageFile(dir)));
        QCOMPARE(value, dir.filePath(posted));
    }

    void missingFolders_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("posted");
        // clang-format off
        QTest::newRow("missing")            << "Fehlt"          << "Fehlt/";
        QTest::newRow("missing, separator") << "Fehlt/"         << "Fehlt/";
        QTest::newRow("below missing")      << "Fehlt/Bilder"   << "Fehlt/Bilder/";
        // A path naming a file is rejected like a missing folder and still gets the trailing
        // slash.
        QTest::newRow("names a file")       << "datei.txt"      << "datei.txt/";
        // clang-format on
    }

    void missingFolders()
    {
        QFETCH(QString, typed);
        QFETCH(QString, posted);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("datei.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString value = dir.filePath(typed);
        QString error;
        QVERIFY(!ValidateFolderValue(value, error, writeMessageFile(dir)));
        QCOMPARE(value, dir.filePath(posted));
        // The message's %s becomes the posted path, trailing slash included.
        QCOMPARE(error, QStringLiteral("Der Ordner %1 wurde nicht gefunden. Bitte prüfen.").arg(dir.filePath(posted)));
    }

    void missingMessageFileStillRejects()
    {
        QTemporaryDir dir;
        QString value = dir.filePath(QStringLiteral("Fehlt"));
        QString error;
        // Even without a message file the value is rejected and normalised, with kNoMessageText as
        // the error.
        QVERIFY(!ValidateFolderValue(value, error, dir.filePath(QStringLiteral("none.ini"))));
        QCOMPARE(error, QString::fromUtf16(kNoMessageText));
        QCOMPARE(value, dir.filePath(QStringLiteral("Fehlt/")));
    }
};

QTEST_GUILESS_MAIN(TestFolderValidation)
#include "tst_folder_validation.moc"
