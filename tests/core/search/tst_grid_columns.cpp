/*
 * Tests the fixed grid column table and the functions that shape it from window state and stored
 * settings. VisibleGridColumns chooses columns from the database features and two image flags.
 * FindGridColumn looks names up regardless of case, and GridColumnOffered tells which columns may
 * be listed. NormalizeGridColumnOrder turns a stored order into a complete order with the fixed
 * columns at the front, and PinGridColumns moves only the pinned columns there.
 */
#include "search/grid_columns.h"

#include <QTest>

class TestGridColumns : public QObject
{
    Q_OBJECT

private slots:
    void visibleColumnsFollowTheWindowState_data()
    {
        QTest::addColumn<int>("dbVersion");
        QTest::addColumn<bool>("imagesFromDb");
        QTest::addColumn<bool>("showImageInfo");
        QTest::addColumn<bool>("hasImages");
        QTest::addColumn<bool>("imageFileName");
        QTest::addColumn<bool>("ebay");

        // clang-format off
        QTest::newRow("files, current database")          << 284 << false << false << false << true  << true;
        QTest::newRow("files, image info alone")          << 284 << false << true  << false << true  << true;
        QTest::newRow("image database without info")      << 284 << true  << false << false << false << true;
        QTest::newRow("image database with info")         << 284 << true  << true  << true  << false << true;
        QTest::newRow("version 213 has eBay numbers")     << 213 << false << false << false << true  << true;
        QTest::newRow("version 212 has none")             << 212 << true  << true  << true  << false << false;
        // clang-format on
    }

    void visibleColumnsFollowTheWindowState()
    {
        QFETCH(int, dbVersion);
        QFETCH(bool, imagesFromDb);
        QFETCH(bool, showImageInfo);
        QFETCH(bool, hasImages);
        QFETCH(bool, imageFileName);
        QFETCH(bool, ebay);

        const QStringList visible = VisibleGridColumns(DbFeatures(dbVersion), imagesFromDb, showImageInfo);
        QCOMPARE(visible.contains(QStringLiteral("HasImages")), hasImages);
        QCOMPARE(visible.contains(QStringLiteral("ImageFileName")), imageFileName);
        QCOMPARE(visible.contains(QStringLiteral("EBAY")), ebay);
        // The state never brings back a column that is not offered.
        for (const char* never : {"SONDERVERSAND",
                                  "EINBAU_SEITE",
                                  "PART_CODE",
                                  "RecId",
                                  "SCHWACKECODE",
                                  "RABATT_SATZ",
                                  "UST_SATZ",
                                  "FABCODE",
                                  "MODELLGRPCODE",
                                  "KAT",
                                  "MOTART",
                                  "PROD_BEGIN",
                                  "PROD_END"}) {
            QVERIFY2(!visible.contains(QLatin1String(never), Qt::CaseInsensitive), never);
            // Each name must be a known column, because the lookup result is dereferenced without
            // a null check.
            QVERIFY2(!GridColumnOffered(*FindGridColumn(QLatin1String(never))), never);
        }
        // Whatever the state, LP_KFZ comes first and ANZAHL last.
        QCOMPARE(visible.first(), QStringLiteral("LP_KFZ"));
        QCOMPARE(visible.last(), QStringLiteral("ANZAHL"));
    }

