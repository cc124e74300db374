/*
 * Checks the SQL condition texts built from the search criteria, comparing them character for
 * character, blanks included. BuildFilter joins a vehicle condition (maker or model, vehicle
 * number, or stock-yard range) with one part condition chosen by the part page. It then appends
 * the price and stock conditions, writing each join as "  and  ", and reports when the
 * vehicle-number page has no number. WholeStockFilter and CarNumbersSql build price and stock
 * conditions for other queries. SqlQuoted quotes a single value the way the built conditions show
 * quoted values.
 */
#include "search/search_filter.h"

#include <QTest>

#include <functional>

// Registers SearchCriteria with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(SearchCriteria)

namespace {

// Criteria built from the defaults with a few changes, so each row of a table
// names only what it sets.
SearchCriteria criteria(const std::function<void(SearchCriteria&)>& change)
{
    // Starts from a default-constructed value, which the rows show to mean the maker and model
    // vehicle page, part page 0, no price limit and no stock restriction.
    SearchCriteria c;
    change(c);
    return c;
}

// The main-group condition for group 3 and the stock-yard range for yard 5, numbers 10 to 20, are
// shared by several rows. The yard condition starts with one blank, as the vehicle-number
// condition does.
const QString kMainGroup3 = QStringLiteral("(part_code in (select part_code from part_kat where (hptgrpnr = 3)))");
const QString kYard = QStringLiteral(" (LP_Id = 5) and (lp_nr >= 10) and (lp_nr <= 20)");

} // namespace

