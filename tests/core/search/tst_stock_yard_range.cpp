/*
 * Checks TStockYardRange and the FillStringList and FillLookupItems helpers against a fixture
 * database that has one extra storage place. initTestCase must run first: it builds the
 * installation once and creates its data module. Every later slot reads that shared database
 * through its own TStockYardRange, so no test sees another test's choices. A range is driven by
 * SetPlaceKind, which fills the location list, and then by SetStorageLocation or SetStockYardID,
 * which fill the places and the bounds that ClampPlaceNumber applies. The last three slots call
 * the helpers directly on the connection behind the data module.
 */
#include "test_installation.h"
#include "app/app_mod.h"
#include "db/combo_utils.h"
#include "db/data_mod.h"
#include "db/db_error.h"
#include "fixture_db.h"
#include "scripted_user_interaction.h"
#include "search/stock_yard_range.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The fixture's storage places plus one whose location name holds a quote.
struct Installation : TestInstallation
{
    // The doubled quote is the SQL escape for one quote, so the stored location reads "Schmidt's
    // Halle". With LP_KFZ 0 it is listed among the kind -1 locations, and its bounds 3 to 9
    // reappear in the "quote in name" row below.
    Installation()
        : TestInstallation({QStringLiteral("INSERT INTO LAGER_PLAETZE (LP_ID, LP_BEZ1, LP_BEZ2, LP_KFZ, LP_MIN, LP_MAX)"
                                           " VALUES (30, 'Schmidt''s Halle', 'Regal Z', 0, 3, 9)")})
    {
    }
};

// Keeps only the shown texts, in list order, so place lists can be compared without their keys.
QStringList texts(const QList<TzdLookUp>& items)
{
    QStringList out;
    for (const TzdLookUp& item : items) {
        out << item.text;
    }
    return out;
}

} // namespace

class TestStockYardRange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void placeKindChoosesTheLocations_data();
    void placeKindChoosesTheLocations();
    void labelsFollowTheKind();
    void choosingALocationChoosesItsFirstPlace_data();
    void choosingALocationChoosesItsFirstPlace();
    void locationWithoutPlacesKeepsTheEarlierPlace();
    void locationTextIsNeverSql();
    void clampPlaceNumber_data();
    void clampPlaceNumber();
    void nothingLimitedBeforeAPlaceIsChosen();
    void fillStringListAppendsOrClears();
    void fillLookupItemsKeyAndText();
    void failedQueryLeavesTheConnectionUsable();

private:
    // Built once in initTestCase and shared by all slots; the slots only read from its database.
    std::unique_ptr<Installation> m_inst;
};

void TestStockYardRange::initTestCase()
{
    // When the fixture cannot be generated, every slot is skipped before anything is created.
    SKIP_WITHOUT_FIXTURE_GENERATOR();
    m_inst = std::make_unique<Installation>();
    // Ranges query through this data module, so it must exist before any slot builds one.
    QVERIFY(m_inst->data->DataModuleCreate());
}

void TestStockYardRange::placeKindChoosesTheLocations_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("locations");
    // clang-format off
    QTest::newRow("-1: part places only")    << -1 << QStringList{"Außenlager", "Halle 1", "Halle 2", "Motorenlager", "Schmidt's Halle"};
    QTest::newRow("0: vehicle places only")  << 0  << QStringList{"Freigelände", "Hof Nord"};
    // clang-format on
}

void TestStockYardRange::placeKindChoosesTheLocations()
{
    QFETCH(int, kind);
    QFETCH(QStringList, locations);
    TStockYardRange range(*m_inst->data);
    range.SetPlaceKind(kind);
    QCOMPARE(range.PlaceKind(), kind);
    QCOMPARE(range.Locations(), locations);
    // Refilling replaces the list.
    range.SetPlaceKind(kind);
    QCOMPARE(range.Locations(), locations);
}

void TestStockYardRange::labelsFollowTheKind()
{
    // LabelsFor is called without a range, so the captions depend only on the kind passed in.
    const TStockYardLabels parts = TStockYardRange::LabelsFor(-1);
    QCOMPARE(QStringList({parts.place, parts.place2, parts.no, parts.to}),
             QStringList({"Lagerort", "Regal", "Platz von", "bis"}));
    const TStockYardLabels vehicles = TStockYardRange::LabelsFor(0);
    QCOMPARE(QStringList({vehicles.place, vehicles.place2, vehicles.no, vehicles.to}),
             QStringList({"Stellplatz", "Reihe", "Nummer", "bis"}));
}