    void captionsWidthsAndEditableColumns()
    {
        // Captions exactly as the users know them, trailing blanks included.
        QStringList captions;
        for (const QString& name : VisibleGridColumns(DbFeatures(284), false, false)) {
            captions.append(FindGridColumn(name)->caption);
        }
        QCOMPARE(captions,
                 (QStringList{"Kfz",
                              "",
                              "Lager-Nr.",
                              "Untergruppe",
                              "Bezeichnung",
                              "Preis",
                              "Preis (Geweb.)",
                              "Versandk.",
                              "Q",
                              "Bild(er)",
                              "Hersteller",
                              "Baureihe",
                              "Werkscode",
                              "Typausführung",
                              "Motor",
                              "KW ",
                              "PS ",
                              "Hubr.",
                              "T",
                              "Kat",
                              "Bauzeit",
                              "Aufbau",
                              "KBA-Nr.",
                              "Erstzulassung",
                              "Fahrzeug-Nr.",
                              "Fahrgestell-Nr.",
                              "Laufleistung",
                              "Farbe",
                              "Anzahl"}));
        QStringList editable;
        // Editable columns are collected in table order, and exactly five are expected.
        for (const GridColumn& c : GridColumns()) {
            if (!c.readOnly) {
                editable.append(c.name);
            }
        }
        QCOMPARE(editable, (QStringList{"ETEIL_BEZ", "VKPREIS", "VKPREIS_GEW", "VERSANDKOSTEN", "ImageFileName"}));
        // The lowercase lookup finds the column, so FindGridColumn ignores case.
        const GridColumn* kfz = FindGridColumn(QStringLiteral("lp_kfz"));
        QVERIFY(kfz && kfz->picture && kfz->hideCaption && kfz->fixedWidth && kfz->pinned == 0 && kfz->width == 20);
        QCOMPARE(FindGridColumn(QStringLiteral("HasImages"))->pinned, 1);
        QCOMPARE(FindGridColumn(QStringLiteral("LAGER_NR"))->width, 125);
        QCOMPARE(FindGridColumn(QStringLiteral("UGRPTEXT"))->width, 134);
        QCOMPARE(FindGridColumn(QStringLiteral("VERSANDKOSTEN"))->width, 73);
        QCOMPARE(FindGridColumn(QStringLiteral("MOTARTBEZ"))->caption, QStringLiteral("Motor")); // any case
        // A name outside the table gives nullptr.
        QVERIFY(FindGridColumn(QStringLiteral("PART_PROPERTIES")) == nullptr);
        // HasImages can be visible yet never offered, because it has no caption to list.
        QVERIFY(!GridColumnOffered(*FindGridColumn(QStringLiteral("HasImages")))); // no caption to list
        QVERIFY(GridColumnOffered(*kfz));
    }

    void orderAfterRestorePutsTheFixedColumnsInPlace_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("startsWith");
        QTest::addColumn<QStringList>("afterTradePrice");

        // These fixed columns head every normalized order, in this sequence.
        const QStringList head{"LP_KFZ", "HasImages", "EBAY", "LAGER_NR", "UGRPTEXT"};
        // clang-format off
        QTest::newRow("default order")      << QStringList{}
                                            << head << QStringList{"VKPREIS_GEW", "VERSANDKOSTEN"};
        QTest::newRow("user moved all")     << QStringList{"VERSANDKOSTEN", "FARBE", "UGRPTEXT", "EBAY", "LAGER_NR",
                                                           "HasImages", "VKPREIS_GEW", "LP_KFZ"}
                                            << head << QStringList{"VKPREIS_GEW", "VERSANDKOSTEN"};
        // An unknown name is dropped and case-insensitive duplicates collapse into one column with
        // its canonical name. FARBE is the first remaining stored name, so it directly follows the
        // head.
        QTest::newRow("unknown and doubles") << QStringList{"NOPE", "farbe", "FARBE", "vkpreis_gew"}
                                            << head + QStringList{"FARBE"} << QStringList{"VKPREIS_GEW", "VERSANDKOSTEN"};
        // clang-format on
    }

    void orderAfterRestorePutsTheFixedColumnsInPlace()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, startsWith);
        QFETCH(QStringList, afterTradePrice);

        const QStringList order = NormalizeGridColumnOrder(stored);
        QCOMPARE(order.mid(0, startsWith.size()), startsWith);
        // VERSANDKOSTEN always follows VKPREIS_GEW, even where the stored order put it first.
        const qsizetype trade = order.indexOf(afterTradePrice.first());
        QCOMPARE(order.mid(trade, 2), afterTradePrice);
        // Each known column appears exactly once, with nothing added.
        QCOMPARE(order.size(), GridColumns().size()); // every known column once, nothing else
        QCOMPARE(QSet<QString>(order.begin(), order.end()).size(), order.size());
    }

    void pinningMovesOnlyThePinnedColumns()
    {
        const QStringList moved{"LAGER_NR", "HasImages", "FARBE", "LP_KFZ", "EBAY"};
        // Only LP_KFZ and HasImages move to the front, in pin order 0 then 1; LAGER_NR, FARBE and
        // EBAY keep their relative order.
        QCOMPARE(PinGridColumns(moved), (QStringList{"LP_KFZ", "HasImages", "LAGER_NR", "FARBE", "EBAY"}));
    }
};

QTEST_GUILESS_MAIN(TestGridColumns)
#include "tst_grid_columns.moc"
