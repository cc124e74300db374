/*
 * Runs TSearchSelection against a real copy of the fixture database and checks each list it fills
 * against a direct query on the same copy. Installation adds two query helpers to the test
 * installation. The plain installation is created and opened on first use and shared by the
 * reading tests, while filterOnStock builds a second one whose stock is changed to hold quoted
 * values. The lists form a cascade: makers and main groups are filled at start, and choosing a
 * maker, main group or sub group refills or clears the lists below it. The last test runs
 * BuildFilter's output through the stock count and the stock query.
 */
#include "test_installation.h"
#include "app/app_mod.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "scripted_user_interaction.h"
#include "search/search_filter.h"
#include "search/search_selection.h"
#include "table/mem_table.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A test installation on its own copy of the fixture database; SQL given to
// the constructor changes the copy before the database module opens it.
struct Installation : TestInstallation
{
    using TestInstallation::TestInstallation;

    /** The single integer a query gives, with its parameters bound. */
    int count(const QString& sql, const QVariantMap& params = {})
    {
        // Binds each map entry to the parameter of the same name, opens the query and reads the
        // first field of the current row as an integer. It is meant for queries that return a
        // single count.
        std::unique_ptr<TFbQuery> query = data->NewQuery(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            query->ParamByName(it.key()).SetValue(it.value());
        }
        query->Open();
        return query->Fields(0).AsInteger();
    }

    /** The first column of every row of a query, as text. */
    QSet<QString> column(const QString& sql, const QVariantMap& params = {})
    {
        std::unique_ptr<TFbQuery> query = data->NewQuery(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            query->ParamByName(it.key()).SetValue(it.value());
        }
        // Rows are read until Eof. The set drops duplicates, so callers compare contents, not row
        // counts.
        QSet<QString> values;
        for (query->Open(); !query->Eof(); query->Next()) {
            values.insert(query->Fields(0).AsString());
        }
        return values;
    }
};

// The keys of a selection list after its empty first entry, which must be there.
QSet<QString> keysAfterEmptyEntry(const QList<TzdLookUp>& list)
{
    QSet<QString> keys;
    // An entry counts as empty only with an invalid value and an empty text. Otherwise a marker
    // that matches no real key is returned, so the comparison fails and its message shows why.
    if (list.isEmpty() || list.first().value.isValid() || !list.first().text.isEmpty()) {
        keys.insert(QStringLiteral("<no empty first entry>"));
        return keys;
    }
    // Keys from index 1 on are read as text, so numeric keys such as main group numbers compare
    // with the text column the helper query returns.
    for (qsizetype i = 1; i < list.size(); ++i) {
        keys.insert(list[i].value.toString());
    }
    return keys;
}

} // namespace

class TestSearchSelection : public QObject
{
    Q_OBJECT

    // Reading tests share one database; the filter tests one with quoted values in the stock.
    std::unique_ptr<Installation> m_plain;
    // Created by filterOnStock on its first row and kept for the remaining rows, so the stock
    // updates run only once.
    std::unique_ptr<Installation> m_quoted;

    // Creates the shared installation and opens its database on the first call only. A failure to
    // open stops the whole run, since every reading test depends on it.
    Installation& plain()
    {
        if (!m_plain) {
            m_plain = std::make_unique<Installation>();
            if (!m_plain->data->DataModuleCreate()) {
                qFatal("the fixture database cannot be opened");
            }
        }
        return *m_plain;
    }

private slots:
    void startLists()
    {
        Installation& inst = plain();
        TSearchSelection selection(*inst.data);
        selection.FillStartLists();

        // The count is one more than the table's row count because the empty first entry comes
        // before the makers.
        QCOMPARE(selection.CarMakers().size(), 1 + inst.count(QStringLiteral("select count(*) from kfz_hersteller")));
        QCOMPARE(keysAfterEmptyEntry(selection.CarMakers()),
                 inst.column(QStringLiteral("select fabcode from kfz_hersteller")));
        QCOMPARE(selection.MainGroups().size(), 1 + inst.count(QStringLiteral("select count(*) from part_hgrp")));
        QCOMPARE(keysAfterEmptyEntry(selection.MainGroups()),
                 inst.column(QStringLiteral("select hptgrpnr from part_hgrp")));
        for (qsizetype i = 2; i < selection.CarMakers().size(); ++i) {
            QVERIFY(!selection.CarMakers()[i].text.isEmpty());
        }
        // Only makers and main groups are filled at start; the lists that depend on a choice stay
        // empty.
        QVERIFY(selection.CarModels().isEmpty());
        QVERIFY(selection.SubGroups().isEmpty());
        QVERIFY(selection.Parts().isEmpty());
    }

