/*
 * Checks loading and saving of the eBay export settings for the section EBay. These include the
 * choice lists read from the support folder and two free texts kept in files in install.prog.
 * LoadEbayOptions fills a TEbayLists from list files such as site.dat and titlefields.dat, and
 * fails with an AppError naming any file that is missing or damaged. SaveEbayOptions only adds to
 * a TIniBatch. The settings and both texts are written together on Commit, and a failure of any
 * part leaves the others as they were. CheckDuration is tested on its own: it decides which
 * listing duration stays chosen among those a format offers.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "option_install.h"
#include "options/ebay_options.h"
#include "scripted_user_interaction.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString kSection = QStringLiteral("EBay");

QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    // Raw bytes let tests check the encoding and the line ends; "<fehlt>" stands for a file that
    // cannot be opened, which is distinct from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

void writeBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // QVERIFY and QCOMPARE return only from this helper, so a failed write is recorded but the
    // calling test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

TEbayOptions load(const OptionInstall& install, TEbayLists& lists, ScriptedUserInteraction& ui)
{
    return LoadEbayOptions(*install.app, kSection, lists, ui);
}

/** Everything apart from the defaults, with umlauts and line breaks where text goes. */
TEbayOptions changedOptions(const QString& folder)
{
    // Every value differs from the defaults checked in emptySectionGivesTheDefaults, so a field
    // that the save or the load skips shows up in the round trip.
    TEbayOptions o;
    o.exportPath = folder;
    o.fieldDelimiter = QStringLiteral("|");
    o.site = 16;
    o.currency = 13;
    o.format = 7;
    o.duration = QStringLiteral("GTC");
    o.counter = 3;
    o.maxImageCount = 4;
    o.handleUPCLength = 0;
    o.allowEmptyCategory = true;
    o.webImages = true;
    o.imageUrl = QStringLiteral("https://bilder.example.de/teile/");
    o.locationCountry = QStringLiteral("AT");
    o.locationRegion = 100016;
    o.locationCity = QStringLiteral("Gößnitz");
    o.locationZip = QStringLiteral("04639");
    o.locationReference = 1;
    o.acceptPersonalCheck = true;
    o.acceptMoneyXfer = false;
    o.acceptCOD = false;
    o.ccAccepted = true;
    o.moneyXferAcceptedinCheckout = true;
    o.acceptPayPal = true;
    o.cashOnPickUpAccepted = false;
    o.bestOfferEnabled = true;
    o.autoAccept = true;
    o.autoDecline = true;
    o.addShippingCostToPrice = false;
    o.onlyWithShippingCost = false;
    o.shippingCostPaidBy = 4;
    o.returnsWithin = QStringLiteral("Days_60");
    o.compatibility = true;
    o.titleFields = QStringLiteral("FABBEZ;ETEIL_BEZ;KBANR");
    o.countOeNoInTitle = 0;
    o.useHTMLFormat = true;
    o.htmlTable = QStringLiteral("<table class=\"teil\">");
    o.htmlTableRow = QStringLiteral("<tr><td>%s</td></tr>");
    o.htmlFirstImgRow = QStringLiteral("<img src=\"%s\" width=\"400\">");
    o.htmlOtherImgRow = QStringLiteral("<img src=\"%s\" width=\"200\">");
    // The \n breaks, the blank line in returnText and the euro sign are checked byte for byte in
    // the text files in saveThenLoadGivesTheSameOptions.
    o.paymentText = QStringLiteral("Zahlung per Überweisung.\nBarzahlung bei Abholung möglich (5 €).");
    o.returnText = QStringLiteral("Rückgabe innerhalb von 14 Tagen.\n\nNur in Originalverpackung.");
    return o;
}

void save(const OptionInstall& install, const TEbayOptions& options)
{
    // Commits at once; tests that need an uncommitted or failing batch build their own.
    TIniBatch batch(install.settingsFile());
    SaveEbayOptions(batch, *install.app, kSection, options);
    batch.Commit();
}

QString paymentFile(const OptionInstall& install)
{
    // For section EBay this is install.prog followed by EBaypayment.txt.
    return install.prog + kSection + QStringLiteral("payment.txt");
}

QString returnFile(const OptionInstall& install)
{
    return install.prog + kSection + QStringLiteral("return.txt");
}

} // namespace

namespace QTest {
template <> char* toString(const TChoiceItem& item)
{
    // Lets QCOMPARE print a TChoiceItem as key=text, as needed when shop.first() differs.
    return qstrdup(qPrintable(item.key + QLatin1Char('=') + item.text));
}
} // namespace QTest

