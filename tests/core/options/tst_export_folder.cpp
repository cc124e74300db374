/*
 * Tests the export folder rules against a fresh temporary tree per test. LoadExportFolder picks
 * the folder to show and reports a stored folder that is gone through a scripted user interaction.
 * SaveExportFolder and SecureExportFolder keep an existing folder, or create and store the
 * per-format default. UsableExportFolder applies the dialogs' rule. Each Setup holds a settings
 * file and a message file of known texts, so results can be compared to literal strings. The tests
 * also check that loading never writes and that saving stores the secured value even when creating
 * the default fails, which is reported through the error string.
 */
#include "app/app_error.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/win1252.h"
#include "options/export_folder.h"
#include "scripted_user_interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Encodes as Windows-1252 before writing so the text matches what the ini and message readers
// read. A failed check returns only from this helper; the calling test runs on but is already
// marked failed.
void writeFile(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    const QByteArray bytes = encodeWin1252(text);
    QCOMPARE(file.write(bytes), bytes.size());
}

// The "<fehlt>" fallback lets a test tell an absent ExportPath key from one stored empty.
QString storedExportPath(const QString& settingsFile, const QString& section)
{
    return TIniFile(settingsFile).ReadString(section, QStringLiteral("ExportPath"), QStringLiteral("<fehlt>"));
}

// One data folder with a settings file and a message file of known texts.
struct Setup
{
    // Removed with everything in it when Setup is destroyed, so no test sees another's files.
    QTemporaryDir dir;
    QString dataFolder;
    QString settingsFile;
    QString messageFile;

    Setup()
    {
        // Ends in the separator; defaultFolder and the settings file path are built by plain
        // concatenation and rely on it.
        dataFolder = dir.path() + QStringLiteral("/Daten/");
        QDir().mkpath(dataFolder);
        settingsFile = dataFolder + QStringLiteral("hvPTL.ini");
        // The message file lies in the temporary root, outside the data folder.
        messageFile = dir.path() + QStringLiteral("/hvPTLStr.ini");
        // The [ExportFormat] lines give saving other keys to keep; a test reads Zedor=6 back after
        // a save.
        writeFile(settingsFile, QStringLiteral("[ExportFormat]\r\nMotoso=2\r\nZedor=6\r\n"));
        // Two texts: the first has a %s for the folder, and notFoundText joins both with a blank.
        writeFile(messageFile,
                  QStringLiteral("[DE]\r\nmsgFolderNotFound=Ordner %s fehlt.\r\n"
                                 "msgFolderToDefault=Es gilt der Standard.\r\n"));
    }

    QString defaultFolder(const QString& section) const
    {
        // For example, dataFolder "/tmp/x/Daten/" and "Motoso" give "/tmp/x/Daten/Export/Motoso/".
        return dataFolder + QStringLiteral("Export/") + section + QLatin1Char('/');
    }

    /** Stores a folder that does not exist as the section's ExportPath and returns it. */
    QString storeGoneFolder(const QString& section) const
    {
        // "Entfernt" is never created, so any load sees this stored folder as gone.
        const QString gone = dir.path() + QStringLiteral("/Entfernt/");
        TIniFile(settingsFile).WriteString(section, QStringLiteral("ExportPath"), gone);
        return gone;
    }

    QString notFoundText(const QString& folder) const
    {
        // Mirrors how the report is built: the first text with the folder in place of %s, a blank,
        // then the second text.
        return QStringLiteral("Ordner %1 fehlt. Es gilt der Standard.").arg(folder);
    }
};

} // namespace

