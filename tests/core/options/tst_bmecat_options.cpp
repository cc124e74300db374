/*
 * Checks how BMEcat export settings are loaded from and saved to a settings file in a temporary
 * data folder. The Setup helper builds that folder and a message file. It wraps LoadBmeCatOptions
 * and SaveBmeCatOptions so each test passes only a section name and a format number.
 * BmeCatFrameKindFor turns that number into the flags that decide which keys a format keeps or
 * clears. A save collects its writes in a TIniBatch that reaches the disk only on Commit, so every
 * read-back here follows a completed save.
 */
#include "app/ini_file.h"
#include "app/win1252.h"
#include "options/bmecat_options.h"
#include "options/format_registry.h"
#include "scripted_user_interaction.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The default XML declaration the tests expect; the first test also pins its length at 43
// characters, so a changed quote or space shows up there.
const QString kXml = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

// A data folder with a settings file and a message file of known texts.
struct Setup
{
    // Removed with its contents when the Setup goes out of scope, so each test starts from an
    // empty folder.
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir must stay above the paths built from
    // it; the trailing slash lets file names be appended directly, as settingsFile does.
    QString dataFolder = dir.filePath(QStringLiteral("Daten/"));
    QString settingsFile = dataFolder + QStringLiteral("hvPTL.ini");
    // The message file lies beside the data folder, not inside it, and is handed to every load
    // together with ui.
    QString messageFile = dir.filePath(QStringLiteral("hvPTLStr.ini"));
    // Records messages instead of showing them; tests check messages() and shown() to prove a load
    // or save stayed silent.
    ScriptedUserInteraction ui;

    Setup()
    {
        // Daten/ must exist before any test writes the settings file into it.
        QDir().mkpath(dataFolder);
        // The texts are stored as Windows-1252 with CR LF line ends under a [DE] section.
        writeFile(messageFile,
                  encodeWin1252(QStringLiteral("[DE]\r\nmsgFolderNotFound=Ordner %s fehlt.\r\n"
                                               "msgFolderToDefault=Es gilt der Standard.\r\n")));
    }

    QString defaultFolder(const QString& section) const
    {
        // For section Motoso this yields <temp>/Daten/Export/Motoso/, with the trailing slash the
        // folder comparisons expect.
        return dataFolder + QStringLiteral("Export/") + section + QLatin1Char('/');
    }

    BmeCatOptions load(const QString& section, int format)
    {
        // A fresh TIniFile on each call reads whatever the last committed save left on disk.
        return LoadBmeCatOptions(
            TIniFile(settingsFile), section, BmeCatFrameKindFor(format), dataFolder, ui, messageFile);
    }

    QString save(const QString& section, int format, const BmeCatOptions& o)
    {
        // Commit writes the batch before the folder is returned; the folder is the typed path, or
        // the default when the save fell back to it.
        TIniBatch batch(settingsFile);
        const QString folder = SaveBmeCatOptions(batch, section, BmeCatFrameKindFor(format), o, dataFolder);
        batch.Commit();
        return folder;
    }

    QString stored(const QString& section, const char* key) const
    {
        // "<fehlt>" marks a key that is absent, which is distinct from a key that is stored as
        // empty.
        return TIniFile(settingsFile).ReadString(section, QLatin1String(key), QStringLiteral("<fehlt>"));
    }
};

} // namespace

class TestBmeCatOptions : public QObject
{
    Q_OBJECT

private slots:
    void theDeclarationIsTheExact43Characters()
    {
        QCOMPARE(BmeCatKeys::XML.Default(), kXml);
        QCOMPARE(BmeCatKeys::XML.Default().size(), 43);
    }

    void frameKinds_data()
    {
        // registration decides whether SupplierId and SupplierName are saved and loaded, and
        // clearsKritList decides whether a save empties KritList; shipping and partProperties are
        // only checked here.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("registration");
        QTest::addColumn<bool>("shipping");
        QTest::addColumn<bool>("partProperties");
        QTest::addColumn<bool>("clearsKritList");

        // clang-format off
        QTest::newRow("AutoScout")      << int(FormatAutoScout)     << true  << false << false << true;
        QTest::newRow("Motoso")         << int(FormatMotoso)        << true  << true  << true  << false;
        QTest::newRow("Zedor")          << int(FormatZedor)         << false << true  << true  << false;
        QTest::newRow("Autoteile Plus") << int(FormatAutoteilePlus) << true  << true  << false << true;
        // clang-format on
    }

    void frameKinds()
    {
        QFETCH(int, format);
        const BmeCatFrameKind kind = BmeCatFrameKindFor(format);
        QTEST(kind.registration, "registration");
        QTEST(kind.shipping, "shipping");
        QTEST(kind.partProperties, "partProperties");
        QTEST(kind.clearsKritList, "clearsKritList");
    }

