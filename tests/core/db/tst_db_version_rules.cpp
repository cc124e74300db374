/*
 * Checks DbFeatures, built from a database version and a variant number (appId), against a table
 * of expected feature flags and a model-name width. Each row sits on one side of a version
 * threshold, so a threshold that moves shows up in the row beside it. A second case checks that a
 * value built with no arguments reports NewestKnownVersion and has the checked features switched
 * on, apart from the EC stock procedure.
 */
#include "db/db_version_rules.h"

#include <QTest>

// What a parts database offers, version by version: every boundary on both sides.
class TestDbVersionRules : public QObject
{
    Q_OBJECT

private slots:
    void featuresFollowVersionAndVariant_data()
    {
        // The names of the columns after appId are read back as strings by QTEST in
        // featuresFollowVersionAndVariant, so they must match the names used there.
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("appId");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("filterParam");
        QTest::addColumn<bool>("ecProcedure");
        QTest::addColumn<bool>("ebay");
        QTest::addColumn<bool>("stockYards");
        QTest::addColumn<int>("modelNameWidth");
        QTest::addColumn<bool>("specialShipping");
        QTest::addColumn<bool>("vehicleList");
        QTest::addColumn<bool>("changeDates");

        // clang-format off
        //                                            version appId usable param  ec     ebay   yards  width shipping vehicles dates
        QTest::newRow("negative: refused")         << -1  << 0 << false << false << false << false << false << 15 << false << false << false;
        // Version 0 is still usable; only a negative version is refused, so zero is the lowest
        // accepted value.
        QTest::newRow("0: no configuration entry") << 0   << 0 << true  << false << false << false << false << 15 << false << false << false;
        QTest::newRow("190: no filter parameter")  << 190 << 0 << true  << false << false << false << false << 15 << false << false << false;
        // Each feature switches on at one version and stays on in every later row: 191 filter
        // parameter, 213 eBay, 214 stock yards, 215 width 30, 225 special shipping, 227 vehicle
        // list and 284 change dates.
        QTest::newRow("191: filter parameter")     << 191 << 0 << true  << true  << false << false << false << 15 << false << false << false;
        QTest::newRow("212: no eBay numbers")      << 212 << 0 << true  << true  << false << false << false << 15 << false << false << false;
        QTest::newRow("213: eBay numbers")         << 213 << 0 << true  << true  << false << true  << false << 15 << false << false << false;
        QTest::newRow("214: stock yards")          << 214 << 0 << true  << true  << false << true  << true  << 15 << false << false << false;
        // The width jumps from 15 to 30 at 215, with no value in between, which is why
        // LongModelName can be checked as width == 30.
        QTest::newRow("215: long engine name")     << 215 << 0 << true  << true  << false << true  << true  << 30 << false << false << false;
        QTest::newRow("224: no special shipping")  << 224 << 0 << true  << true  << false << true  << true  << 30 << false << false << false;
        QTest::newRow("225: special shipping")     << 225 << 0 << true  << true  << false << true  << true  << 30 << true  << false << false;
        QTest::newRow("226: no vehicle list")      << 226 << 0 << true  << true  << false << true  << true  << 30 << true  << false << false;
        QTest::newRow("227: vehicle list")         << 227 << 0 << true  << true  << false << true  << true  << 30 << true  << true  << false;
        QTest::newRow("283: dates not yet")        << 283 << 0 << true  << true  << false << true  << true  << 30 << true  << true  << false;
        QTest::newRow("284: change dates")         << 284 << 0 << true  << true  << false << true  << true  << 30 << true  << true  << true;
        // With appId 3, change dates and the EC stock procedure both arrive at 283, one version
        // before the 284 of the other variants; at 282 neither is there.
        QTest::newRow("variant 3, 282")            << 282 << 3 << true  << true  << false << true  << true  << 30 << true  << true  << false;
        QTest::newRow("variant 3, 283: own proc")  << 283 << 3 << true  << true  << true  << true  << true  << 30 << true  << true  << true;
        // Below variant 3's own threshold the flags match variant 0: here, at 190, there is still
        // no filter parameter.
        QTest::newRow("variant 3, 190")            << 190 << 3 << true  << false << false << false << false << 15 << false << false << false;
        // Variant 2 gets nothing early: at 283 it matches variant 0.
        QTest::newRow("variant 2, 283")            << 283 << 2 << true  << true  << false << true  << true  << 30 << true  << true  << false;
        // clang-format on
    }

    void featuresFollowVersionAndVariant()
    {
        QFETCH(int, version);
        QFETCH(int, appId);
        // One value is built per row, and every getter is read from that same value.
        const DbFeatures f(version, appId);
        QTEST(f.Usable(), "usable");
        QTEST(f.StockProcedureTakesFilter(), "filterParam");
        QTEST(f.UsesEcStockProcedure(), "ecProcedure");
        QTEST(f.HasEBay(), "ebay");
        QTEST(f.HasStockYards(), "stockYards");
        QTEST(f.ModelNameWidth(), "modelNameWidth");
        // LongModelName has no column of its own, so it must agree with the width read on the line
        // above.
        QCOMPARE(f.LongModelName(), f.ModelNameWidth() == 30);
        QTEST(f.HasSpecialShipping(), "specialShipping");
        QTEST(f.HasVehicleList(), "vehicleList");
        QTEST(f.HasChangeDates(), "changeDates");
    }

    // A value made without a version stands for a current database: the grid starts with it.
    void defaultIsTheNewestKnownDatabase()
    {
        // With no arguments the value takes NewestKnownVersion, so these checks follow that
        // constant wherever it moves.
        const DbFeatures current;
        QCOMPARE(current.Version(), DbFeatures::NewestKnownVersion);
        QVERIFY(current.HasEBay() && current.HasStockYards() && current.HasSpecialShipping() && current.HasVehicleList()
                && current.HasChangeDates() && current.LongModelName());
        // The EC stock procedure stays off even at the newest version, so the version alone does
        // not switch it on.
        QVERIFY(!current.UsesEcStockProcedure());
    }
};

QTEST_GUILESS_MAIN(TestDbVersionRules)
#include "tst_db_version_rules.moc"