class TestExportFolder : public QObject
{
    Q_OBJECT

private slots:
    void freshSettingsShowTheDefaultSilentlyAndSaveCreatesIt()
    {
        Setup s;
        QVERIFY(s.dir.isValid());
        const QString motoso = s.defaultFolder(QStringLiteral("Motoso"));
        ScriptedUserInteraction ui;

        // Nothing stored and the default not made yet: shown without a message, not created.
        QCOMPARE(LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Motoso"), ui, s.messageFile), motoso);
        QVERIFY(ui.shown().isEmpty());
        // Not even the parent Export folder is made by loading.
        QVERIFY(!QFileInfo::exists(s.dataFolder + QStringLiteral("Export")));

        // Ok: the shown value is secured, which creates Export/ and Export/Motoso/.
        QString error = QStringLiteral("alt");
        QCOMPARE(SaveExportFolder(s.settingsFile, QStringLiteral("Motoso"), motoso, s.dataFolder, &error), motoso);
        QCOMPARE(error, QString());
        QVERIFY(QFileInfo(motoso).isDir());
        QCOMPARE(storedExportPath(s.settingsFile, QStringLiteral("Motoso")), motoso);
        // The registry and every other line stay.
        QCOMPARE(TIniFile(s.settingsFile).ReadInteger(QStringLiteral("ExportFormat"), QStringLiteral("Zedor"), 0), 6);

        // The stored default, once removed, is reported like any stored folder.
        QVERIFY(QDir(motoso).removeRecursively());
        // Stored and default are now the same path, yet its absence is still reported because a
        // key is stored.
        QCOMPARE(LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Motoso"), ui, s.messageFile), motoso);
        QCOMPARE(ui.messages(), QStringList{s.notFoundText(motoso)});
    }

    void storedFolderThatExistsIsShownAsStored()
    {
        Setup s;
        const QString own = s.dir.path() + QStringLiteral("/Ausgabe");
        QVERIFY(QDir().mkpath(own));
        // Stored without a trailing separator; loading returns it unchanged, with nothing added.
        TIniFile(s.settingsFile).WriteString(QStringLiteral("Zedor"), QStringLiteral("ExportPath"), own);
        ScriptedUserInteraction ui;
        QCOMPARE(LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Zedor"), ui, s.messageFile), own);
        QVERIFY(ui.shown().isEmpty());
    }

    void storedFolderThatIsGoneIsReportedAndReplaced()
    {
        Setup s;
        const QString gone = s.storeGoneFolder(QStringLiteral("Zedor"));
        ScriptedUserInteraction ui;
        QCOMPARE(LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Zedor"), ui, s.messageFile),
                 s.defaultFolder(QStringLiteral("Zedor")));
        QCOMPARE(ui.messages(), QStringList{s.notFoundText(gone)});
        // Loading never writes.
        QCOMPARE(storedExportPath(s.settingsFile, QStringLiteral("Zedor")), gone);
    }

    void emptyStoredFolderShowsTheDefaultSilently()
    {
        Setup s;
        // An empty stored value counts like no key: the default is shown and no message appears.
        TIniFile(s.settingsFile).WriteString(QStringLiteral("Zedor"), QStringLiteral("ExportPath"), QString());
        ScriptedUserInteraction ui;
        QCOMPARE(LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Zedor"), ui, s.messageFile),
                 s.defaultFolder(QStringLiteral("Zedor")));
        QVERIFY(ui.shown().isEmpty());
    }

    void installedMessageTextsAreUsed()
    {
        Setup s;
        // Relies on the message file being deployed next to the test executable.
        const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini");
        QVERIFY(QFile::exists(installed));
        ScriptedUserInteraction ui;
        const QString gone = s.storeGoneFolder(QStringLiteral("Motoso"));
        LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Motoso"), ui, installed);
        // The expected text is built with the same FormatText and GetMessageText calls, so the
        // test checks only how the message is composed, not the installed wording.
        const QString expected = FormatText(GetMessageText(installed, QStringLiteral("msgFolderNotFound")), gone)
                                 + QLatin1Char(' ') + GetMessageText(installed, QStringLiteral("msgFolderToDefault"));
        QCOMPARE(ui.messages(), QStringList{expected});
        QVERIFY(expected.contains(gone));
        // Fails if the installed file lacks either key and the fallback text slipped in.
        QVERIFY(!expected.contains(QString::fromUtf16(kNoMessageText)));
    }

    void missingMessageFileStillReportsWithTheDefaultText()
    {
        Setup s;
        s.storeGoneFolder(QStringLiteral("Motoso"));
        ScriptedUserInteraction ui;
        LoadExportFolder(
            s.settingsFile, s.dataFolder, QStringLiteral("Motoso"), ui, s.dir.path() + QStringLiteral("/fehlt.ini"));
        // Without a message file, each of the two texts falls back to the same "no message" text,
        // still joined by a blank, and the report is still shown.
        QCOMPARE(ui.messages(), QStringList{QStringLiteral("Keine Meldung vorhanden !!! Keine Meldung vorhanden !!!")});
    }

    void brokenMessageTextThrows()
    {
        Setup s;
        // A %d placeholder given a folder string makes formatting throw AppError before anything
        // reaches the user.
        writeFile(s.messageFile, QStringLiteral("[DE]\r\nmsgFolderNotFound=Ordner %d fehlt.\r\n"));
        s.storeGoneFolder(QStringLiteral("Motoso"));
        ScriptedUserInteraction ui;
        QVERIFY_THROWS_EXCEPTION(
            AppError, LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Motoso"), ui, s.messageFile));
        QVERIFY(ui.shown().isEmpty());
    }

    void securingKeepsExistingFoldersAndReplacesTheRest_data()
    {
        // Each "@" is replaced with the real path before the values are used.
        QTest::addColumn<QString>("value"); // "@" stands for the temporary folder
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("existing, no separator")   << "@/Eigen"        << "@/Eigen";
        QTest::newRow("existing, with separator") << "@/Eigen/"       << "@/Eigen/";
        // Blanks around are trimmed; an existing folder is kept as typed, with no separator added.
        QTest::newRow("existing, blanks around")  << "  @/Eigen  "    << "@/Eigen";
        QTest::newRow("empty")                    << ""               << "@/Daten/Export/ATM/";
        QTest::newRow("only blanks")              << "   "            << "@/Daten/Export/ATM/";
        QTest::newRow("missing folder")           << "@/Fehlt/Tief/"  << "@/Daten/Export/ATM/";
        // A path naming a file, not a folder, falls back to the default.
        QTest::newRow("a file, no folder")        << "@/datei.txt"    << "@/Daten/Export/ATM/";
        // Only "Eigen" exists, so on a case-sensitive file system "EIGEN" names nothing and is
        // replaced.
        QTest::newRow("other spelling")           << "@/EIGEN"        << "@/Daten/Export/ATM/";
        // clang-format on
    }

    void securingKeepsExistingFoldersAndReplacesTheRest()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Setup s;
        QVERIFY(QDir().mkpath(s.dir.path() + QStringLiteral("/Eigen")));
        writeFile(s.dir.path() + QStringLiteral("/datei.txt"), QStringLiteral("x"));
        value.replace(QLatin1Char('@'), s.dir.path());
        expected.replace(QLatin1Char('@'), s.dir.path());
        // On a case-insensitive file system "EIGEN" exists, so the other-spelling row cannot hold;
        // the check runs for every row, so every row is skipped there.
        if (QFileInfo(s.dir.path() + QStringLiteral("/EIGEN")).isDir()) {
            QSKIP("case-insensitive file system");
        }

        QString error;
        QCOMPARE(SaveExportFolder(s.settingsFile, QStringLiteral("ATM"), value, s.dataFolder, &error), expected);
        QCOMPARE(error, QString());
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(storedExportPath(s.settingsFile, QStringLiteral("ATM")), expected);
        // A missing folder the user named is not created: only the default is.
        QVERIFY(!QFileInfo::exists(s.dir.path() + QStringLiteral("/Fehlt")));
        // What was saved loads silently.
        ScriptedUserInteraction ui;
        // A saved value loads back unchanged and without a message.
        QCOMPARE(LoadExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("ATM"), ui, s.messageFile), expected);
        QVERIFY(ui.shown().isEmpty());
    }

    // The dialogs' rule: an existing stored folder is used as it is (with a
    // separator added), anything else silently becomes the created default,
    // written back; a stored folder that exists is not rewritten.
    void dialogsUseTheStoredFolderOrCreateAndStoreTheDefault_data()
    {
        // For "-" the test writes no ExportPath key at all.
        QTest::addColumn<QString>("stored"); // "@" stands for the temporary folder, "-" for no key
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("storedAfter");
        // clang-format off
        QTest::newRow("no key")            << "-"         << "@/Daten/Export/Zedor/" << "@/Daten/Export/Zedor/";
        QTest::newRow("empty")             << ""          << "@/Daten/Export/Zedor/" << "@/Daten/Export/Zedor/";
        QTest::newRow("removed folder")    << "@/Weg/"    << "@/Daten/Export/Zedor/" << "@/Daten/Export/Zedor/";
        // A bare existing folder is returned with a separator but left bare in the settings file,
        // since an existing stored folder is not rewritten.
        QTest::newRow("existing, bare")    << "@/Eigen"   << "@/Eigen/"              << "@/Eigen";
        QTest::newRow("existing, with /")  << "@/Eigen/"  << "@/Eigen/"              << "@/Eigen/";
        // clang-format on
    }

    void dialogsUseTheStoredFolderOrCreateAndStoreTheDefault()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, storedAfter);
        Setup s;
        QVERIFY(QDir().mkpath(s.dir.path() + QStringLiteral("/Eigen")));
        // Pointers let all three fetched values be replaced in place.
        for (QString* text : {&stored, &expected, &storedAfter}) {
            text->replace(QLatin1Char('@'), s.dir.path());
        }
        if (stored != QLatin1String("-")) {
            TIniFile(s.settingsFile).WriteString(QStringLiteral("Zedor"), QStringLiteral("ExportPath"), stored);
        }

        QString error = QStringLiteral("alt");
        QCOMPARE(UsableExportFolder(s.settingsFile, s.dataFolder, QStringLiteral("Zedor"), &error), expected);
        QCOMPARE(error, QString());
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(storedExportPath(s.settingsFile, QStringLiteral("Zedor")), storedAfter);
    }