    void carMakerCascade()
    {
        Installation& inst = plain();
        TSearchSelection selection(*inst.data);
        selection.FillStartLists();
        const QString modelsOf = QStringLiteral("select modellgrpcode from kfz_modellgrp where fabcode = :f");

        // SetCarMaker returns true here because a new maker refills the model list.
        QVERIFY(selection.SetCarMaker(QStringLiteral("VW")));
        QCOMPARE(selection.CarMaker(), QStringLiteral("VW"));
        const QSet<QString> vwModels = inst.column(modelsOf, {{QStringLiteral("f"), QStringLiteral("VW")}});
        QVERIFY(!vwModels.isEmpty());
        QCOMPARE(keysAfterEmptyEntry(selection.CarModels()), vwModels);

        // SetCarModel returns false even though the model changes, since no list depends on it.
        QVERIFY(!selection.SetCarModel(QStringLiteral("VW02")));
        QCOMPARE(selection.CarModel(), QStringLiteral("VW02"));
        // Offering the same maker again (every idle pass does) changes nothing.
        QVERIFY(!selection.SetCarMaker(QStringLiteral("VW")));
        QCOMPARE(selection.CarModel(), QStringLiteral("VW02"));
        QCOMPARE(keysAfterEmptyEntry(selection.CarModels()), vwModels);

        // Another maker: its own models, the model chosen before is gone.
        const QString other = selection.CarMakers().at(1).value.toString();
        QVERIFY(other != QStringLiteral("VW"));
        QVERIFY(selection.SetCarMaker(other));
        QCOMPARE(selection.CarModel(), QString());
        QCOMPARE(keysAfterEmptyEntry(selection.CarModels()), inst.column(modelsOf, {{QStringLiteral("f"), other}}));

        // The empty first entry resets maker and model and leaves no model list.
        QVERIFY(!selection.SetCarModel(selection.CarModels().at(1).value.toString()));
        QVERIFY(selection.SetCarMaker(QString()));
        QCOMPARE(selection.CarMaker(), QString());
        QCOMPARE(selection.CarModel(), QString());
        QVERIFY(selection.CarModels().isEmpty());
        // An empty maker and model give an empty filter, so the reset leaves no vehicle condition
        // behind.
        SearchCriteria criteria;
        criteria.carMaker = selection.CarMaker();
        criteria.carModel = selection.CarModel();
        QCOMPARE(BuildFilter(criteria).filter, QString());
    }

