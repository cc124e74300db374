/*
 * Tests how shipping options are saved to and loaded from one ini section, and which page controls
 * they enable. Each test starts with no ini file in a temporary folder. save() writes through a
 * batch that is committed at once, and stored() reads a single key back, with "<fehlt>" meaning
 * the key is absent. The tests show that only the keys that matter for the chosen options are
 * written or read. With only parts with shipping costs, that key alone is written. Otherwise the
 * percentage for the chosen way of handling shipping costs is written.
 */
#include "app/ini_file.h"
#include "options/shipping_options.h"
#include "table/display_format.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSection = QStringLiteral("Zedor");

} // namespace

class TestShippingOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    QString stored(const char* key) const
    {
        // A fresh TIniFile on each call reads what is on disk now; the default text tells an
        // absent key apart from an empty one.
        return TIniFile(m_file).ReadString(kSection, QLatin1String(key), QStringLiteral("<fehlt>"));
    }

    void save(const ShippingOptions& o) const
    {
        TIniBatch batch(m_file);
        SaveShippingOptions(batch, kSection, o);
        // Nothing reaches the file before Commit, so stored() sees the batch's keys only after
        // this.
        batch.Commit();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("hvPTL.ini"));
        // The temporary folder lives for the whole test case, so the previous test's file is
        // removed here.
        QFile::remove(m_file);
    }

    void emptySectionGivesTheDefaults()
    {
        const ShippingOptions o = LoadShippingOptions(TIniFile(m_file), kSection);
        QCOMPARE(o, ShippingOptions());
        QVERIFY(o.onlyPartsWithShippingCosts);
        QVERIFY(o.noShippingCosts);
        QCOMPARE(o.priceUpdatePercent, 0.0);
        QCOMPARE(o.shippingCostsPercent, 0.0);
        const ShippingControlStates states = ShippingControlsFor(o);
        QVERIFY2(!states.noShippingGroup, "only parts with shipping costs: the group is disabled");
        QVERIFY(states.priceUpdatePercent);
        QVERIFY(!states.shippingCostsPercent);
    }

    void onlyPartsWithShippingCostsWritesThatKeyAlone()
    {
        // The file is filled with other values first, so the checks show which keys save leaves
        // untouched.
        QVERIFY(writeFile(m_file,
                          "[Zedor]\r\nOnlyPartsWithShippingCosts=0\r\nNoShippingCosts=0\r\n"
                          "PriceUpdatePercent=7\r\nShippingCostsPercent=12\r\n"));
        ShippingOptions o;
        o.onlyPartsWithShippingCosts = true;
        o.noShippingCosts = true;
        o.priceUpdatePercent = 99;
        save(o);
        QCOMPARE(stored("OnlyPartsWithShippingCosts"), QStringLiteral("1"));
        QCOMPARE(stored("NoShippingCosts"), QStringLiteral("0"));
        QCOMPARE(stored("PriceUpdatePercent"), QStringLiteral("7"));
        QCOMPARE(stored("ShippingCostsPercent"), QStringLiteral("12"));
        // Loading reads nothing but the first key then: the rest shows as the page starts.
        QCOMPARE(LoadShippingOptions(TIniFile(m_file), kSection), ShippingOptions());
    }

    void allPartsWriteThePercentageOfTheChoice_data()
    {
        QTest::addColumn<bool>("noShippingCosts");
        QTest::addColumn<QString>("priceUpdate");
        QTest::addColumn<QString>("shippingCosts");

        // clang-format off
        QTest::newRow("ship free, raise the price")   << true  << QStringLiteral("15") << QStringLiteral("3");
        // The file starts with 4 and 3, and the options carry 15 and 8. Without shipping costs
        // only the price update is written (15, while shipping costs stays 3). Otherwise only
        // shipping costs is written (8, while the price update stays 4).
        QTest::newRow("shipping costs from the price") << false << QStringLiteral("4")  << QStringLiteral("8");
        // clang-format on
    }

    void allPartsWriteThePercentageOfTheChoice()
    {
        QFETCH(bool, noShippingCosts);
        QFETCH(QString, priceUpdate);
        QFETCH(QString, shippingCosts);

        QVERIFY(writeFile(m_file, "[Zedor]\r\nPriceUpdatePercent=4\r\nShippingCostsPercent=3\r\n"));
        ShippingOptions o;
        o.onlyPartsWithShippingCosts = false;
        o.noShippingCosts = noShippingCosts;
        o.priceUpdatePercent = 15;
        o.shippingCostsPercent = 8;
        save(o);
        QCOMPARE(stored("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        QCOMPARE(stored("NoShippingCosts"), noShippingCosts ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(stored("PriceUpdatePercent"), priceUpdate);
        QCOMPARE(stored("ShippingCostsPercent"), shippingCosts);

        // Round trip: the percentage of the choice comes back, the other shows as the page starts.
        const ShippingOptions back = LoadShippingOptions(TIniFile(m_file), kSection);
        QCOMPARE(back.onlyPartsWithShippingCosts, false);
        QCOMPARE(back.noShippingCosts, noShippingCosts);
        // The percentage that was not chosen loads as 0 rather than its stored value.
        QCOMPARE(back.priceUpdatePercent, noShippingCosts ? 15.0 : 0.0);
        QCOMPARE(back.shippingCostsPercent, noShippingCosts ? 0.0 : 8.0);
        const ShippingControlStates states = ShippingControlsFor(back);
        // When all parts are included, the shipping group is enabled, and only the field for the
        // chosen percentage is enabled.
        QVERIFY(states.noShippingGroup);
        QCOMPARE(states.priceUpdatePercent, noShippingCosts);
        QCOMPARE(states.shippingCostsPercent, !noShippingCosts);
    }

    void decimalsInEitherNotation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("read");

        // clang-format off
        QTest::newRow("system notation")  << QStringLiteral("2") + SystemDecimalSeparator() + QStringLiteral("3") << 2.3;
        QTest::newRow("decimal point")    << QStringLiteral("2.5")     << 2.5;
        QTest::newRow("decimal comma")    << QStringLiteral("2,5")     << 2.5;
        QTest::newRow("negative")         << QStringLiteral("-3")      << -3.0;
        // A value holding both a grouping and a decimal separator is not taken as a number and
        // reads as 0.
        QTest::newRow("grouped")          << QStringLiteral("1.234,5") << 0.0;
        QTest::newRow("no number")        << QStringLiteral("viel")    << 0.0;
        // clang-format on
    }

    void decimalsInEitherNotation()
    {
        QFETCH(QString, stored);
        QFETCH(double, read);
        TIniFile ini(m_file);
        // These two keys select the branch that reads PriceUpdatePercent; without them the value
        // would not be loaded at all.
        ini.WriteString(kSection, QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        ini.WriteString(kSection, QStringLiteral("NoShippingCosts"), QStringLiteral("1"));
        ini.WriteString(kSection, QStringLiteral("PriceUpdatePercent"), stored);
        QCOMPARE(LoadShippingOptions(TIniFile(m_file), kSection).priceUpdatePercent, read);
    }

    void decimalsAreWrittenInTheSystemsNotation()
    {
        ShippingOptions o;
        o.onlyPartsWithShippingCosts = false;
        // noShippingCosts keeps its default of true, so the price update percentage is the one
        // that is written.
        o.priceUpdatePercent = 2.5;
        save(o);
        QCOMPARE(stored("PriceUpdatePercent"), QStringLiteral("2") + SystemDecimalSeparator() + QStringLiteral("5"));
    }
};

QTEST_GUILESS_MAIN(TestShippingOptions)
#include "tst_shipping_options.moc"