void TestStockYardRange::choosingALocationChoosesItsFirstPlace_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    // clang-format off
    QTest::newRow("Halle 1")          << -1 << "Halle 1"         << QStringList{"Regal A", "Regal B", "Regal C"}     << 1  << 1   << 40;
    QTest::newRow("umlaut bound")     << -1 << "Außenlager"      << QStringList{"Container 1", "Container 2"}        << 6  << 1   << 12;
    QTest::newRow("range 100-199")    << -1 << "Motorenlager"    << QStringList{"Palettenregal"}                     << 8  << 100 << 199;
    QTest::newRow("quote in name")    << -1 << "Schmidt's Halle" << QStringList{"Regal Z"}                           << 30 << 3   << 9;
    QTest::newRow("vehicle places")   << 0  << "Hof Nord"        << QStringList{"Stellplatz A", "Stellplatz B"}      << 23 << 1   << 20;
    // clang-format on
}

void TestStockYardRange::choosingALocationChoosesItsFirstPlace()
{
    QFETCH(int, kind);
    QFETCH(QString, location);
    QFETCH(QStringList, places);
    QFETCH(int, id);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    TStockYardRange range(*m_inst->data);
    range.SetPlaceKind(kind);
    QVERIFY(range.SetStorageLocation(location));
    QCOMPARE(range.StorageLocation(), location);
    QCOMPARE(texts(range.Places()), places);
    QCOMPARE(range.StockYardID(), id);
    // The chosen ID equals the key of the first entry, so choosing a location selects the first
    // place in list order.
    QCOMPARE(range.Places().constFirst().value.toInt(), id);
    QCOMPARE(range.Lowest(), lowest);
    QCOMPARE(range.Highest(), highest);
}

void TestStockYardRange::locationWithoutPlacesKeepsTheEarlierPlace()
{
    TStockYardRange range(*m_inst->data);
    range.SetPlaceKind(-1);
    QVERIFY(range.SetStorageLocation(QStringLiteral("Halle 2")));
    QCOMPARE(range.StockYardID(), 5); // "Großteile" before "Regal A"
    // The vehicle places of "Freigelände" are not offered with kind -1.
    QVERIFY(!range.SetStorageLocation(QStringLiteral("Freigelände")));
    // A refused location empties the place list but leaves the earlier place selected, still 5
    // with highest 20.
    QVERIFY(range.Places().isEmpty());
    QCOMPARE(range.StockYardID(), 5);
    QCOMPARE(range.Highest(), 20);
}

void TestStockYardRange::locationTextIsNeverSql()
{
    TStockYardRange range(*m_inst->data);
    range.SetPlaceKind(-1);
    QVERIFY(range.SetStorageLocation(QStringLiteral("Halle 1")));
    // Pasted into the statement this would list every place; bound, it names no location.
    QVERIFY(!range.SetStorageLocation(QStringLiteral("x') OR ('1' = '1")));
    QVERIFY(range.Places().isEmpty());
    // The failed call keeps place 1 from "Halle 1", which shows the text matched no location
    // instead of matching every place.
    QCOMPARE(range.StockYardID(), 1);
}

void TestStockYardRange::clampPlaceNumber_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("valid");
    // clang-format off
    QTest::newRow("0 below 5")      << 0     << 5  << false;
    QTest::newRow("4 below 5")      << 4     << 5  << false;
    QTest::newRow("lowest")         << 5     << 5  << true;
    QTest::newRow("inside")         << 20    << 20 << true;
    QTest::newRow("highest")        << 40    << 40 << true;
    QTest::newRow("50 above 40")    << 50    << 40 << false;
    QTest::newRow("32000")          << 32000 << 40 << false;
    // clang-format on
}

void TestStockYardRange::clampPlaceNumber()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QFETCH(bool, valid);
    TStockYardRange range(*m_inst->data);
    range.SetPlaceKind(-1);
    // SetStockYardID reads the place's bounds directly, without choosing a location first.
    range.SetStockYardID(7); // "Außenlager" / "Container 2": 5 to 40
    QCOMPARE(range.Lowest(), 5);
    QCOMPARE(range.Highest(), 40);
    // Starting ok at the opposite of the expected result proves that ClampPlaceNumber writes it in
    // both directions.
    bool ok = !valid;
    QCOMPARE(range.ClampPlaceNumber(value, ok), expected);
    QCOMPARE(ok, valid);
}