    // With nothing stored, the load yields the defaults without creating the default folder; the
    // first save creates it and writes all ten keys, with the boolean as 0.
    void emptySectionShowsTheDefaultsAndSavingWritesAllTenKeys()
    {
        Setup s;
        const QString motoso = s.defaultFolder(QStringLiteral("Motoso"));
        const BmeCatOptions o = s.load(QStringLiteral("Motoso"), FormatMotoso);
        QCOMPARE(o.supplierId, QString());
        QCOMPARE(o.supplierName, QString());
        QCOMPARE(o.xml, kXml);
        QCOMPARE(o.bmeCatVersion, QStringLiteral("1.2"));
        QCOMPARE(o.catalogId, QStringLiteral("1"));
        QCOMPARE(o.catalogVersion, QStringLiteral("1.0"));
        QCOMPARE(o.catalogName, QString());
        QCOMPARE(o.exportPath, motoso);
        QCOMPARE(o.webImages, false);
        QCOMPARE(o.imageUrl, QString());
        // Nothing stored: the default is shown without a message and not created.
        QVERIFY(s.ui.messages().isEmpty());
        QVERIFY(!QDir(motoso).exists());

        QCOMPARE(s.save(QStringLiteral("Motoso"), FormatMotoso, o), motoso);
        QVERIFY2(QDir(motoso).exists(), "saving creates the default folder");
        // ReadSection lists key names in file order, so this also fixes the order in which the
        // save writes them.
        QCOMPARE(TIniFile(s.settingsFile).ReadSection(QStringLiteral("Motoso")),
                 (QStringList{"SupplierId",
                              "SupplierName",
                              "XML",
                              "BmeCatVersion",
                              "CatalogId",
                              "CatalogVersion",
                              "CatalogName",
                              "ExportPath",
                              "WebImages",
                              "ImageUrl"}));
        QCOMPARE(s.stored(QStringLiteral("Motoso"), "XML"), kXml);
        QCOMPARE(s.stored(QStringLiteral("Motoso"), "WebImages"), QStringLiteral("0"));

        // Later openings are silent.
        s.ui.clear();
        // Now that the keys exist, a second load must equal what was saved and show nothing.
        QCOMPARE(s.load(QStringLiteral("Motoso"), FormatMotoso), o);
        QVERIFY(s.ui.shown().isEmpty());
    }

    void saveThenLoadRoundTrips_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("section");

        // clang-format off
        QTest::newRow("AutoScout")      << int(FormatAutoScout)     << QStringLiteral("AutoScout");
        QTest::newRow("Motoso")         << int(FormatMotoso)        << QStringLiteral("Motoso");
        QTest::newRow("Zedor")          << int(FormatZedor)         << QStringLiteral("Zedor");
        QTest::newRow("Autoteile Plus") << int(FormatAutoteilePlus) << QStringLiteral("ATP");
        // clang-format on
    }

    void saveThenLoadRoundTrips()
    {
        QFETCH(int, format);
        QFETCH(QString, section);
        Setup s;
        // The folder must exist, or the save would replace it with the default, as the last test
        // shows.
        const QString ownFolder = s.dir.filePath(QStringLiteral("Ausgabe"));
        QVERIFY(QDir().mkpath(ownFolder));
        // Stored beforehand: KritList shows whether the format clears it, and an old SupplierId
        // shows whether a format without registration leaves it untouched.
        TIniFile(s.settingsFile).WriteString(section, QStringLiteral("KritList"), QStringLiteral("4,7"));
        TIniFile(s.settingsFile).WriteString(section, QStringLiteral("SupplierId"), QStringLiteral("alt-id"));

        BmeCatOptions o;
        o.supplierId = QStringLiteral("H-4711");
        // Non-ASCII letters, an ampersand, an equals sign in catalogName and a URL check that the
        // text survives the settings file unchanged.
        o.supplierName = QStringLiteral("Müller & Söhne €");
        o.xml = QStringLiteral("<?xml version=\"1.0\"?>"); // stored as typed, not checked
        o.bmeCatVersion = QStringLiteral("2005");
        o.catalogId = QStringLiteral("K9");
        o.catalogVersion = QStringLiteral("3.1");
        o.catalogName = QStringLiteral("Lager = Teile");
        o.exportPath = ownFolder;
        o.webImages = true;
        o.imageUrl = QStringLiteral("https://bilder.example.org/teile");
        QCOMPARE(s.save(section, format, o), ownFolder);

        const BmeCatFrameKind kind = BmeCatFrameKindFor(format);
        BmeCatOptions expected = o;
        // Formats without registration neither store nor read the supplier fields, so the fields
        // come back empty even though o had them.
        if (!kind.registration) {
            expected.supplierId.clear();
            expected.supplierName.clear();
        }
        QCOMPARE(s.load(section, format), expected);
        QVERIFY(s.ui.shown().isEmpty());
        // Format 6 leaves keys of those names alone; the others store them.
        QCOMPARE(s.stored(section, "SupplierId"), kind.registration ? o.supplierId : QStringLiteral("alt-id"));
        QCOMPARE(s.stored(section, "SupplierName"), kind.registration ? o.supplierName : QStringLiteral("<fehlt>"));
        // AutoScout and Autoteile Plus export no criteria: their KritList is emptied.
        QCOMPARE(s.stored(section, "KritList"), kind.clearsKritList ? QString() : QStringLiteral("4,7"));
    }

    void missingOrEmptyFolderIsSavedAsTheCreatedDefault_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("gone") << QStringLiteral("/gibt/es/nicht/");
    }

    // Both an empty path and a path that does not exist end as the section's default folder, which
    // the save creates and also stores as ExportPath.
    void missingOrEmptyFolderIsSavedAsTheCreatedDefault()
    {
        QFETCH(QString, typed);
        Setup s;
        BmeCatOptions o;
        o.exportPath = typed;
        const QString folder = s.save(QStringLiteral("Zedor"), FormatZedor, o);
        QCOMPARE(folder, s.defaultFolder(QStringLiteral("Zedor")));
        QVERIFY(QDir(folder).exists());
        QCOMPARE(s.stored(QStringLiteral("Zedor"), "ExportPath"), folder);
    }
};

QTEST_GUILESS_MAIN(TestBmeCatOptions)
#include "tst_bmecat_options.moc"
