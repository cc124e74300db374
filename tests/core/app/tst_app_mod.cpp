/*
 * Checks how TAppMod finds its folders and files and how it reads values from the settings,
 * sys.ini and message files, all inside temporary folders. Each test builds a program folder, and
 * often a common folder. It writes the files it needs with writeFile, constructs TAppMod, and
 * compares the paths or values returned. Most tests write the settings file after construction.
 * That works because lookups reflect the file as it is at the time of the call. Each data-driven
 * check pairs a _data table of rows with one slot that runs every row.
 */
#include "app/app_mod.h"
#include "app/confirm_keys.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "app/win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Settings files are Windows-1252 text with CR LF line ends, as the program writes them.
void writeFile(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    // On failure QVERIFY2 returns only from this helper. QTest records the failure, so the calling
    // test still fails, although its remaining lines run.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(fileName));
    // Every LF becomes CR LF, so table rows written with "\n" produce files laid out like those
    // the program writes.
    QString crlf = text;
    crlf.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    file.write(encodeWin1252(crlf));
}

void makeFolder(const QString& path)
{
    // mkpath also creates any missing parent folders, so a path such as Images/sub is made in one
    // call.
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

} // namespace

class TestAppMod : public QObject
{
    Q_OBJECT

private slots:
    // With no sys.ini, the data files and the installed files all resolve to the program folder. A
    // program folder given without a trailing slash comes back with exactly one.
    void withoutSysIniEveryFileLivesInTheProgramFolder()
    {
        QTemporaryDir program;
        QTemporaryDir common;
        const QString prg = program.path() + QLatin1Char('/');
        const TAppMod mod(program.path(), common.path()); // no trailing separator given

        QCOMPARE(mod.ProgramFolder(), prg);
        QCOMPARE(mod.DataFolder(), prg);
        QCOMPARE(mod.SysFolder(), prg + QLatin1String("Sys/"));
        QCOMPARE(mod.MessageFile(), prg + QLatin1String("hvPTLStr.ini"));
        QCOMPARE(mod.SettingsFile(), prg + QLatin1String("hvPTL.ini"));
        QCOMPARE(mod.GridLayoutFile(), prg + QLatin1String("hvPTLgui.ini"));
        QCOMPARE(mod.DialogLayoutFile(), prg + QLatin1String("hvPTLDlg.ini"));
        // The program folder must still be empty after construction, so TAppMod only computes
        // paths, such as Sys/, and creates nothing.
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Only an integer zero under [Install] moves the data to the common folder, written in decimal
    // or as 0x hex. Section and key names match without regard to case. A non-number or an empty
    // value counts as the default, which keeps the data with the program.
    void usePrgFolder_data()
    {
        QTest::addColumn<QString>("sysIni");
        QTest::addColumn<bool>("inProgramFolder");
        // clang-format off
        QTest::newRow("0 moves the data")        << "[Install]\nUsePrgFolder=0\n"      << false;
        QTest::newRow("hex zero moves the data") << "[Install]\nUsePrgFolder=0x0\n"    << false;
        QTest::newRow("key case ignored")        << "[INSTALL]\nuseprgfolder=0\n"      << false;
        QTest::newRow("1 keeps it")              << "[Install]\nUsePrgFolder=1\n"      << true;
        // Any non-zero number keeps the data in place, not only 1.
        QTest::newRow("any other integer")       << "[Install]\nUsePrgFolder=7\n"      << true;
        QTest::newRow("no number: default")      << "[Install]\nUsePrgFolder=no\n"     << true;
        QTest::newRow("empty value: default")    << "[Install]\nUsePrgFolder=\n"       << true;
        QTest::newRow("key missing")             << "[Install]\nOther=0\n"             << true;
        // [Settings] holds the same key but is ignored, since only the [Install] section of
        // sys.ini decides.
        QTest::newRow("other section")           << "[Settings]\nUsePrgFolder=0\n"     << true;
        // clang-format on
    }

    void usePrgFolder()
    {
        QFETCH(QString, sysIni);
        QFETCH(bool, inProgramFolder);
        QTemporaryDir program;
        QTemporaryDir common;
        writeFile(program.filePath(QStringLiteral("sys.ini")), sysIni);
        const QString prg = program.path() + QLatin1Char('/');
        // When the data moves, the expected folder is the common folder, then a fixed subfolder
        // name, then a slash.
        const QString data = inProgramFolder ? prg : common.path() + QLatin1String("/Portelo/");

        const TAppMod mod(program.path(), common.path());

        QCOMPARE(mod.DataFolder(), data);
        QCOMPARE(mod.SettingsFile(), data + QLatin1String("hvPTL.ini"));
        QCOMPARE(mod.GridLayoutFile(), data + QLatin1String("hvPTLgui.ini"));
        QCOMPARE(mod.DialogLayoutFile(), data + QLatin1String("hvPTLDlg.ini"));
        // Installed files stay with the program whatever the data folder.
        QCOMPARE(mod.MessageFile(), prg + QLatin1String("hvPTLStr.ini"));
        QCOMPARE(mod.SysFolder(), prg + QLatin1String("Sys/"));
        // Construction only computes the moved data path; it does not create the subfolder.
        QVERIFY2(!QFileInfo::exists(common.filePath(QStringLiteral("Portelo"))), "no folder is created");
    }

    void commonFolderGetsOneSeparator_data()
    {
        QTest::addColumn<QString>("common");
        QTest::addColumn<QString>("dataFolder");
        // clang-format off
        QTest::newRow("without separator")  << "/srv/common"        << "/srv/common/Portelo/";
        QTest::newRow("with separator")     << "/srv/common/"       << "/srv/common/Portelo/";
        QTest::newRow("Windows spelling")   << "C:\\ProgramData"    << "C:/ProgramData/Portelo/";
        QTest::newRow("Windows, trailing")  << "C:\\ProgramData\\"  << "C:/ProgramData/Portelo/";
        // clang-format on
    }

    void commonFolderGetsOneSeparator()
    {
        QFETCH(QString, common);
        QFETCH(QString, dataFolder);
        QTemporaryDir program;
        writeFile(program.filePath(QStringLiteral("sys.ini")), QStringLiteral("[Install]\nUsePrgFolder=0\n"));
        // Here the program folder already ends in a slash, which must not be doubled.
        const TAppMod mod(program.path() + QLatin1Char('/'), common);
        QCOMPARE(mod.DataFolder(), dataFolder);
        QCOMPARE(mod.ProgramFolder(), program.path() + QLatin1Char('/'));
    }

    void installedNamesAreFoundWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("sysName");
        QTest::addColumn<QString>("sysIniName");
        QTest::addColumn<QString>("messageName");
        // clang-format off
        QTest::newRow("upper case")   << "SYS" << "SYS.INI" << "HVPTLSTR.INI";
        QTest::newRow("lower case")   << "sys" << "Sys.Ini" << "hvptlstr.ini";
        QTest::newRow("as installed") << "Sys" << "sys.ini" << "hvPTLStr.ini";
        // clang-format on
    }

