/*
 * Checks loading and saving of the CSV export settings for the section Teilehaber. OptionInstall
 * supplies the settings file, the support folder holding titlefields.dat and the section's default
 * export folder. LoadCsvOptions fills a TTitleFieldList and returns the title fields reduced to
 * those the list knows. SaveCsvOptions adds its writes to a TIniBatch that the local save helper
 * commits. One test reads the saved section with TthCSV, proving the export and the options agree.
 * The operator== and QTest::toString below let QCOMPARE compare and print whole option sets.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "export/csv_writer.h"
#include "option_install.h"
#include "options/csv_options.h"
#include "options/title_fields.h"
#include "scripted_user_interaction.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString kSection = QStringLiteral("Teilehaber");

char* describe(const TCsvOptions& o)
{
    // Builds the text QCOMPARE prints on a mismatch; qstrdup returns a heap copy because QTest
    // frees the returned string with delete[].
    return qstrdup(qPrintable(QStringLiteral("{%1|%2|%3|%4|%5|%6|%7|%8}")
                                  .arg(o.exportPath, o.imageUrl, o.traderId)
                                  .arg(o.carReference)
                                  .arg(o.titleFields)
                                  .arg(o.freeShipping)
                                  .arg(o.addShippingCostToPrice)
                                  .arg(o.onlyPartsWithShippingCosts)));
}

void save(const OptionInstall& install, const TCsvOptions& options)
{
    // Commits at once, so the next load reads the saved values from disk.
    TIniBatch batch(install.settingsFile());
    SaveCsvOptions(batch, *install.app, kSection, options);
    batch.Commit();
}

} // namespace

// Found by argument lookup, so it stands beside TCsvOptions.
inline bool operator==(const TCsvOptions& a, const TCsvOptions& b)
{
    // Must name every field of TCsvOptions; a field left out here would let a round trip lose that
    // field unnoticed.
    return a.exportPath == b.exportPath && a.imageUrl == b.imageUrl && a.traderId == b.traderId
           && a.carReference == b.carReference && a.titleFields == b.titleFields && a.freeShipping == b.freeShipping
           && a.addShippingCostToPrice == b.addShippingCostToPrice
           && a.onlyPartsWithShippingCosts == b.onlyPartsWithShippingCosts;
}

namespace QTest {
template <> char* toString(const TCsvOptions& o)
{
    // QCOMPARE picks this specialisation to print both sides when two TCsvOptions differ.
    return describe(o);
}
} // namespace QTest

class TestCsvOptions : public QObject
{
    Q_OBJECT

private slots:
    void emptySectionGivesTheDefaults()
    {
        OptionInstall install({kSection});
        ScriptedUserInteraction ui;
        TTitleFieldList titles;
        // With nothing stored, the result is a default TCsvOptions except for the default export
        // folder and the three default title fields, which also fill titles.
        const TCsvOptions o = LoadCsvOptions(*install.app, kSection, titles, ui);

        TCsvOptions expected;
        expected.exportPath = install.defaultExportFolder(kSection);
        expected.titleFields = QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ");
        QCOMPARE(o, expected);
        QCOMPARE(titles.Items().size(), 3);
        // Nothing stored: the default is shown without a message and not created by loading.
        QVERIFY(ui.messages().isEmpty());
        QVERIFY(!QDir(install.defaultExportFolder(kSection)).exists());
    }

    void saveThenLoadGivesTheSameOptions_data()
    {
        QTest::addColumn<int>("freeShipping");
        QTest::addColumn<bool>("addToPrice");
        QTest::addColumn<bool>("onlyWithShipping");
        QTest::addColumn<bool>("carReference");
        // clang-format off
        QTest::newRow("with shipping costs")           << 0 << true  << true  << false;
        QTest::newRow("free, added to price")          << 1 << true  << false << true;
        // Read back even though the price is kept: a save must not turn it on again.
        QTest::newRow("free, price kept, all parts")   << 1 << false << false << false;
        QTest::newRow("free, price kept, only costed") << 1 << false << true  << true;
        // clang-format on
    }
    void saveThenLoadGivesTheSameOptions()
    {
        QFETCH(int, freeShipping);
        QFETCH(bool, addToPrice);
        QFETCH(bool, onlyWithShipping);
        QFETCH(bool, carReference);
        OptionInstall install({kSection});
        // An existing folder with a space in its name, so the save keeps it instead of falling
        // back to the default.
        const QString folder = install.dir.path() + QStringLiteral("/eigener Ordner");
        QVERIFY(QDir().mkpath(folder));

        TCsvOptions o;
        o.exportPath = folder;
        o.imageUrl = QStringLiteral("https://bilder.example.de/teile/");
        o.traderId = QStringLiteral("H-4711 Müller");
        o.carReference = carReference;
        o.titleFields = QStringLiteral("FABBEZ;ETEIL_BEZ;KBANR");
        o.freeShipping = freeShipping;
        o.addShippingCostToPrice = addToPrice;
        o.onlyPartsWithShippingCosts = onlyWithShipping;
        save(install, o);

        ScriptedUserInteraction ui;
        TTitleFieldList titles;
        QCOMPARE(LoadCsvOptions(*install.app, kSection, titles, ui), o);
        QVERIFY(ui.shown().isEmpty());

        // The export reads what the page stored.
        TthCSV writer(install.support(kSection) + QStringLiteral("fields.dat"));
        writer.ReadSettings(install.settingsFile(), kSection);
        QCOMPARE(writer.TraderId, o.traderId);
        QCOMPARE(writer.CarReference, carReference);
        QCOMPARE(writer.TitleFields, o.titleFields);
    }

    void storedValuesAsTheExportReadsThem()
    {
        OptionInstall install({kSection});
        // Values are written straight into the file, not by SaveCsvOptions, to check that the load
        // reads them the way the export does.
        install.setting(kSection, QStringLiteral("FreeShipping"), QStringLiteral("2"));
        install.setting(kSection, QStringLiteral("AddShippingCostToPrice"), QStringLiteral("0"));
        install.setting(kSection, QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        ScriptedUserInteraction ui;
        TTitleFieldList titles;
        const TCsvOptions o = LoadCsvOptions(*install.app, kSection, titles, ui);
        QCOMPARE(o.freeShipping, 1); // any number but 0 is free shipping for the export
        QVERIFY(!o.onlyPartsWithShippingCosts);
    }

    // On save, an empty title list and an empty export path both fall back: the list to the three
    // default fields, the path to the default folder, which the save creates.
    void emptyTitleListSavesTheDefault()
    {
        OptionInstall install({kSection});
        TCsvOptions o;
        o.titleFields.clear();
        save(install, o);
        QCOMPARE(install.stored(kSection, QStringLiteral("TitleFields")),
                 QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
        // The missing folder became the created default.
        QCOMPARE(install.stored(kSection, QStringLiteral("ExportPath")), install.defaultExportFolder(kSection));
        QVERIFY(QDir(install.defaultExportFolder(kSection)).exists());
    }

    void piecesNamingNoFieldAreGoneAfterTheNextSave()
    {
        OptionInstall install({kSection});
        // Pieces are matched without regard to case, so fabbez finds FABBEZ, and GIBTS_NICHT is
        // dropped on load, so the next save writes only FABBEZ.
        install.setting(kSection, QStringLiteral("TitleFields"), QStringLiteral("fabbez;GIBTS_NICHT"));
        ScriptedUserInteraction ui;
        TTitleFieldList titles;
        TCsvOptions o = LoadCsvOptions(*install.app, kSection, titles, ui);
        QCOMPARE(titles.Items().size(), 1);
        QCOMPARE(o.titleFields, QStringLiteral("FABBEZ"));
        save(install, o);
        QCOMPARE(install.stored(kSection, QStringLiteral("TitleFields")), QStringLiteral("FABBEZ"));
    }

    void missingTitleListFailsTheLoadNamingTheFile()
    {
        OptionInstall install({kSection});
        // With titlefields.dat removed, the load throws before anything is saved, so the stored
        // TitleFields stays as it was.
        QVERIFY(QFile::remove(install.support(kSection) + QStringLiteral("titlefields.dat")));
        install.setting(kSection, QStringLiteral("TitleFields"), QStringLiteral("FABBEZ"));
        ScriptedUserInteraction ui;
        TTitleFieldList titles;
        try {
            LoadCsvOptions(*install.app, kSection, titles, ui);
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("titlefields.dat")), qPrintable(e.message()));
        }
        QCOMPARE(install.stored(kSection, QStringLiteral("TitleFields")), QStringLiteral("FABBEZ"));
    }
};

QTEST_GUILESS_MAIN(TestCsvOptions)
#include "tst_csv_options.moc"