    void uncreatableDefaultIsWrittenAndReported()
    {
        Setup s;
        // A file named Export stands where the default folder's parent must go.
        writeFile(s.dataFolder + QStringLiteral("Export"), QStringLiteral("im Weg"));
        const QString teilehaber = s.defaultFolder(QStringLiteral("Teilehaber"));

        QCOMPARE(SecureExportFolder(QString(), s.dataFolder, QStringLiteral("Teilehaber")), teilehaber); // ignored

        QString error;
        QCOMPARE(SaveExportFolder(s.settingsFile, QStringLiteral("Teilehaber"), QString(), s.dataFolder, &error),
                 teilehaber);
        // The error names the default folder in native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(teilehaber)), qPrintable(error));
        QVERIFY(!QFileInfo(teilehaber).isDir());
        // The default is stored even though it could not be created.
        QCOMPARE(storedExportPath(s.settingsFile, QStringLiteral("Teilehaber")), teilehaber);

        // The next save that succeeds clears the error.
        QVERIFY(QFile::remove(s.dataFolder + QStringLiteral("Export")));
        // The error still holds the last failure; this successful call must clear it.
        SecureExportFolder(QString(), s.dataFolder, QStringLiteral("Teilehaber"), &error);
        QCOMPARE(error, QString());
        QVERIFY(QFileInfo(teilehaber).isDir());
    }