class TestSearchFilter : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin down these rules: a model replaces its maker, a sub group replaces the main
    // group, and a part replaces the sub group. Part conditions open with two blanks. Price and
    // stock are only appended after some vehicle or part condition, so on their own they give an
    // empty filter.
    void buildFilter_data()
    {
        using C = SearchCriteria;
        using V = VehiclePage;
        using P = PartPage;
        QTest::addColumn<SearchCriteria>("criteria");
        QTest::addColumn<QString>("expected");
        // clang-format off
        // Vehicle side alone.
        QTest::newRow("nothing chosen")                << criteria([](C&) {}) << "";
        QTest::newRow("settings alone search nothing") << criteria([](C& c) { c.minPrice = 50; c.bruttoPrice = true; c.inStockOnly = true; })
                                                       << "";
        QTest::newRow("maker only")                    << criteria([](C& c) { c.carMaker = "VW"; }) << "(Fabcode = 'VW')";
        QTest::newRow("model replaces maker")          << criteria([](C& c) { c.carMaker = "VW"; c.carModel = "VW01"; })
                                                       << "(Modellgrpcode = 'VW01')";
        QTest::newRow("car number")                    << criteria([](C& c) { c.vehiclePage = V::Car; c.carNo = "4711"; })
                                                       << " (Fahrzeug_Nr = '4711')";
        // On the vehicle-number page the maker is dropped even though it is set.
        QTest::newRow("car page ignores the maker")    << criteria([](C& c) { c.vehiclePage = V::Car; c.carNo = "4711"; c.carMaker = "VW"; })
                                                       << " (Fahrzeug_Nr = '4711')";
        QTest::newRow("stock yard")                    << criteria([](C& c) { c.vehiclePage = V::StockYard; c.stockYardId = 5; c.noFrom = 10; c.noTo = 20; })
                                                       << kYard;
        // On the default vehicle page the vehicle number and the stock yard are not read.
        QTest::newRow("series page ignores car number") << criteria([](C& c) { c.carNo = "4711"; c.stockYardId = 5; }) << "";

        // Part page 0: main group, sub group, part.
        QTest::newRow("main group only")               << criteria([](C& c) { c.mainGroup = "3"; }) << "  " + kMainGroup3;
        QTest::newRow("main and sub group")            << criteria([](C& c) { c.mainGroup = "3"; c.subGroup = "A01"; })
                                                       << "  (part_code in (select part_code from part_kat where (UGrpCode = 'A01')))";
        QTest::newRow("main, sub group and part")      << criteria([](C& c) { c.mainGroup = "3"; c.subGroup = "A01"; c.partCode = "P0001"; })
                                                       << "  (part_code = 'P0001')";
        QTest::newRow("maker VW and main group 3")     << criteria([](C& c) { c.carMaker = "VW"; c.mainGroup = "3"; })
                                                       << "(Fabcode = 'VW')  and  " + kMainGroup3;
        QTest::newRow("model and part")                << criteria([](C& c) { c.carMaker = "VW"; c.carModel = "VW02"; c.mainGroup = "3"; c.subGroup = "A01"; c.partCode = "P7"; })
                                                       << "(Modellgrpcode = 'VW02')  and  (part_code = 'P7')";
        QTest::newRow("car number and main group")     << criteria([](C& c) { c.vehiclePage = V::Car; c.carNo = "4711"; c.mainGroup = "3"; })
                                                       << " (Fahrzeug_Nr = '4711')  and  " + kMainGroup3;
        // A main group that is no number is dropped, so text meant to widen the condition never
        // reaches the SQL; here nothing remains and the filter is empty.
        QTest::newRow("main group not a number")       << criteria([](C& c) { c.mainGroup = "3) or (1=1"; }) << "";
        QTest::newRow("maker, main group not a number") << criteria([](C& c) { c.carMaker = "VW"; c.mainGroup = "x"; })
                                                       << "(Fabcode = 'VW')";
        // Page 0 reads only the group and part choices, not the search code or the construction
        // group.
        QTest::newRow("page 0 ignores the other pages") << criteria([](C& c) { c.carMaker = "VW"; c.searchPartCode = "P1"; c.partGroupId = 7; })
                                                       << "(Fabcode = 'VW')";

        // Part page 1: the focused row of the free-text search.
        QTest::newRow("search part")                   << criteria([](C& c) { c.partPage = P::Parts; c.searchPartCode = "P0001"; c.mainGroup = "3"; })
                                                       << "  (part_code = 'P0001')";
        // With the Parts page and no search code, the condition is kept as an equality with the
        // empty text instead of being dropped.
        QTest::newRow("search table empty")            << criteria([](C& c) { c.partPage = P::Parts; }) << "  (part_code = '')";
        QTest::newRow("maker and search part")         << criteria([](C& c) { c.carMaker = "VW"; c.partPage = P::Parts; c.searchPartCode = "P0001"; })
                                                       << "(Fabcode = 'VW')  and  (part_code = 'P0001')";

        // Part page 2: the focused construction group (two blanks after "from").
        QTest::newRow("construction group")            << criteria([](C& c) { c.partPage = P::WrGrp; c.partGroupId = 7; })
                                                       << "  (part_code in (select part_code from  part_kat where (BAUGRP = 7)))";
        // Without a focused construction group the condition uses group id 0 rather than
        // disappearing.
        QTest::newRow("construction groups empty")     << criteria([](C& c) { c.partPage = P::WrGrp; })
                                                       << "  (part_code in (select part_code from  part_kat where (BAUGRP = 0)))";
        QTest::newRow("car number and group")          << criteria([](C& c) { c.vehiclePage = V::Car; c.carNo = "12"; c.partPage = P::WrGrp; c.partGroupId = 3; })
                                                       << " (Fahrzeug_Nr = '12')  and  (part_code in (select part_code from  part_kat where (BAUGRP = 3)))";

        // The stock yard page ignores the part side, but not price and stock.
        for (const P page : {P::Select, P::Parts, P::WrGrp}) {
            // There is one row per part page, named by the page number through addRow's
            // printf-style format. Each row sets every part field, and each must still give the
            // bare yard condition.
            QTest::addRow("stock yard ignores part page %d", static_cast<int>(page))
                << criteria([page](C& c) { c.vehiclePage = V::StockYard; c.stockYardId = 5; c.noFrom = 10; c.noTo = 20;
                                           c.partPage = page; c.mainGroup = "3"; c.subGroup = "A01"; c.partCode = "P1";
                                           c.searchPartCode = "P2"; c.partGroupId = 4; })
                << kYard;
        }
        // Here price and stock are still appended after the yard condition while the main group is
        // ignored; the gross price is written as vkpreis * ((100 + ust_satz) / 100).
        QTest::newRow("stock yard, price and stock")   << criteria([](C& c) { c.vehiclePage = V::StockYard; c.stockYardId = 5; c.noFrom = 10; c.noTo = 20;
                                                                           c.mainGroup = "3"; c.minPrice = 50; c.bruttoPrice = true; c.inStockOnly = true; })
                                                       << kYard + "  and  (vkpreis * ((100 + ust_satz) / 100) > 50)  and  (lp_kfz = 0)";

        // Price and stock conditions.
        QTest::newRow("price 0")                       << criteria([](C& c) { c.carMaker = "VW"; c.minPrice = 0; c.bruttoPrice = true; })
                                                       << "(Fabcode = 'VW')";
        // A minimum price of 0 or below adds no price condition, whether gross or net.
        QTest::newRow("price negative")                << criteria([](C& c) { c.carMaker = "VW"; c.minPrice = -5; }) << "(Fabcode = 'VW')";
        QTest::newRow("net price")                     << criteria([](C& c) { c.carMaker = "VW"; c.minPrice = 50; })
                                                       << "(Fabcode = 'VW')  and  (vkpreis > 50)";
        QTest::newRow("gross price")                   << criteria([](C& c) { c.carMaker = "VW"; c.minPrice = 50; c.bruttoPrice = true; })
                                                       << "(Fabcode = 'VW')  and  (vkpreis * ((100 + ust_satz) / 100) > 50)";
        QTest::newRow("in stock only")                 << criteria([](C& c) { c.carMaker = "VW"; c.inStockOnly = true; })
                                                       << "(Fabcode = 'VW')  and  (lp_kfz = 0)";
        // With a part condition and no vehicle condition the text keeps the part condition's two
        // leading blanks, and the price and stock parts follow in that order.
        QTest::newRow("part, price and stock")         << criteria([](C& c) { c.mainGroup = "3"; c.minPrice = 7; c.inStockOnly = true; })
                                                       << "  " + kMainGroup3 + "  and  (vkpreis > 7)  and  (lp_kfz = 0)";

        // Typed and chosen values stay values.
        QTest::newRow("quote in car number")           << criteria([](C& c) { c.vehiclePage = V::Car; c.carNo = "O'1"; })
                                                       << " (Fahrzeug_Nr = 'O''1')";
        // Each single quote in the value is doubled, so the whole input stays inside one string
        // literal: 1') or ('1'='1 becomes '1'') or (''1''=''1'.
        QTest::newRow("injection in car number")       << criteria([](C& c) { c.vehiclePage = V::Car; c.carNo = "1') or ('1'='1"; })
                                                       << " (Fahrzeug_Nr = '1'') or (''1''=''1')";
        // The %1 and %2 come out unchanged next to a price condition, so the values are not run
        // through placeholder substitution.
        QTest::newRow("placeholder in car number")     << criteria([](C& c) { c.vehiclePage = V::Car; c.carNo = "%1 %2"; c.minPrice = 3; })
                                                       << " (Fahrzeug_Nr = '%1 %2')  and  (vkpreis > 3)";
        QTest::newRow("quote in search part")          << criteria([](C& c) { c.partPage = P::Parts; c.searchPartCode = "A'B"; })
                                                       << "  (part_code = 'A''B')";
        // Chosen codes are quoted like typed ones: a sub group made of a single quote becomes
        // ''''.
        QTest::newRow("quotes in chosen codes")        << criteria([](C& c) { c.carMaker = "V'W"; c.mainGroup = "3"; c.subGroup = "'"; })
                                                       << "(Fabcode = 'V''W')  and  (part_code in (select part_code from part_kat where (UGrpCode = '''')))";
        QTest::newRow("quote in model and part")       << criteria([](C& c) { c.carMaker = "VW"; c.carModel = "A'"; c.mainGroup = "1"; c.subGroup = "B"; c.partCode = "C'"; })
                                                       << "(Modellgrpcode = 'A''')  and  (part_code = 'C''')";
        // clang-format on
    }

    void buildFilter()
    {
        QFETCH(SearchCriteria, criteria);
        QFETCH(QString, expected);
        const BuiltFilter built = BuildFilter(criteria);
        // No row of this table uses the vehicle-number page without a number, so the flag must
        // stay off.
        QCOMPARE(built.filter, expected);
        QVERIFY(!built.carNoMissing);
    }

    // The vehicle-number page without a number: nothing else is looked at.
    void carNoMissing_data()
    {
        QTest::addColumn<SearchCriteria>("criteria");
        // clang-format off
        QTest::newRow("alone")              << criteria([](SearchCriteria& c) { c.vehiclePage = VehiclePage::Car; });
        QTest::newRow("with part and price") << criteria([](SearchCriteria& c) { c.vehiclePage = VehiclePage::Car; c.carMaker = "VW";
                                                                                c.mainGroup = "3"; c.minPrice = 9; c.inStockOnly = true; });
        QTest::newRow("with search part")    << criteria([](SearchCriteria& c) { c.vehiclePage = VehiclePage::Car;
                                                                                c.partPage = PartPage::Parts; c.searchPartCode = "P1"; });
        // clang-format on
    }

    void carNoMissing()
    {
        QFETCH(SearchCriteria, criteria);
        const BuiltFilter built = BuildFilter(criteria);
        // The filter here is as empty as for "nothing chosen", so only the flag tells these two
        // cases apart.
        QVERIFY(built.carNoMissing);
        QCOMPARE(built.filter, QString());
    }

    // Unlike BuildFilter, the parts are joined by a single-spaced " and " with no leading blanks.
    // A price of 0 or below adds nothing, whatever the gross switch says.
    void wholeStockFilter_data()
    {
        QTest::addColumn<int>("minPrice");
        QTest::addColumn<bool>("brutto");
        QTest::addColumn<bool>("inStock");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("nothing")              <<  0 << true  << false << "";
        QTest::newRow("negative price")       << -1 << false << false << "";
        QTest::newRow("in stock only")        <<  0 << true  << true  << "(lp_kfz = 0)";
        QTest::newRow("net price")            << 50 << false << false << "(vkpreis > 50)";
        QTest::newRow("gross price")          << 50 << true  << false << "(vkpreis * ((100 + ust_satz) / 100) > 50)";
        QTest::newRow("net price and stock")  << 50 << false << true  << "(vkpreis > 50) and (lp_kfz = 0)";
        QTest::newRow("gross price and stock") << 9 << true  << true  << "(vkpreis * ((100 + ust_satz) / 100) > 9) and (lp_kfz = 0)";
        // clang-format on
    }

    void wholeStockFilter()
    {
        QFETCH(int, minPrice);
        QFETCH(bool, brutto);
        QFETCH(bool, inStock);
        QFETCH(QString, expected);
        QCOMPARE(WholeStockFilter(minPrice, brutto, inStock), expected);
    }

    // The base query lists each vehicle number once from lager rows with anzahl above 0 and
    // ausgebucht 0. A positive price limit is appended after " and ".
    void carNumbersSql_data()
    {
        QTest::addColumn<int>("minPrice");
        QTest::addColumn<bool>("brutto");
        QTest::addColumn<QString>("expected");
        const QString base =
            QStringLiteral("select distinct(fahrzeug_nr) from lager where anzahl > 0 and ausgebucht = 0");
        // clang-format off
        QTest::newRow("no price limit") <<  0 << true  << base;
        QTest::newRow("negative price") << -3 << false << base;
        QTest::newRow("net price")      << 25 << false << base + " and (vkpreis > 25)";
        QTest::newRow("gross price")    << 25 << true  << base + " and (vkpreis * ((100 + ust_satz) / 100) > 25)";
        // clang-format on
    }

    void carNumbersSql()
    {
        QFETCH(int, minPrice);
        QFETCH(bool, brutto);
        QFETCH(QString, expected);
        QCOMPARE(CarNumbersSql(minPrice, brutto), expected);
    }

    // The value is wrapped in single quotes and each single quote inside is doubled, while double
    // quotes and non-ASCII letters pass unchanged. Two quotes in become four, plus the two around
    // them: six.
    void sqlQuoted_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("empty")        << ""       << "''";
        QTest::newRow("plain")        << "Golf"   << "'Golf'";
        QTest::newRow("one quote")    << "O'Neil" << "'O''Neil'";
        QTest::newRow("only quotes")  << "''"     << "''''''";
        QTest::newRow("double quote") << "a\"b"   << "'a\"b'";
        QTest::newRow("umlaut")       << "Größe"  << "'Größe'";
        // clang-format on
    }

    void sqlQuoted()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(SqlQuoted(value), expected);
    }
};

QTEST_GUILESS_MAIN(TestSearchFilter)
#include "tst_search_filter.moc"