    // The names on disk may differ in case from the ones TAppMod looks for. The Sys folder and
    // message file paths come back spelt as on disk. A sys.ini in any case is still read, as the
    // moved data folder shows.
    void installedNamesAreFoundWithoutRegardToCase()
    {
        QFETCH(QString, sysName);
        QFETCH(QString, sysIniName);
        QFETCH(QString, messageName);
        QTemporaryDir program;
        QTemporaryDir common;
        makeFolder(program.filePath(sysName));
        writeFile(program.filePath(sysIniName), QStringLiteral("[Install]\nUsePrgFolder=0\n"));
        // The umlauts prove that the message file, found regardless of case, is also decoded from
        // Windows-1252.
        writeFile(program.filePath(messageName), QStringLiteral("[DE]\nmsgHello=Grüß Gott\n"));

        const TAppMod mod(program.path(), common.path());

        QCOMPARE(mod.SysFolder(), program.path() + QLatin1Char('/') + sysName + QLatin1Char('/'));
        QCOMPARE(mod.DataFolder(), common.path() + QLatin1String("/Portelo/")); // sys.ini was read
        QCOMPARE(mod.MessageFile(), program.filePath(messageName));
        QCOMPARE(mod.GetMessageText(QStringLiteral("msgHello")), QStringLiteral("Grüß Gott"));
    }

