#include "app/header_layout.h"

#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kColumns{"A", "B", "C", "D"};

// A table view whose model has the columns A, B, C, D and a column without a name at the end.
struct Grid
{
    QStandardItemModel model{1, 5};
    QTableView view;

    Grid() { view.setModel(&model); }
    QHeaderView& header() { return *view.horizontalHeader(); }
    static QString nameOf(int section) { return kColumns.value(section); }
    static int sectionOf(const QString& name) { return static_cast<int>(kColumns.indexOf(name)); }
    QStringList order()
    {
        QStringList names;
        for (int visual = 0; visual < header().count(); ++visual) {
            names.append(nameOf(header().logicalIndex(visual)));
        }
        return names;
    }
};

} // namespace

class TestHeaderLayout : public QObject
{
    Q_OBJECT

private slots:
    // What the user did to the header (moved, widened, a section hidden by the window) comes back in a new view.
    void savedLayoutComesBackInAFreshHeader()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grid.ini"));
        {
            Grid grid;
            grid.header().moveSection(3, 0); // D A B C
            grid.header().resizeSection(1, 140);
            grid.header().setSectionHidden(2, true);
            const QList<GridColumnLayout> shown = HeaderColumnLayout(grid.header(), Grid::nameOf);
            const QList<GridColumnLayout> expected{{"D", grid.header().sectionSize(3), true},
                                                   {"A", grid.header().sectionSize(0), true},
                                                   {"B", 140, true},
                                                   {"C", grid.header().sectionSize(2), true}};
            QCOMPARE(shown, expected); // the unnamed column is left out; hiding is not the user's choice
            SaveHeaderLayout(grid.header(), Grid::nameOf, file, QStringLiteral("grdTest"));
        }
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY2(stored.readAll().contains("B=2,140,1"), "position, width and visibility per column");

        Grid fresh;
        RestoreHeaderLayout(fresh.header(), Grid::nameOf, Grid::sectionOf, file, QStringLiteral("grdTest"));
        QCOMPARE(fresh.order(), (QStringList{"D", "A", "B", "C", QString()}));
        QCOMPARE(fresh.header().sectionSize(1), 140);
    }

    // A column the header does not have takes no position; a width of 0 leaves the section as it is.
    void applySkipsUnknownColumnsAndKeepsUnsetWidths()
    {
        Grid grid;
        const int widthOfA = grid.header().sectionSize(0);
        ApplyHeaderColumnLayout(grid.header(), {{"X", 90, true}, {"C", 75, true}, {"A", 0, true}}, Grid::sectionOf);
        QCOMPARE(grid.order(), (QStringList{"C", "A", "B", "D", QString()}));
        QCOMPARE(grid.header().sectionSize(2), 75);
        QCOMPARE(grid.header().sectionSize(0), widthOfA);
    }
};

QTEST_MAIN(TestHeaderLayout)
#include "tst_header_layout.moc"