class TestEbayOptions : public QObject
{
    Q_OBJECT

private slots:
    void emptySectionGivesTheDefaults()
    {
        OptionInstall install({kSection});
        ScriptedUserInteraction ui;
        TEbayLists lists;
        const TEbayOptions o = load(install, lists, ui);

        TEbayOptions expected;
        expected.exportPath = install.defaultExportFolder(kSection);
        expected.titleFields = QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ");
        // Each default is first checked on its own so a failure names the field; the whole set is
        // then compared with a default TEbayOptions that has only the folder and the titles set.
        QCOMPARE(o.site, 77);
        QCOMPARE(o.format, 9);
        QCOMPARE(o.currency, 7);
        QCOMPARE(o.counter, 0);
        QCOMPARE(o.duration, QStringLiteral("7"));
        QCOMPARE(o.locationRegion, 100001);
        QCOMPARE(o.locationCountry, QStringLiteral("DE"));
        QCOMPARE(o.returnsWithin, QStringLiteral("Days_14"));
        QCOMPARE(o.countOeNoInTitle, 1);
        QCOMPARE(o.fieldDelimiter, QStringLiteral(";"));
        QCOMPARE(o.handleUPCLength, 1);
        QVERIFY(o.acceptMoneyXfer && o.acceptCOD && o.cashOnPickUpAccepted);
        QVERIFY(o.addShippingCostToPrice && o.onlyWithShippingCost);
        QVERIFY(o.paymentText.isEmpty() && o.returnText.isEmpty());
        // QVERIFY rather than QCOMPARE, since no toString is given for TEbayOptions.
        QVERIFY(o == expected);
        QCOMPARE(lists.Titles().Items().size(), 3);
        QVERIFY(ui.shown().isEmpty());
    }