    void partCascade()
    {
        Installation& inst = plain();
        TSearchSelection selection(*inst.data);
        selection.FillStartLists();
        // Only rows marked enabled = -1 are expected in the sub group and part lists.
        const QString subGroupsOf =
            QStringLiteral("select ugrpcode from part_ugrp where hptgrpnr = :g and enabled = -1");
        const QString partsOf = QStringLiteral("select part_code from part_kat where ugrpcode = :u and enabled = -1");

        QVERIFY(selection.SetMainGroup(QStringLiteral("3")));
        const QSet<QString> subGroups3 = inst.column(subGroupsOf, {{QStringLiteral("g"), 3}});
        QVERIFY(!subGroups3.isEmpty());
        QCOMPARE(keysAfterEmptyEntry(selection.SubGroups()), subGroups3);
        // A disabled sub group of group 3 is not offered.
        QVERIFY(inst.count(QStringLiteral("select count(*) from part_ugrp where hptgrpnr = 3 and enabled <> -1")) > 0);
        QVERIFY(selection.Parts().isEmpty());

        QVERIFY(selection.SetSubGroup(QStringLiteral("301")));
        QCOMPARE(keysAfterEmptyEntry(selection.Parts()),
                 inst.column(partsOf, {{QStringLiteral("u"), QStringLiteral("301")}}));
        QVERIFY(selection.Parts().size() > 1);
        // SetPartCode returns false like SetCarModel, since no list depends on a part.
        QVERIFY(!selection.SetPartCode(QStringLiteral("30101")));
        QCOMPARE(selection.PartCode(), QStringLiteral("30101"));

        // The same values offered again keep everything.
        QVERIFY(!selection.SetMainGroup(QStringLiteral("3")));
        QVERIFY(!selection.SetSubGroup(QStringLiteral("301")));
        QCOMPARE(selection.PartCode(), QStringLiteral("30101"));

        // Another sub group: its parts, no part chosen.
        QVERIFY(selection.SetSubGroup(QStringLiteral("302")));
        // Changing the sub group drops the part chosen under the old one.
        QCOMPARE(selection.PartCode(), QString());
        QCOMPARE(keysAfterEmptyEntry(selection.Parts()),
                 inst.column(partsOf, {{QStringLiteral("u"), QStringLiteral("302")}}));

        // The empty sub group entry clears the parts.
        QVERIFY(!selection.SetPartCode(QStringLiteral("30201")));
        // Choosing the empty sub group entry returns true, clears the part and its list, and keeps
        // the sub group list of group 3.
        QVERIFY(selection.SetSubGroup(QString()));
        QCOMPARE(selection.PartCode(), QString());
        QVERIFY(selection.Parts().isEmpty());
        QCOMPARE(keysAfterEmptyEntry(selection.SubGroups()), subGroups3);

        // A new main group clears sub group and part with their lists.
        QVERIFY(selection.SetSubGroup(QStringLiteral("301")));
        QVERIFY(!selection.SetPartCode(QStringLiteral("30101")));
        // The new main group refills the sub groups for group 1 and clears both choices below it.
        QVERIFY(selection.SetMainGroup(QStringLiteral("1")));
        QCOMPARE(selection.SubGroup(), QString());
        QCOMPARE(selection.PartCode(), QString());
        QVERIFY(selection.Parts().isEmpty());
        QCOMPARE(keysAfterEmptyEntry(selection.SubGroups()), inst.column(subGroupsOf, {{QStringLiteral("g"), 1}}));

        // ... even when it is the empty entry.
        QVERIFY(selection.SetSubGroup(QStringLiteral("101")));
        QVERIFY(!selection.SetPartCode(QStringLiteral("10101")));
        // The empty main group entry leaves both dependent lists empty rather than refilled.
        QVERIFY(selection.SetMainGroup(QString()));
        QCOMPARE(selection.MainGroup(), QString());
        QCOMPARE(selection.SubGroup(), QString());
        QCOMPARE(selection.PartCode(), QString());
        QVERIFY(selection.SubGroups().isEmpty());
        QVERIFY(selection.Parts().isEmpty());

        // A main group that is no number asks the database nothing and offers no sub groups.
        QVERIFY(selection.SetMainGroup(QStringLiteral("3 or 1=1")));
        // SetMainGroup still returned true, because the value did change.
        QVERIFY(selection.SubGroups().isEmpty());
    }

    void carNumbers_data()
    {
        QTest::addColumn<int>("minPrice");
        QTest::addColumn<bool>("brutto");
        QTest::addColumn<QString>("priceCondition"); // written another way than the program does
        // clang-format off
        QTest::newRow("no limit")       <<   0 << false << "";
        QTest::newRow("negative limit") <<  -5 << true  << "";
        QTest::newRow("net limit")      << 250 << false << " and vkpreis > 250";
        QTest::newRow("gross limit")    << 250 << true  << " and vkpreis + vkpreis * ust_satz / 100 > 250";
        // clang-format on
    }

    void carNumbers()
    {
        QFETCH(int, minPrice);
        QFETCH(bool, brutto);
        QFETCH(QString, priceCondition);
        // The in-stock setting is not a parameter: it never restricts this list.
        Installation& inst = plain();
        TSearchSelection selection(*inst.data);
        // The list is filled from the price arguments alone; no maker or other choice is needed.
        selection.FillCarNumbers(minPrice, brutto);

        const QString stock = QStringLiteral("from lager where anzahl > 0 and ausgebucht = 0") + priceCondition;
        // The check query has no distinct and the set removes repeats. Equal sizes then show that
        // the filled list holds each vehicle number only once.
        const QSet<QString> expected = inst.column(QStringLiteral("select fahrzeug_nr ") + stock);
        QCOMPARE(selection.CarNumbers().size(), expected.size());
        QCOMPARE(QSet<QString>(selection.CarNumbers().cbegin(), selection.CarNumbers().cend()), expected);
        // Unlike the selection lists, the vehicle numbers carry no empty first entry.
        QVERIFY(!selection.CarNumbers().contains(QString()));
        const int all = inst.count(
            QStringLiteral("select count(distinct fahrzeug_nr) from lager where anzahl > 0 and ausgebucht = 0"));
        // The fixture needs several vehicles and a limit that drops some of them; otherwise the
        // price rows would pass without filtering anything.
        QVERIFY(all > 1);
        QVERIFY2(minPrice <= 0 || expected.size() < all, "the price limit must drop some vehicles of the fixture");
    }