void TestStockYardRange::nothingLimitedBeforeAPlaceIsChosen()
{
    TStockYardRange range(*m_inst->data); // nothing read yet
    // A new range holds ID 0, and its bounds let 17 through unchanged and valid.
    QCOMPARE(range.StockYardID(), 0);
    bool ok = false;
    QCOMPARE(range.ClampPlaceNumber(17, ok), 17);
    QVERIFY(ok);
    // A place that does not exist has no range and limits nothing either.
    range.SetStockYardID(999);
    QCOMPARE(range.StockYardID(), 999);
    QCOMPARE(range.Lowest(), 0);
    QCOMPARE(range.Highest(), 0);
    QCOMPARE(range.ClampPlaceNumber(17, ok), 17);
    QVERIFY(ok);
}

// The fifth flag puts an empty entry first and the sixth clears the list beforehand. With false,
// false the rows are appended after "vorher"; with true, true the list becomes "", "Großteile",
// "Regal A".
void TestStockYardRange::fillStringListAppendsOrClears()
{
    TFbDatabase& db = m_inst->data->IbDb();
    const QString sql = QStringLiteral("SELECT LP_BEZ2 FROM LAGER_PLAETZE WHERE LP_BEZ1 = :bez1 ORDER BY LP_BEZ2");
    QStringList list{QStringLiteral("vorher")};
    FillStringList(list, db, sql, {{QStringLiteral("bez1"), QStringLiteral("Hof Nord")}}, false, false);
    QCOMPARE(list, QStringList({"vorher", "Stellplatz A", "Stellplatz B"}));
    FillStringList(list, db, sql, {{QStringLiteral("bez1"), QStringLiteral("Halle 2")}}, true, true);
    QCOMPARE(list, QStringList({"", "Großteile", "Regal A"}));
}

// With two columns, the first gives each item's key and the second its text; the true flag clears
// the list first.
void TestStockYardRange::fillLookupItemsKeyAndText()
{
    TFbDatabase& db = m_inst->data->IbDb();
    QList<TzdLookUp> items;
    FillLookupItems(items,
                    db,
                    QStringLiteral("SELECT LP_ID, LP_BEZ2 FROM LAGER_PLAETZE WHERE LP_ID IN (20, 21) ORDER BY LP_ID"),
                    {},
                    true);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).value.toInt(), 20);
    QCOMPARE(items.at(0).text, QStringLiteral("Reihe 1"));
    // One column: it gives key and text; without the clear flag the entries are added.
    FillLookupItems(items, db, QStringLiteral("SELECT LP_BEZ1 FROM LAGER_PLAETZE WHERE LP_ID = :id"), {{"id", 8}}, false);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(2).value.toString(), QStringLiteral("Motorenlager"));
    QCOMPARE(items.at(2).text, QStringLiteral("Motorenlager"));
}

// Both helpers clear their list before running, so a statement that throws DbError still leaves
// the list empty. Afterwards the same connection must still answer a further query.
void TestStockYardRange::failedQueryLeavesTheConnectionUsable()
{
    TFbDatabase& db = m_inst->data->IbDb();
    QStringList list{QStringLiteral("vorher")};
    QVERIFY_THROWS_EXCEPTION(DbError, FillStringList(list, db, QStringLiteral("SELECT NIX FROM KEINE_TABELLE"), {}, false, true));
    QVERIFY(list.isEmpty()); // cleared before the query ran
    QList<TzdLookUp> items{{1, QStringLiteral("vorher")}};
    QVERIFY_THROWS_EXCEPTION(DbError, FillLookupItems(items, db, QStringLiteral("SELECT FROM"), {}, true));
    QVERIFY(items.isEmpty());
    FillStringList(list, db, QStringLiteral("SELECT COUNT(*) FROM LAGER_PLAETZE"), {}, false, true);
    // The count arrives as a single text entry, and it includes the place added by Installation.
    QCOMPARE(list, QStringList{QStringLiteral("14")});
}

QTEST_GUILESS_MAIN(TestStockYardRange)
#include "tst_stock_yard_range.moc"