    void installedListsHoldTheDefaults_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("key");
        // clang-format off
        QTest::newRow("site 77")         << int(EbayList::Site)          << QStringLiteral("77");
        QTest::newRow("format 9")        << int(EbayList::Format)        << QStringLiteral("9");
        QTest::newRow("currency 7")      << int(EbayList::Currency)      << QStringLiteral("7");
        QTest::newRow("counter 0")       << int(EbayList::Counter)       << QStringLiteral("0");
        QTest::newRow("region 100001")   << int(EbayList::Region)        << QStringLiteral("100001");
        QTest::newRow("returns Days_14") << int(EbayList::ReturnsWithin) << QStringLiteral("Days_14");
        // clang-format on
    }
    void installedListsHoldTheDefaults()
    {
        QFETCH(int, list);
        QFETCH(QString, key);
        OptionInstall install({kSection});
        TEbayLists lists;
        lists.Load(install.support(kSection));
        bool found = false;
        for (const TChoiceItem& item : lists.Items(static_cast<EbayList>(list))) {
            // Once set, found stays true; an item that has the key but an empty text does not
            // count.
            found = found || (item.key == key && !item.text.isEmpty());
        }
        QVERIFY2(found, qPrintable(key));
        // The binary copy stands beside the text file.
        QVERIFY(QFile::exists(install.support(kSection)
                              + QFileInfo(TEbayLists::FileName(static_cast<EbayList>(list))).completeBaseName()
                              + QStringLiteral(".HV")));
    }

    void durationsFollowTheListingFormat()
    {
        OptionInstall install({kSection});
        TEbayLists lists;
        lists.Load(install.support(kSection));
        // The installed lists: fixed price offers 7 days, the shop does not.
        bool sevenForFixedPrice = false;
        // Durations depend on the listing format number: format 9 must offer key 7, format 7
        // offers exactly two with 30 first, and the unknown format 42 offers none.
        for (const TChoiceItem& item : lists.Durations(9)) {
            sevenForFixedPrice = sevenForFixedPrice || item.key == QStringLiteral("7");
        }
        QVERIFY(sevenForFixedPrice);
        const QList<TChoiceItem> shop = lists.Durations(7);
        QCOMPARE(shop.size(), 2);
        QCOMPARE(shop.first(), (TChoiceItem{QStringLiteral("30"), QStringLiteral("30 Tage")}));
        QVERIFY(lists.Durations(42).isEmpty());
    }

    void checkDuration_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("message");
        const QStringList shop{QStringLiteral("30"), QStringLiteral("GTC")};
        // clang-format off
        QTest::newRow("offered: kept")                 << shop << "GTC" << false << "GTC" << false;
        QTest::newRow("not offered: first, message")   << shop << "7"   << false << "30"  << true;
        QTest::newRow("loading: stored kept, silent")  << shop << "7"   << true  << "7"   << false;
        QTest::newRow("none offered: empty, message")  << QStringList() << "7" << false << "" << true;
        QTest::newRow("keys compared exactly")         << shop << "gtc" << false << "30"  << true;
        // clang-format on
    }
    void checkDuration()
    {
        QFETCH(QStringList, offered);
        QFETCH(QString, chosen);
        QFETCH(bool, loading);
        QFETCH(QString, expected);
        QFETCH(bool, message);
        QList<TChoiceItem> items;
        for (const QString& key : offered) {
            // Builds items from the keys alone; each text is the key followed by " Tage".
            items.append({key, key + QStringLiteral(" Tage")});
        }
        const TDurationCheck check = CheckDuration(items, chosen, loading);
        QCOMPARE(check.duration, expected);
        QCOMPARE(check.showMessage, message);
    }

    void saveThenLoadGivesTheSameOptions()
    {
        OptionInstall install({kSection});
        const QString folder = install.dir.path() + QStringLiteral("/eigener Ordner");
        QVERIFY(QDir().mkpath(folder));
        const TEbayOptions o = changedOptions(folder);
        save(install, o);

        ScriptedUserInteraction ui;
        TEbayLists lists;
        const TEbayOptions back = load(install, lists, ui);
        // Every changed field must come back; the checks that follow show the save writes EbayTrue
        // as 1, EbayFalse as 0 and booleans such as AllowEmptyCategory as 1.
        QVERIFY(back == o);
        QVERIFY(ui.shown().isEmpty());
        QCOMPARE(install.stored(kSection, QStringLiteral("EbayTrue")), QStringLiteral("1"));
        QCOMPARE(install.stored(kSection, QStringLiteral("EbayFalse")), QStringLiteral("0"));
        QCOMPARE(install.stored(kSection, QStringLiteral("Duration")), QStringLiteral("GTC"));
        QCOMPARE(install.stored(kSection, QStringLiteral("AllowEmptyCategory")), QStringLiteral("1"));

        // The texts lie in the data folder, named section + suffix, as Windows-1252 with CR LF.
        QCOMPARE(fileBytes(paymentFile(install)),
                 QByteArray("Zahlung per \xDC"
                            "berweisung.\r\nBarzahlung bei Abholung m\xF6"
                            "glich (5 \x80)."));
        QCOMPARE(fileBytes(returnFile(install)),
                 QByteArray("R\xFC"
                            "ckgabe innerhalb von 14 Tagen.\r\n\r\nNur in Originalverpackung."));
    }

    void emptyTitleListSavesTheDefault()
    {
        OptionInstall install({kSection});
        TEbayOptions o;
        // A default-constructed TEbayOptions is saved with the three default title fields and the
        // created default folder in place of its own values.
        save(install, o);
        QCOMPARE(install.stored(kSection, QStringLiteral("TitleFields")),
                 QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
        QCOMPARE(install.stored(kSection, QStringLiteral("ExportPath")), install.defaultExportFolder(kSection));
        QVERIFY(QDir(install.defaultExportFolder(kSection)).exists());
    }

    void switchedOffChoicesKeepTheirStoredValues_data()
    {
        QTest::addColumn<QString>("switchKey");
        QTest::addColumn<QString>("key");
        // clang-format off
        QTest::newRow("shipping costs not added") << "AddShippingCostToPrice" << "OnlyWithShippingCost";
        QTest::newRow("no best offers: accept")   << "BestOfferEnabled"       << "AutoAccept";
        QTest::newRow("no best offers: decline")  << "BestOfferEnabled"       << "AutoDecline";
        // clang-format on
    }
    void switchedOffChoicesKeepTheirStoredValues()
    {
        QFETCH(QString, switchKey);
        QFETCH(QString, key);
        OptionInstall install({kSection});
        install.setting(kSection, QStringLiteral("AddShippingCostToPrice"), QStringLiteral("0"));
        install.setting(kSection, QStringLiteral("BestOfferEnabled"), QStringLiteral("0"));
        const QString stored =
            key == QStringLiteral("OnlyWithShippingCost") ? QStringLiteral("0") : QStringLiteral("1");
        install.setting(kSection, key, stored);

        ScriptedUserInteraction ui;
        TEbayLists lists;
        save(install, load(install, lists, ui));
        QCOMPARE(install.stored(kSection, switchKey), QStringLiteral("0"));
        QCOMPARE(install.stored(kSection, key), stored);
    }

    void missingListFailsTheLoadNamingTheFile_data()
    {
        QTest::addColumn<QString>("file");
        // One row for each list file the load needs; each run removes just that file.
        for (const char* name : {"site.dat",
                                 "format.dat",
                                 "currency.dat",
                                 "counter.dat",
                                 "region.dat",
                                 "duration.dat",
                                 "returnswithin.dat",
                                 "titlefields.dat"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void missingListFailsTheLoadNamingTheFile()
    {
        QFETCH(QString, file);
        OptionInstall install({kSection});
        QVERIFY(QFile::remove(install.support(kSection) + file));
        ScriptedUserInteraction ui;
        TEbayLists lists;
        try {
            load(install, lists, ui);
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }
    }

    void damagedListFailsTheLoadNamingTheFile()
    {
        OptionInstall install({kSection});
        // The replacement currency.dat keeps a header, but its data row makes Load on its own
        // throw an AppError that names the file.
        writeBytes(install.support(kSection) + QStringLiteral("currency.dat"), "Id\tWert\r\nsieben\tEUR\r\n");
        TEbayLists lists;
        try {
            lists.Load(install.support(kSection));
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("currency.dat")), qPrintable(e.message()));
        }
    }

    void listFileNamesIgnoreCase()
    {
        OptionInstall install({kSection});
        const QString dir = install.support(kSection);
        // Renaming to upper case checks that Load finds the list even when the name's case
        // differs, as it can on file systems that tell case apart.
        QVERIFY(QFile::rename(dir + QStringLiteral("site.dat"), dir + QStringLiteral("SITE.DAT")));
        TEbayLists lists;
        lists.Load(dir);
        QVERIFY(!lists.Items(EbayList::Site).isEmpty());
    }

    void freeTextsLoadFromTheirFiles()
    {
        OptionInstall install({kSection});
        // The file mixes CR LF with a lone CR; both become \n on load, and the non-ASCII byte is
        // read as Windows-1252.
        writeBytes(paymentFile(install), "Vorkasse\r\nPayPal m\xF6glich\rBar");
        ScriptedUserInteraction ui;
        TEbayLists lists;
        const TEbayOptions o = load(install, lists, ui);
        QCOMPARE(o.paymentText, QStringLiteral("Vorkasse\nPayPal möglich\nBar"));
        QVERIFY(o.returnText.isEmpty()); // no file: empty
    }

    // A text file changes only when its batch commits, and only if the settings file can be
    // written as well.
    void freeTextsAreWrittenOnlyWithTheSettings()
    {
        OptionInstall install({kSection});
        writeBytes(paymentFile(install), "alt");
        TEbayOptions o;
        o.paymentText = QStringLiteral("neu");

        // A batch that is never committed changes no file.
        {
            TIniBatch batch(install.settingsFile());
            SaveEbayOptions(batch, *install.app, kSection, o);
        }
        QCOMPARE(fileBytes(paymentFile(install)), QByteArray("alt"));

        // Settings that cannot be written leave the text as it was, with no temporary left behind.
        const QString blocked = install.dir.path() + QStringLiteral("/blocked.ini");
        // A folder named blocked.ini cannot be written as a file, so Commit throws.
        QVERIFY(QDir().mkpath(blocked));
        TIniBatch failing(blocked);
        SaveEbayOptions(failing, *install.app, kSection, o);
        QVERIFY_THROWS_EXCEPTION(AppError, failing.Commit());
        QCOMPARE(fileBytes(paymentFile(install)), QByteArray("alt"));
        // Only the payment file written above carries the section name in install.prog, so one
        // match means no temporary copy was left.
        const QStringList left = QDir(install.prog).entryList(QDir::Files);
        QVERIFY2(left.filter(kSection).size() == 1, qPrintable(left.join(QLatin1Char(' '))));
    }

    void unwritableTextKeepsTheSettingsAsTheyWere()
    {
        OptionInstall install({kSection});
        install.setting(kSection, QStringLiteral("Site"), QStringLiteral("16"));
        // A folder in the return text's place makes that part of Commit fail.
        QVERIFY(QDir().mkpath(returnFile(install))); // a folder where the file should go
        TEbayOptions o;
        o.site = 77;
        TIniBatch batch(install.settingsFile());
        SaveEbayOptions(batch, *install.app, kSection, o);
        try {
            batch.Commit();
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("return.txt")), qPrintable(e.message()));
        }
        // The failed text write leaves the settings too: Site keeps 16, and no payment file is
        // written.
        QCOMPARE(install.stored(kSection, QStringLiteral("Site")), QStringLiteral("16"));
        QVERIFY(!QFile::exists(paymentFile(install)));

        // Once the way is clear, the same batch is written as a whole.
        QVERIFY(QDir(returnFile(install)).removeRecursively());
        batch.Commit();
        QCOMPARE(install.stored(kSection, QStringLiteral("Site")), QStringLiteral("77"));
        QCOMPARE(fileBytes(returnFile(install)), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestEbayOptions)
#include "tst_ebay_options.moc"
