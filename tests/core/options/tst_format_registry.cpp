/*
 * Tests reading the export format registry and per-format settings, both from the installed
 * settings file and from small temporary files. readExportFormats gives the [ExportFormat] keys in
 * file order with their numbers. readFormatNumber looks one section up, and readFormatSettings and
 * readFormatKey fill missing keys with defaults. FormatSupportFolder and findSupportFile locate
 * support folders and files regardless of case. The installed file must lie next to the test
 * executable; its encoding and line ends are checked too. The temporary files are written as
 * Windows-1252 with CRLF line ends.
 */
#include "app/ini_file.h"
#include "app/win1252.h"
#include "options/format_registry.h"
#include "options/ftp_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The installed settings file is expected next to the test executable.
QString installedSettingsFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTL.ini");
}

// Writes Windows-1252 bytes; a failed check returns only from this helper, though the test is then
// already marked failed.
void writeFile(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    const QByteArray bytes = encodeWin1252(text);
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestFormatRegistry : public QObject
{
    Q_OBJECT

private slots:
    void installedRegistryListsTheNineFormatsInOrder()
    {
        QVERIFY2(QFile::exists(installedSettingsFile()), qPrintable(installedSettingsFile()));
        const QList<ExportFormatEntry> expected = {
            {QStringLiteral("AutoScout"), FormatAutoScout},
            {QStringLiteral("Motoso"), FormatMotoso},
            {QStringLiteral("XAutoteile"), FormatXAutoteile},
            {QStringLiteral("Renet"), FormatRenet},
            {QStringLiteral("EBay"), FormatEBay},
            {QStringLiteral("Zedor"), FormatZedor},
            {QStringLiteral("AutoteilePlus"), FormatAutoteilePlus},
            {QStringLiteral("Teilehaber"), FormatTeilehaber},
            {QStringLiteral("ATM"), FormatATM},
        };
        // Checks all nine entries and their exact file order.
        QCOMPARE(readExportFormats(installedSettingsFile()), expected);
        for (int i = 0; i < expected.size(); ++i) {
            // The numbers run consecutively from kFirstFormatNumber in file order, e.g. the third
            // entry is kFirstFormatNumber + 2.
            QCOMPARE(expected[i].number, kFirstFormatNumber + i);
            QCOMPARE(readFormatNumber(installedSettingsFile(), expected[i].section), expected[i].number);
        }
        // The section lookup ignores case: "motoso" finds Motoso.
        QCOMPARE(readFormatNumber(installedSettingsFile(), QStringLiteral("motoso")), int(FormatMotoso));
        // A section absent from the registry yields FormatNone.
        QCOMPARE(readFormatNumber(installedSettingsFile(), QStringLiteral("Unbekannt")), int(FormatNone));
    }

    void installedFormatSections_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("zip");
        QTest::addColumn<bool>("transfer");
        // clang-format off
        QTest::newRow("AutoScout")      << "AutoScout"     << "AutoScout"      << "xml" << false << false;
        QTest::newRow("Motoso")         << "Motoso"        << "Motoso"         << "xml" << true  << true;
        // The row is named by the caption; the section name itself differs.
        QTest::newRow("3x-Autoteile")   << "XAutoteile"    << "3x-Autoteile"   << "csv" << false << false;
        QTest::newRow("Renet")          << "Renet"         << "Renet"          << "xml" << false << false;
        QTest::newRow("EBay")           << "EBay"          << "EBay"           << "csv" << false << false;
        QTest::newRow("Zedor")          << "Zedor"         << "Zedor"          << "xml" << true  << true;
        QTest::newRow("Autoteile Plus") << "AutoteilePlus" << "Autoteile Plus" << "xml" << true  << true;
        QTest::newRow("Teilehaber")     << "Teilehaber"    << "Teilehaber"     << "csv" << true  << true;
        QTest::newRow("ATM")            << "ATM"           << "ATM"            << "csv" << true  << true;
        // clang-format on
    }

    void installedFormatSections()
    {
        QFETCH(QString, section);
        QFETCH(QString, caption);
        QFETCH(QString, ext);
        QFETCH(bool, zip);
        QFETCH(bool, transfer);
        const FormatSettings s = readFormatSettings(installedSettingsFile(), QStringLiteral("/daten/"), section);
        QCOMPARE(s.caption, caption);
        QCOMPARE(s.defaultExt, ext);
        // The filter follows from the extension: xml gives the XML filter, anything else the CSV
        // one.
        QCOMPARE(s.fileFilter,
                 ext == QLatin1String("xml") ? QStringLiteral("XML-Dateien (*.XML)|*.XML")
                                             : QStringLiteral("CSV-Dateien (*.CSV)|*.CSV"));
        QCOMPARE(s.zip, zip);
        QCOMPARE(s.transfer, transfer);
        // Image must be a bare .bmp file name with no folder part.
        QVERIFY2(s.image.endsWith(QStringLiteral(".bmp")) && !s.image.contains(QLatin1Char('/')), qPrintable(s.image));
        // Keys the installation leaves to the option frames keep their defaults.
        QCOMPARE(s.exportPath, QStringLiteral("/daten/Export/") + section + QLatin1Char('/'));
        QCOMPARE(s.imageUrl, QString());
        QCOMPARE(s.webImages, false);
        QCOMPARE(s.kritList, QString());
        // No ftpAutoStart is installed, so the default true applies.
        QCOMPARE(LoadFtpSettings(TIniFile(installedSettingsFile()), section, QByteArray()).autoStart, true);
    }

    void installedFileIsWindows1252WithCrLf()
    {
        QFile file(installedSettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // No UTF-8 byte order mark may precede the text.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // Equal counts mean every LF has a CR before it; the next line means every CR has an LF
        // after it.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        // The last line is terminated as well.
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void registryKeys_data()
    {
        QTest::addColumn<QString>("registry");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QList<int>>("numbers");
        // clang-format off
        QTest::newRow("plain keys in file order")
            << "Zedor=6\r\nMotoso=2\r\n"
            << QStringList{"Zedor", "Motoso"} << QList<int>{6, 2};
        // The key is cut at the semicolon to "Motoso", and its number is looked up by that name,
        // giving 2 instead of the 5 written on the line.
        QTest::newRow("semicolon: number of the plain key")
            << "Motoso;alt=5\r\nMotoso=2\r\n"
            << QStringList{"Motoso", "Motoso"} << QList<int>{2, 2};
        // The cut name "Zedor" has no plain key, so its number is 0; the entry is still listed.
        QTest::newRow("semicolon: no plain key gives 0")
            << "Zedor;Test=6\r\n"
            << QStringList{"Zedor"} << QList<int>{0};
        // "ATM;a;b" is cut at the first semicolon to "ATM".
        QTest::newRow("only the first semicolon cuts")
            << "ATM;a;b=9\r\nATM=9\r\n"
            << QStringList{"ATM", "ATM"} << QList<int>{9, 9};
        // A value that is not a number, or is empty, gives 0, and the entry stays in the list.
        QTest::newRow("value that is no number")
            << "Renet=vier\r\nEBay=\r\n"
            << QStringList{"Renet", "EBay"} << QList<int>{0, 0};
        // A line starting with a semicolon is a comment and yields no entry.
        QTest::newRow("commented-out key skipped")
            << ";Renet=4\r\nATM=9\r\n"
            << QStringList{"ATM"} << QList<int>{9};
        QTest::newRow("empty section")
            << ""
            << QStringList{} << QList<int>{};
        // clang-format on
    }

    void registryKeys()
    {
        QFETCH(QString, registry);
        QFETCH(QStringList, sections);
        QFETCH(QList<int>, numbers);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        writeFile(file,
                  QStringLiteral("[Settings]\r\nAutoScout=1\r\n[ExportFormat]\r\n") + registry
                      + QStringLiteral("[Motoso]\r\nCaption=Motoso\r\n"));
        const QList<ExportFormatEntry> formats = readExportFormats(file);
        QStringList gotSections;
        QList<int> gotNumbers;
        for (const ExportFormatEntry& f : formats) {
            gotSections << f.section;
            gotNumbers << f.number;
        }
        QCOMPARE(gotSections, sections);
        QCOMPARE(gotNumbers, numbers);
    }

    void noRegistryYieldsNoFormats()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        // A missing file gives an empty list rather than an error.
        QVERIFY(readExportFormats(file).isEmpty()); // no file at all
        writeFile(file, QStringLiteral("[Motoso]\r\nCaption=Motoso\r\n"));
        QVERIFY(readExportFormats(file).isEmpty());
        // A format section alone, without a registry entry, has no number.
        QCOMPARE(readFormatNumber(file, QStringLiteral("Motoso")), int(FormatNone));
    }

    void sectionWithoutKeysReadsDefaults()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        // The unknown key Fremd is ignored; every known key falls back to its default.
        writeFile(file, QStringLiteral("[ExportFormat]\r\nNeu=2\r\n[Neu]\r\nFremd=1\r\n"));
        const FormatSettings s = readFormatSettings(file, dir.path(), QStringLiteral("Neu"));
        QCOMPARE(s.caption, QString());
        QCOMPARE(s.image, QString());
        QCOMPARE(s.defaultExt, QStringLiteral("xml"));
        QCOMPARE(s.fileFilter, QStringLiteral("XML-Dateien (*.XML)|*.XML"));
        // dir.path() has no trailing separator, yet the derived path gets one before "Export/".
        QCOMPARE(s.exportPath, dir.path() + QStringLiteral("/Export/Neu/"));
        QCOMPARE(s.zip, false);
        QCOMPARE(s.transfer, false);
        QCOMPARE(s.webImages, false);
        QCOMPARE(LoadFtpSettings(TIniFile(file), QStringLiteral("Neu"), QByteArray()).autoStart, true);
        // A section that is missing altogether reads the same.
        const FormatSettings missing = readFormatSettings(file, dir.path(), QStringLiteral("Fehlt"));
        QCOMPARE(missing.caption, QString());
        QCOMPARE(missing.defaultExt, QStringLiteral("xml"));
        QCOMPARE(missing.exportPath, dir.path() + QStringLiteral("/Export/Fehlt/"));
    }

    void storedKeysAreRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        writeFile(file,
                  QStringLiteral("[teilehaber]\r\ncaption=Teilehaber Börse\r\nIMAGE=th.bmp\r\nDefaultExt=txt\r\n"
                                 "FileFilter=Text (*.TXT)|*.TXT\r\nExportPath=/srv/ausgabe\r\nImageUrl=http://x/b/\r\n"
                                 "KritList=1;2;3\r\n"));
        const FormatSettings s = readFormatSettings(file, dir.path(), QStringLiteral("Teilehaber"));
        QCOMPARE(s.caption, QStringLiteral("Teilehaber Börse"));
        QCOMPARE(s.image, QStringLiteral("th.bmp"));
        QCOMPARE(s.defaultExt, QStringLiteral("txt"));
        QCOMPARE(s.fileFilter, QStringLiteral("Text (*.TXT)|*.TXT"));
        QCOMPARE(s.exportPath, QStringLiteral("/srv/ausgabe")); // as stored, no separator added
        QCOMPARE(s.imageUrl, QStringLiteral("http://x/b/"));
        QCOMPARE(s.kritList, QStringLiteral("1;2;3"));
    }

    void booleanKeys_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withDefaultFalse");
        QTest::addColumn<bool>("withDefaultTrue");
        // clang-format off
        QTest::newRow("1")            << "1"    << true  << true;
        QTest::newRow("0")            << "0"    << false << false;
        QTest::newRow("other number") << "2"    << true  << true;
        QTest::newRow("negative")     << "-1"   << true  << true;
        QTest::newRow("hexadecimal")  << "0x10" << true  << true;
        QTest::newRow("hex zero")     << "0x0"  << false << false;
        QTest::newRow("word")         << "ja"   << false << true;
        QTest::newRow("true as word") << "true" << false << true;
        QTest::newRow("empty")        << ""     << false << true;
        // clang-format on
    }

    void booleanKeys()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withDefaultFalse);
        QFETCH(bool, withDefaultTrue);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        // One value goes into three keys: Zip and WebImages default to false, ftpAutoStart to
        // true.
        writeFile(file, QStringLiteral("[ATM]\r\nZip=%1\r\nWebImages=%1\r\nftpAutoStart=%1\r\n").arg(stored));
        // Reading the single key gives the same result as the full settings read.
        QCOMPARE(readFormatKey(file, QStringLiteral("ATM"), FormatKeys::Zip), withDefaultFalse);
        const FormatSettings s = readFormatSettings(file, dir.path(), QStringLiteral("ATM"));
        QCOMPARE(s.zip, withDefaultFalse);
        QCOMPARE(s.webImages, withDefaultFalse);
        QCOMPARE(LoadFtpSettings(TIniFile(file), QStringLiteral("ATM"), QByteArray()).autoStart, withDefaultTrue);
        QCOMPARE(s.transfer, false); // not stored
    }

    void supportFolderIsFoundWithoutRegardToCase()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path() + QLatin1Char('/');
        // The folder is created in mixed case; the lookups below use other spellings.
        QVERIFY(QDir().mkpath(root + QStringLiteral("Sys/Motoso")));
        writeFile(root + QStringLiteral("Sys/Motoso/PARTREF.TXT"), QStringLiteral("x"));
        writeFile(root + QStringLiteral("Sys/Motoso/partref_org.txt"), QStringLiteral("x"));

        const QString folder = root + QStringLiteral("Sys/Motoso/");
        QCOMPARE(FormatSupportFolder(root + QStringLiteral("Sys/"), QStringLiteral("Motoso")), folder);
        QCOMPARE(FormatSupportFolder(root + QStringLiteral("SYS/"), QStringLiteral("motoso")), folder);
        // A base without a trailing separator still gives a folder ending in one.
        QCOMPARE(FormatSupportFolder(root + QStringLiteral("sys"), QStringLiteral("MOTOSO")), folder);
        // Not there: the path as composed, still ending in the separator.
        QCOMPARE(FormatSupportFolder(root + QStringLiteral("Sys/"), QStringLiteral("Zedor")),
                 root + QStringLiteral("Sys/Zedor/"));
        QCOMPARE(FormatSupportFolder(root + QStringLiteral("Fehlt/"), QStringLiteral("Zedor")),
                 root + QStringLiteral("Fehlt/Zedor/"));

        // The file is found in its on-disk spelling, whatever case is asked for.
        QCOMPARE(findSupportFile(folder, QStringLiteral("partref.txt")), folder + QStringLiteral("PARTREF.TXT"));
        QCOMPARE(findSupportFile(folder, QStringLiteral("PARTREF_ORG.TXT")),
                 folder + QStringLiteral("partref_org.txt"));
        // The folder path itself may also be spelled in another case.
        QCOMPARE(findSupportFile(root + QStringLiteral("SYS/MOTOSO"), QStringLiteral("Partref.Txt")),
                 folder + QStringLiteral("PARTREF.TXT"));
        // When no file matches, the name is returned as asked, appended to the folder.
        QCOMPARE(findSupportFile(folder, QStringLiteral("fields.dat")), folder + QStringLiteral("fields.dat"));
    }

    void exactSpellingWinsWhenBothExist()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        writeFile(folder + QStringLiteral("fields.dat"), QStringLiteral("klein"));
        writeFile(folder + QStringLiteral("FIELDS.DAT"), QStringLiteral("gross"));
        // With both spellings present, the one asked for exactly is returned.
        QCOMPARE(findSupportFile(folder, QStringLiteral("FIELDS.DAT")), folder + QStringLiteral("FIELDS.DAT"));
        QCOMPARE(findSupportFile(folder, QStringLiteral("fields.dat")), folder + QStringLiteral("fields.dat"));
    }

    void defaultExportFolderEndsInTheSeparator()
    {
        QCOMPARE(defaultExportFolder(QStringLiteral("/daten/"), QStringLiteral("Zedor")),
                 QStringLiteral("/daten/Export/Zedor/"));
        // A data folder without a trailing separator gives the same result as one with it.
        QCOMPARE(defaultExportFolder(QStringLiteral("/daten"), QStringLiteral("Zedor")),
                 QStringLiteral("/daten/Export/Zedor/"));
    }
};

QTEST_GUILESS_MAIN(TestFormatRegistry)
#include "tst_format_registry.moc"