    void defaultUnderReadOnlyFolderIsWrittenAndReported()
    {
        Setup s;
        const QString locked = s.dir.path() + QStringLiteral("/Gesperrt/");
        QVERIFY(QDir().mkpath(locked));
        // Owner may read and enter but not create entries.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // A probe folder shows whether the permission is enforced; for root it is not, so write
        // access is restored before skipping so the temporary folder can be removed.
        const bool writable = QDir(locked).mkdir(QStringLiteral("probe"));
        if (writable) {
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("permissions are not enforced for this user (root)");
        }
        QString error;
        // The locked folder is passed as the data folder, so the default lies below it.
        const QString value = SaveExportFolder(s.settingsFile, QStringLiteral("ATM"), QString(), locked, &error);
        // Write access is restored before any check, since a failed QCOMPARE returns and would
        // leave the folder locked.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(value, locked + QStringLiteral("Export/ATM/"));
        QVERIFY(!error.isEmpty());
        QCOMPARE(storedExportPath(s.settingsFile, QStringLiteral("ATM")), value);
    }

    void unwritableSettingsFileThrows()
    {
        Setup s;
        // The folder "fehlt" does not exist, so the settings file cannot be written.
        const QString settings = s.dir.path() + QStringLiteral("/fehlt/hvPTL.ini");
        // Called without an error pointer; the write failure throws AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, SaveExportFolder(settings, QStringLiteral("ATM"), QString(), s.dataFolder));
        // Securing happened before the write failed.
        QVERIFY(QFileInfo(s.defaultFolder(QStringLiteral("ATM"))).isDir());
    }
};

// Needs only a QCoreApplication, which applicationDirPath depends on.
QTEST_GUILESS_MAIN(TestExportFolder)
#include "tst_export_folder.moc"