    // Format numbers come from [ExportFormat] of the settings file. Names match without regard to
    // case, and 0x hex is read, so Zedor=0xA gives 10. A non-number or an absent name gives 0.
    // MOTOSO giving 1 rather than 5 shows that [Settings] is not consulted.
    void getFormatNumber_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("number");
        // clang-format off
        QTest::newRow("decimal")             << "Motoso"      << 1;
        QTest::newRow("name case ignored")   << "MOTOSO"      << 1;
        QTest::newRow("hex")                 << "Zedor"       << 10;
        QTest::newRow("not a number")        << "Broken"      << 0;
        QTest::newRow("absent")              << "Teilehaber"  << 0;
        // Motoso2 is not in the file, so a name must match whole, not as a prefix of a key.
        QTest::newRow("key of another part") << "Motoso2"     << 0;
        // clang-format on
    }

    void getFormatNumber()
    {
        QFETCH(QString, section);
        QFETCH(int, number);
        QTemporaryDir program;
        // An empty common folder suffices because no sys.ini exists, so every file stays in the
        // program folder.
        const TAppMod mod(program.path(), QString());
        writeFile(mod.SettingsFile(),
                  QStringLiteral("[Settings]\nMotoso=5\n[ExportFormat]\nMotoso=1\nZedor=0xA\nBroken=abc\n"));
        QCOMPARE(mod.GetFormatNumber(section), number);
    }

    // GetSettingsInteger reads [Settings] only. Decimal, negative and 0x hex values parse, for
    // example 0xff gives 255. A text value, a missing key, or a key present only in [ExportFormat]
    // gives 0.
    void getSettingsInteger_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        // clang-format off
        QTest::newRow("decimal")          << "ProxyPort"   << 2121;
        QTest::newRow("key case ignored") << "proxyport"   << 2121;
        QTest::newRow("negative")         << "Offset"      << -3;
        QTest::newRow("hex")              << "Mask"        << 255;
        QTest::newRow("not a number")     << "ProxyServer" << 0;
        QTest::newRow("absent")           << "minPrice"    << 0;
        QTest::newRow("other section")    << "Zedor"       << 0;
        // clang-format on
    }

    void getSettingsInteger()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        QTemporaryDir program;
        const TAppMod mod(program.path(), QString());
        writeFile(mod.SettingsFile(),
                  QStringLiteral("[Settings]\nProxyPort=2121\nOffset=-3\nMask=0xff\nProxyServer=proxy.example\n"
                                 "[ExportFormat]\nZedor=2\n"));
        QCOMPARE(mod.GetSettingsInteger(key), value);
    }

    // A confirmation is off only when its [Confirm] value is integer zero. Words, empty values and
    // other numbers leave it on, which is the default. AppExit=0 under [Settings] proves that only
    // [Confirm] counts. The DsDeleteSearch row shows that each switch reads its own key.
    void confirmEnabled_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("enabled");
        // clang-format off
        QTest::newRow("absent")         << ""                     << true;
        QTest::newRow("word yes")       << "AppExit=yes"          << true;
        QTest::newRow("word no")        << "AppExit=no"           << true;
        QTest::newRow("empty value")    << "AppExit="             << true;
        QTest::newRow("0")              << "AppExit=0"            << false;
        QTest::newRow("1")              << "AppExit=1"            << true;
        QTest::newRow("2")              << "AppExit=2"            << true;
        QTest::newRow("key case")       << "APPEXIT=0"            << false;
        QTest::newRow("another switch") << "DsDeleteSearch=0"     << true;
        // clang-format on
    }

    void confirmEnabled()
    {
        QFETCH(QString, line);
        QFETCH(bool, enabled);
        QTemporaryDir program;
        const TAppMod mod(program.path(), QString());
        writeFile(mod.SettingsFile(),
                  QStringLiteral("[Confirm]\n") + line + QStringLiteral("\n[Settings]\nAppExit=0\n"));
        QCOMPARE(mod.ConfirmEnabled(ConfirmKey::AppExit), enabled);
    }

    // Without a settings file, every switch in kConfirmSwitches reports on and has a default of
    // true. The size check pins the table at six entries, so adding a switch means updating that
    // number.
    void everySwitchIsOnWithoutSettingsFile()
    {
        QTemporaryDir program;
        const TAppMod mod(program.path(), QString());
        for (const ConfirmSwitch& entry : kConfirmSwitches) {
            QVERIFY2(mod.ConfirmEnabled(entry.key), qPrintable(QString(entry.key)));
            QCOMPARE(entry.defaultValue, true);
        }
        QCOMPARE(kConfirmSwitches.size(), std::size_t(6));
    }

    // One TAppMod instance sees both rewrites, so neither the confirm switch nor the format number
    // is kept from an earlier read.
    void lookupsReadTheFileAfresh()
    {
        QTemporaryDir program;
        const TAppMod mod(program.path(), QString());
        writeFile(mod.SettingsFile(), QStringLiteral("[Confirm]\nOverWriteExportFile=0\n[ExportFormat]\nATM=4\n"));
        QCOMPARE(mod.ConfirmEnabled(ConfirmKey::OverWriteExportFile), false);
        QCOMPARE(mod.GetFormatNumber(QStringLiteral("ATM")), 4);
        writeFile(mod.SettingsFile(), QStringLiteral("[Confirm]\nOverWriteExportFile=1\n[ExportFormat]\nATM=5\n"));
        QCOMPARE(mod.ConfirmEnabled(ConfirmKey::OverWriteExportFile), true);
        QCOMPARE(mod.GetFormatNumber(QStringLiteral("ATM")), 5);
    }

    // The program folder and the moved data folder each hold a settings file with a different ATM
    // number. Getting 5 shows that lookups use the data folder's file once sys.ini moves the data.
    void usesTheSettingsFileOfTheDataFolder()
    {
        QTemporaryDir program;
        QTemporaryDir common;
        writeFile(program.filePath(QStringLiteral("sys.ini")), QStringLiteral("[Install]\nUsePrgFolder=0\n"));
        writeFile(program.filePath(QStringLiteral("hvPTL.ini")), QStringLiteral("[ExportFormat]\nATM=4\n"));
        // QFile does not create folders, so the subfolder is made before the file is written into
        // it.
        makeFolder(common.filePath(QStringLiteral("Portelo")));
        writeFile(common.filePath(QStringLiteral("Portelo/hvPTL.ini")), QStringLiteral("[ExportFormat]\nATM=5\n"));
        const TAppMod mod(program.path(), common.path());
        QCOMPARE(mod.GetFormatNumber(QStringLiteral("ATM")), 5);
    }

    // While the message file is absent, and for a key it lacks, the lookup returns kNoMessageText.
    // A found text keeps its %s placeholder unformatted.
    void getMessageText()
    {
        QTemporaryDir program;
        const TAppMod mod(program.path(), QString());
        QCOMPARE(mod.GetMessageText(QStringLiteral("msgAny")), QString::fromUtf16(kNoMessageText));
        writeFile(mod.MessageFile(), QStringLiteral("[DE]\nmsgFolderNotFound=Der Ordner %s wurde nicht gefunden.\n"));
        QCOMPARE(mod.GetMessageText(QStringLiteral("msgFolderNotFound")),
                 QStringLiteral("Der Ordner %s wurde nicht gefunden."));
        QCOMPARE(mod.GetMessageText(QStringLiteral("msgAny")), QString::fromUtf16(kNoMessageText));
    }

    // FormatImageFile reads IMAGE from the format's own section and accepts only a bare name of a
    // file lying directly in Images. Folders, subfolder paths with either separator, parent
    // references and absolute paths all give an empty result. A name in another case resolves to
    // the file's on-disk spelling.
    void formatImageFile_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected"); // relative to the program folder; empty: none
        // clang-format off
        QTest::newRow("existing logo")        << "IMAGE=motoso.bmp"        << "Images/motoso.bmp";
        QTest::newRow("name case ignored")    << "IMAGE=MOTOSO.BMP"        << "Images/motoso.bmp";
        QTest::newRow("key case ignored")     << "image=motoso.bmp"        << "Images/motoso.bmp";
        QTest::newRow("missing file")         << "IMAGE=zedor.bmp"         << "";
        QTest::newRow("no key")               << ""                        << "";
        QTest::newRow("empty value")          << "IMAGE="                  << "";
        QTest::newRow("names a folder")       << "IMAGE=sub"               << "";
        QTest::newRow("file in a subfolder")  << "IMAGE=sub/inner.bmp"     << "";
        QTest::newRow("backslash subfolder")  << "IMAGE=sub\\inner.bmp"    << "";
        QTest::newRow("parent folder")        << "IMAGE=../secret.bmp"     << "";
        QTest::newRow("parent, backslash")    << "IMAGE=..\\secret.bmp"    << "";
        QTest::newRow("dot dot alone")        << "IMAGE=.."                << "";
        // The test replaces %1 with the absolute path of a real file outside Images.
        QTest::newRow("absolute path")        << "IMAGE=%1"                << "";
        // clang-format on
    }

    void formatImageFile()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QTemporaryDir program;
        const TAppMod mod(program.path(), QString());
        makeFolder(program.filePath(QStringLiteral("Images/sub")));
        writeFile(program.filePath(QStringLiteral("Images/motoso.bmp")), QStringLiteral("BM"));
        writeFile(program.filePath(QStringLiteral("Images/sub/inner.bmp")), QStringLiteral("BM"));
        // secret.bmp really exists one level above Images, so the parent-folder rows would find a
        // file if such paths were followed.
        writeFile(program.filePath(QStringLiteral("secret.bmp")), QStringLiteral("BM"));
        line.replace(QLatin1String("%1"), program.filePath(QStringLiteral("secret.bmp")));
        // [Zedor] also names motoso.bmp, so the empty-result rows prove that another section's
        // IMAGE key is never used.
        writeFile(mod.SettingsFile(),
                  QStringLiteral("[Motoso]\n") + line + QStringLiteral("\n[Zedor]\nIMAGE=motoso.bmp\n"));

        const QString found = mod.FormatImageFile(QStringLiteral("Motoso"));
        // Expected paths are relative in the table and are joined to the program folder here.
        QCOMPARE(found, expected.isEmpty() ? QString() : program.filePath(expected));
    }

    // The Images folder itself is found whatever its case, and the result keeps the on-disk
    // spelling of both folder and file. A section without IMAGE gives an empty result.
    void formatImageFolderFoundWithoutRegardToCase()
    {
        QTemporaryDir program;
        const TAppMod mod(program.path(), QString());
        makeFolder(program.filePath(QStringLiteral("IMAGES")));
        writeFile(program.filePath(QStringLiteral("IMAGES/Logo.BMP")), QStringLiteral("BM"));
        writeFile(mod.SettingsFile(), QStringLiteral("[ATM]\nIMAGE=logo.bmp\n"));
        QCOMPARE(mod.FormatImageFile(QStringLiteral("ATM")), program.filePath(QStringLiteral("IMAGES/Logo.BMP")));
        QCOMPARE(mod.FormatImageFile(QStringLiteral("Other")), QString());
    }

    // An own scramble key is taken from PasswordKey under [Install] in sys.ini, and only when,
    // after trimming blanks, it is nine plain lower-case letters. Upper case, eight or ten
    // letters, a digit or an umlaut are all refused. Every refused or missing value falls back to
    // DefaultScrambleKey().
    void passwordKey_data()
    {
        QTest::addColumn<QString>("sysIni"); // empty: no sys.ini
        QTest::addColumn<QByteArray>("key"); // empty: the built-in key
        // clang-format off
        QTest::newRow("no sys.ini")          << ""                                       << QByteArray();
        QTest::newRow("no key")              << "[Install]\nUsePrgFolder=1\n"            << QByteArray();
        QTest::newRow("own key")             << "[Install]\nPasswordKey=qwertzuio\n"     << QByteArray("qwertzuio");
        QTest::newRow("key name case")       << "[install]\npasswordkey=qwertzuio\n"     << QByteArray("qwertzuio");
        QTest::newRow("blanks trimmed")      << "[Install]\nPasswordKey= qwertzuio \n"   << QByteArray("qwertzuio");
        QTest::newRow("upper case invalid")  << "[Install]\nPasswordKey=QWERTZUIO\n"     << QByteArray();
        QTest::newRow("too short")           << "[Install]\nPasswordKey=qwertzui\n"      << QByteArray();
        QTest::newRow("too long")            << "[Install]\nPasswordKey=qwertzuiop\n"    << QByteArray();
        QTest::newRow("digit")               << "[Install]\nPasswordKey=qwertzui0\n"     << QByteArray();
        QTest::newRow("umlaut")              << "[Install]\nPasswordKey=qwertzuiä\n"     << QByteArray();
        QTest::newRow("empty")               << "[Install]\nPasswordKey=\n"              << QByteArray();
        QTest::newRow("other section")       << "[Settings]\nPasswordKey=qwertzuio\n"    << QByteArray();
        // clang-format on
    }

    void passwordKey()
    {
        QFETCH(QString, sysIni);
        QFETCH(QByteArray, key);
        QTemporaryDir program;
        if (!sysIni.isEmpty()) {
            writeFile(program.filePath(QStringLiteral("sys.ini")), sysIni);
        }
        const TAppMod mod(program.path(), QString());
        // Whichever key is chosen must pass IsValidScrambleKey, so the built-in key obeys the same
        // rule as an own one.
        QCOMPARE(mod.PasswordKey(), key.isEmpty() ? DefaultScrambleKey() : key);
        QVERIFY(IsValidScrambleKey(mod.PasswordKey()));
    }

    void commonAppDataFolder()
    {
        // Both the value and whether the variable was set are kept, because an empty variable and
        // an unset one differ.
        const QByteArray saved = qgetenv("PORTELO_COMMON_DATA");
        const bool wasSet = qEnvironmentVariableIsSet("PORTELO_COMMON_DATA");

        qputenv("PORTELO_COMMON_DATA", "C:\\Daten\\Gemeinsam");
        // The environment variable overrides the system folder and comes back with forward
        // slashes.
        QCOMPARE(TAppMod::CommonAppDataFolder(), QStringLiteral("C:/Daten/Gemeinsam"));

        qunsetenv("PORTELO_COMMON_DATA");
        const QString system = TAppMod::CommonAppDataFolder();
#ifdef Q_OS_WIN
        QCOMPARE(system, QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData")));
#else
        QVERIFY(!system.isEmpty());
        // Off Windows, the shared folder is the last GenericDataLocation entry.
        QCOMPARE(system, QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).last());
        // The folder shared by all users, never the user's own one.
        QVERIFY2(system != QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), qPrintable(system));
#endif
        // The variable is restored only if it was set before; otherwise it stays unset, as the
        // test left it.
        if (wasSet) {
            qputenv("PORTELO_COMMON_DATA", saved);
        }
    }

    // ForRunningProgram uses the test binary's own folder. The settings file may sit in the
    // program folder or in the common folder depending on sys.ini, so only its name is checked.
    void forRunningProgram()
    {
        const TAppMod mod = TAppMod::ForRunningProgram();
        const QString prg = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QCOMPARE(mod.ProgramFolder(), prg);
        QVERIFY(mod.MessageFile().startsWith(prg));
        QVERIFY(mod.SettingsFile().endsWith(QLatin1String("/hvPTL.ini")));
    }
};

QTEST_GUILESS_MAIN(TestAppMod)
#include "tst_app_mod.moc"
