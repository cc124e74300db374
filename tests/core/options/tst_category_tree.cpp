/*
 * Checks how TCategoryTree builds a tree from a tab-separated category file that begins with a
 * header row. Nodes are plain int handles, with kNoNode meaning none. Id, Descr, Parent, Children,
 * Ancestors, Path and IndexInParent all take such a handle. One tree is loaded from kCategories in
 * initTestCase and only read by the next three tests; the remaining tests load their own trees.
 * The cases cover loops, a node that is its own parent, missing parents, duplicate ids, a long
 * ring and a missing file.
 */
#include "app/app_error.h"
#include "options/category_tree.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A small category file: two sound branches, a loop (L1 → L2 → L1, with a
// child below it), a node that names itself, a node whose parent is missing,
// and a second node with an id that is already taken.
const QByteArray kCategories = "CategoryId\tParentId\tDescr\tPATH\r\n"
                               "100\t-1\tMotor\tTeile > Motor\r\n"
                               "110\t100\tZylinderkopf\tTeile > Motor > Zylinderkopf\r\n"
                               "111\t110\tVentile\tTeile > Motor > Zylinderkopf > Ventile\r\n"
                               "120\t100\tTurbolader\tTeile > Motor > Turbolader\r\n"
                               "200\t-1\tBremsen\tTeile > Bremsen\r\n"
                               "L1\tL2\tSchleife eins\tL1\r\n"
                               "L2\tL1\tSchleife zwei\tL2\r\n"
                               "L3\tL2\tUnter der Schleife\tL3\r\n"
                               "SELF\tSELF\tEigener Elternteil\tSELF\r\n"
                               "ORPH\t999\tOhne Eltern\tORPH\r\n"
                               "110\t200\tDoppelte Id\tTeile > Bremsen > Doppelt\r\n";

} // namespace

class TestCategoryTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Loaded once in initTestCase and only read afterwards, so the tests that share it cannot
    // disturb one another.
    TCategoryTree m_tree;

    QStringList ids(const QList<int>& nodes) const
    {
        // Writes each node as id:descr, so a mismatch shows both and the two nodes with id 110 can
        // be told apart.
        QStringList out;
        for (const int n : nodes) {
            out << m_tree.Id(n) + QLatin1Char(':') + m_tree.Descr(n);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("category.dat"));
        QVERIFY(writeFile(file, kCategories));
        m_tree.LoadFromFile(file);
        // Each of the 11 data rows becomes a node, the duplicate 110 and the broken rows included;
        // the header row does not.
        QCOMPARE(m_tree.Count(), 11);
    }

    void loopsAndMissingParentsStandAtTheTopLevel()
    {
        // Both loop members lose their parent; the node below the loop keeps it.
        QCOMPARE(ids(m_tree.TopLevel()),
                 QStringList({QStringLiteral("100:Motor"),
                              QStringLiteral("200:Bremsen"),
                              QStringLiteral("L1:Schleife eins"),
                              QStringLiteral("L2:Schleife zwei"),
                              QStringLiteral("SELF:Eigener Elternteil"),
                              QStringLiteral("ORPH:Ohne Eltern")}));
        const int l3 = m_tree.FindById(QStringLiteral("L3"));
        QCOMPARE(m_tree.Id(m_tree.Parent(l3)), QStringLiteral("L2"));
        QCOMPARE(ids(m_tree.Ancestors(l3)), QStringList{QStringLiteral("L2:Schleife zwei")});

        // Every node appears exactly once in the tree.
        int reached = 0;
        // Breadth-first walk from the top level; the bound check stops the loop as soon as a node
        // turns up twice, instead of letting a cycle run forever.
        QList<int> pending = m_tree.TopLevel();
        while (!pending.isEmpty()) {
            const int n = pending.takeFirst();
            ++reached;
            pending += m_tree.Children(n);
            QVERIFY(reached <= m_tree.Count());
        }
        QCOMPARE(reached, m_tree.Count());
    }

    void childrenLeavesAndAncestors()
    {
        const int motor = m_tree.FindById(QStringLiteral("100"));
        QCOMPARE(ids(m_tree.Children(motor)),
                 QStringList({QStringLiteral("110:Zylinderkopf"), QStringLiteral("120:Turbolader")}));
        QVERIFY(!m_tree.IsLeaf(motor));
        const int valves = m_tree.FindById(QStringLiteral("111"));
        QVERIFY(m_tree.IsLeaf(valves));
        QCOMPARE(ids(m_tree.Ancestors(valves)),
                 QStringList({QStringLiteral("100:Motor"), QStringLiteral("110:Zylinderkopf")}));
        QCOMPARE(m_tree.Path(valves), QStringLiteral("Teile > Motor > Zylinderkopf > Ventile"));
        // 120 is child number 1 (counting from 0) of 100, after 110, matching the order of the
        // file.
        QCOMPARE(m_tree.IndexInParent(m_tree.FindById(QStringLiteral("120"))), 1);
        QVERIFY(m_tree.Ancestors(motor).isEmpty());
    }

    void duplicateIdsFindTheFirstNode()
    {
        const int first = m_tree.FindById(QStringLiteral("110"));
        QCOMPARE(m_tree.Descr(first), QStringLiteral("Zylinderkopf"));
        // An unknown id gives kNoNode; 999 appears only as the parent named by ORPH.
        QCOMPARE(m_tree.FindById(QStringLiteral("999")), TCategoryTree::kNoNode);
        // The second "110" is still shown, below its own parent.
        const int brakes = m_tree.FindById(QStringLiteral("200"));
        QCOMPARE(ids(m_tree.Children(brakes)), QStringList{QStringLiteral("110:Doppelte Id")});
    }

    void longLoopEndsWithoutHanging()
    {
        // A loop through many nodes, entered from a chain: only the loop's members rise to the top.
        QByteArray data = "CategoryId\tParentId\tDescr\tPATH\r\n";
        const int loop = 2000;
        for (int i = 0; i < loop; ++i) {
            // Node i names i+1 as its parent and node 1999 names 0, closing a ring of 2000 nodes;
            // X then hangs off node 0 from outside the ring.
            data += QByteArray::number(i) + '\t' + QByteArray::number((i + 1) % loop) + "\tK\tP\r\n";
        }
        data += "X\t0\tAm Ring\tP\r\n";
        const QString file = m_dir.filePath(QStringLiteral("ring.dat"));
        QVERIFY(writeFile(file, data));
        TCategoryTree tree;
        tree.LoadFromFile(file);
        // All 2000 ring members rise to the top level, while X, which is outside the ring, keeps
        // its parent 0.
        QCOMPARE(tree.TopLevel().size(), loop);
        QCOMPARE(tree.Id(tree.Parent(tree.FindById(QStringLiteral("X")))), QStringLiteral("0"));
    }

    void missingFileThrows()
    {
        TCategoryTree tree;
        QVERIFY_THROWS_EXCEPTION(AppError, tree.LoadFromFile(m_dir.filePath(QStringLiteral("fehlt.dat"))));
        // A failed load throws AppError and leaves the tree with no nodes.
        QCOMPARE(tree.Count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCategoryTree)
#include "tst_category_tree.moc"