    void partGroups()
    {
        Installation& inst = plain();
        TSearchSelection selection(*inst.data);
        TMemTable groups;
        // DefinePartGroupTable leaves an open, empty table. LoadPartGroups then fills it with one
        // record per part_baugrp row, each with an id and a non-empty name.
        DefinePartGroupTable(groups);
        QVERIFY(groups.Active());
        QCOMPARE(groups.RecordCount(), 0);
        selection.LoadPartGroups(groups);
        QCOMPARE(groups.FieldCount(), 2);
        QCOMPARE(groups.RecordCount(), inst.count(QStringLiteral("select count(*) from part_baugrp")));
        QVERIFY(groups.RecordCount() > 1);
        QSet<QString> ids;
        for (groups.First(); !groups.Eof(); groups.Next()) {
            ids.insert(groups.FieldByName(QStringLiteral("BAUGRP_ID")).AsString());
            QVERIFY(!groups.FieldByName(QStringLiteral("BAUGRP_BEZ")).AsString().isEmpty());
        }
        QCOMPARE(ids, inst.column(QStringLiteral("select baugrp_id from part_baugrp")));
    }

    // In the expected patterns the typed text is upper-cased, cut to 59 characters and given a
    // trailing %, so the pattern fits the 60 characters the check casts to. 200 typed X become 59
    // X and %. Quotes and text meant to break out of the pattern stay as typed apart from
    // upper-casing.
    void searchParts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern"); // what the procedure must be asked
        QTest::addColumn<bool>("findsSome");
        // clang-format off
        QTest::newRow("prefix")            << "Tür"                     << "TÜR%"   << true;
        QTest::newRow("lower-case prefix") << "kotf"                    << "KOTF%"  << true;
        QTest::newRow("everything")        << ""                        << "%"      << true;
        QTest::newRow("quote")             << "T'"                      << "T'%"    << false;
        QTest::newRow("injection")         << "') or ('1'='1"           << "') OR ('1'='1%" << false;
        QTest::newRow("longer than the procedure takes") << QString(200, u'X') << QString(59, u'X') + "%" << false;
        // clang-format on
    }

    void searchParts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QFETCH(bool, findsSome);
        Installation& inst = plain();
        TSearchSelection selection(*inst.data);
        TMemTable found;
        DefinePartSearchTable(found);
        // A search before replaces what an earlier one found.
        selection.SearchParts(QStringLiteral("S"), found);
        QVERIFY(found.RecordCount() > 0);

        selection.SearchParts(typed, found);
        // The expected count applies the same pattern directly to the enabled parts.
        const int expected = inst.count(
            QStringLiteral(
                "select count(*) from part_kat where enabled = -1 and upper(part_text) like cast(:p as varchar(60))"),
            {{QStringLiteral("p"), pattern}});
        QCOMPARE(found.RecordCount(), expected);
        QCOMPARE(expected > 0, findsSome);
        QCOMPARE(found.FieldCount(), 5);
        for (found.First(); !found.Eof(); found.Next()) {
            const QString code = found.FieldByName(QStringLiteral("PART_CODE")).AsString();
            // Each found part's code, sub group and main group must name exactly one row of
            // part_kat.
            QCOMPARE(inst.count(QStringLiteral("select count(*) from part_kat where part_code = :c and ugrpcode = :u "
                                               "and hptgrpnr = :g"),
                                {{QStringLiteral("c"), code},
                                 {QStringLiteral("u"), found.FieldByName(QStringLiteral("UGRPCODE")).AsString()},
                                 {QStringLiteral("g"), found.FieldByName(QStringLiteral("HPTGRPNR")).AsInteger()}}),
                     1);
            QVERIFY(!found.FieldByName(QStringLiteral("UGRPTEXT")).AsString().isEmpty());
            // chopped(1) drops the trailing %, leaving the prefix that every upper-cased part text
            // must start with.
            QVERIFY(found.FieldByName(QStringLiteral("PART_TEXT")).AsString().toUpper().startsWith(pattern.chopped(1)));
        }
    }

    // The built filter is a condition the stock query understands, and values
    // with quotes in them find exactly the stock that carries them.
    void filterOnStock_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("carNo");
        QTest::addColumn<QString>("searchPartCode");
        QTest::addColumn<QString>("mainGroup");
        QTest::addColumn<int>("minPrice");
        QTest::addColumn<bool>("inStockOnly");
        QTest::addColumn<QString>("condition"); // the same stock, written another way, over view_portelo
        // clang-format off
        QTest::newRow("maker")              << "VW" << ""    << ""    << ""  << 0  << false << "fabcode = 'VW'";
        QTest::newRow("maker, group, price") << "VW" << ""   << ""    << "3" << 50 << true
            << "fabcode = 'VW' and vkpreis > 50 and lp_kfz = 0 and exists "
               "(select 1 from part_kat k where k.part_code = view_portelo.part_code and k.hptgrpnr = 3)";
        QTest::newRow("quote in car number") << ""  << "O'1" << ""    << ""  << 0  << false << "fahrzeug_nr = 'O''1'";
        QTest::newRow("quote in part code")  << ""  << ""    << "A'B" << ""  << 0  << false << "part_code = 'A''B'";
        // clang-format on
    }

    void filterOnStock()
    {
        QFETCH(QString, maker);
        QFETCH(QString, carNo);
        QFETCH(QString, searchPartCode);
        QFETCH(QString, mainGroup);
        QFETCH(int, minPrice);
        QFETCH(bool, inStockOnly);
        QFETCH(QString, condition);
        if (!m_quoted) {
            // Built on the first row and changing only this copy. The first 3 stock rows by
            // lager_nr get vehicle number O'1, and 2 rows after skipping 5 get part code A'B, so
            // the quoted rows have stock to find.
            m_quoted = std::make_unique<Installation>(
                QStringList{QStringLiteral("update lager set fahrzeug_nr = 'O''1' where lager_nr in "
                                           "(select first 3 lager_nr from view_portelo order by lager_nr)"),
                            QStringLiteral("update lager set part_code = 'A''B' where lager_nr in "
                                           "(select first 2 skip 5 lager_nr from view_portelo order by lager_nr)")});
            QVERIFY(m_quoted->data->DataModuleCreate());
        }
        Installation& inst = *m_quoted;

        SearchCriteria criteria;
        criteria.carMaker = maker;
        criteria.mainGroup = mainGroup;
        criteria.minPrice = minPrice;
        criteria.inStockOnly = inStockOnly;
        // The vehicle-number and search pages are chosen only for rows that give a value, so the
        // other rows keep the default pages.
        if (!carNo.isEmpty()) {
            criteria.vehiclePage = VehiclePage::Car;
            criteria.carNo = carNo;
        }
        if (!searchPartCode.isEmpty()) {
            criteria.partPage = PartPage::Parts;
            criteria.searchPartCode = searchPartCode;
        }
        const QString filter = BuildFilter(criteria).filter;
        // Every row sets some condition, so the built filter must not be empty.
        QVERIFY(!filter.isEmpty());
        const int expected = inst.count(QStringLiteral("select count(*) from view_portelo where ") + condition);
        QVERIFY2(expected > 0, "the fixture must hold such stock");
        // CountStock with the built filter must count the same stock as the hand-written condition
        // over view_portelo.
        QCOMPARE(inst.data->CountStock(filter), expected);

        // The stock query itself takes the filter.
        inst.data->SetStockFilter(filter);
        TFbQuery& stock = inst.data->qryStore();
        int rows = 0;
        for (stock.Open(); !stock.Eof(); stock.Next()) {
            ++rows;
        }
        stock.Close();
        QCOMPARE(rows, expected);
    }
};

QTEST_GUILESS_MAIN(TestSearchSelection)
#include "tst_search_selection.moc"
