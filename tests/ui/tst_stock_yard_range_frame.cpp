/*
 * Checks the stock-yard range frame against the fixture database through its own controls. One
 * TestInstallation is shared by all tests. Before the database is connected, a frame is built to
 * show it reads nothing; the database is then connected. Each test makes its own frame and picks a
 * place kind with SetPlaceKind. It then drives the location box, the place box and the two number
 * editors as a user would, and compares captions, listed names, the chosen ID and the number
 * range. OnChanged is counted with a QSignalSpy. A command runner installed on the frame collects
 * the error of a choice made while the database is disconnected.
 */
#include "test_installation.h"
#include "app/app_mod.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "scripted_user_interaction.h"
#include "search/stock_yard_range_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Installation = TestInstallation;

// Finds the four editors once by object name. A control whose name is not found is null, so the
// test fails at its first use.
struct Controls
{
    QComboBox* locations;
    QComboBox* places;
    QSpinBox* from;
    QSpinBox* to;

    explicit Controls(QWidget& frame)
        : locations(frame.findChild<QComboBox*>(QStringLiteral("cbStorageLocation")))
        , places(frame.findChild<QComboBox*>(QStringLiteral("cbStockYard")))
        , from(frame.findChild<QSpinBox*>(QStringLiteral("edtNoFrom")))
        , to(frame.findChild<QSpinBox*>(QStringLiteral("edtNoTo")))
    {
    }

    // Lists the entries of a combo box in display order.
    QStringList items(QComboBox* box) const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out << box->itemText(i);
        }
        return out;
    }
};

QString label(QWidget& frame, const char* name)
{
    return frame.findChild<QLabel*>(QLatin1String(name))->text();
}

// What the user does in a number editor: replace the text, then Enter.
void typeNumber(QSpinBox* editor, const QString& text)
{
    // Selecting all first makes the typed text replace the value instead of being inserted into
    // it; Return commits the entry.
    editor->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace

class TestStockYardRangeFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Waits until every window is closed, so no frame from one test is left when the next begins.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void startsEmptyUntilALocationIsChosen();
    void choosingLocationAndPlaceSetsTheRange();
    void numbersOutsideThePlaceAreCorrected_data();
    void numbersOutsideThePlaceAreCorrected();
    void vehicleKindRenamesTheCaptions();
    void errorsOfAChoiceGoToTheRunner();

private:
    std::unique_ptr<Installation> m_inst;
};

void TestStockYardRangeFrame::initTestCase()
{
    SKIP_WITHOUT_FIXTURE_GENERATOR();
    m_inst = std::make_unique<Installation>();
    {
        // Built before the database is connected, as the main window builds its pages: nothing is read yet.
        TStockYardRangeFrame early(*m_inst->data);
        QCOMPARE(early.StockYardID(), 0);
    }
    // Connected only after the early frame is destroyed; every later test relies on this one
    // connection.
    QVERIFY(m_inst->data->DataModuleCreate());
}

void TestStockYardRangeFrame::startsEmptyUntilALocationIsChosen()
{
    TStockYardRangeFrame frame(*m_inst->data);
    frame.show();
    const Controls c(frame);
    QSignalSpy changed(&frame, &TStockYardRangeFrame::OnChanged);
    // Kind -1 gives the general captions. With no location chosen, the frame reports ID 0 and a
    // range of 1 to 1, and no OnChanged has been emitted.
    frame.SetPlaceKind(-1);

    QCOMPARE(label(frame, "lblPlace"), QStringLiteral("Lagerort"));
    QCOMPARE(label(frame, "lblPlace2"), QStringLiteral("Regal"));
    QCOMPARE(label(frame, "lblNo"), QStringLiteral("Platz von"));
    QCOMPARE(label(frame, "lblTo"), QStringLiteral("bis"));
    QCOMPARE(c.items(c.locations), QStringList({"Außenlager", "Halle 1", "Halle 2", "Motorenlager"}));
    QCOMPARE(c.locations->currentIndex(), -1);
    QCOMPARE(c.places->count(), 0);
    QCOMPARE(c.locations->maxVisibleItems(), 20);
    QCOMPARE(c.places->maxVisibleItems(), 20);
    QCOMPARE(c.from->minimum(), 1);
    QCOMPARE(c.from->maximum(), 32000);
    QCOMPARE(frame.StockYardID(), 0);
    QCOMPARE(frame.NoFrom(), 1);
    QCOMPARE(frame.NoTo(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestStockYardRangeFrame::choosingLocationAndPlaceSetsTheRange()
{
    TStockYardRangeFrame frame(*m_inst->data);
    frame.show();
    frame.SetPlaceKind(-1);
    const Controls c(frame);
    QSignalSpy changed(&frame, &TStockYardRangeFrame::OnChanged);

    // Choosing a location fills its places, selects the first one and takes that place's ID and
    // range. In the fixture this is ID 6 with numbers 1 to 12, and OnChanged is emitted once.
    c.locations->setCurrentIndex(c.locations->findText(QStringLiteral("Außenlager")));
    QCOMPARE(c.items(c.places), QStringList({"Container 1", "Container 2"}));
    QCOMPARE(c.places->currentText(), QStringLiteral("Container 1"));
    QCOMPARE(frame.StockYardID(), 6);
    QCOMPARE(frame.NoFrom(), 1);
    QCOMPARE(frame.NoTo(), 12);
    QCOMPARE(changed.count(), 1);

    // Choosing another place of the same location emits OnChanged again and switches to its range,
    // here 5 to 40.
    c.places->setCurrentIndex(1);
    QCOMPARE(frame.StockYardID(), 7);
    QCOMPARE(frame.NoFrom(), 5);
    QCOMPARE(frame.NoTo(), 40);
    QCOMPARE(changed.count(), 2);

    // Another location replaces the places and starts at its first one.
    c.locations->setCurrentIndex(c.locations->findText(QStringLiteral("Motorenlager")));
    QCOMPARE(c.items(c.places), QStringList{QStringLiteral("Palettenregal")});
    QCOMPARE(frame.StockYardID(), 8);
    QCOMPARE(frame.NoFrom(), 100);
    QCOMPARE(frame.NoTo(), 199);

    // Releasing empties the place list and the range's places.
    frame.ReleaseStockYards();
    QCOMPARE(c.places->count(), 0);
    QVERIFY(frame.Range().Places().isEmpty());
}

void TestStockYardRangeFrame::numbersOutsideThePlaceAreCorrected_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // clang-format off
    QTest::newRow("0 into from")   << true  << "0"  << 5;
    // Place 7 allows 5 to 40. Typed values are clamped into that range, so 0 and 3 become 5, 50
    // becomes 40 and 20 stays. From and to are not checked against each other, so 40 in from is
    // kept with to also at 40.
    QTest::newRow("3 into from")   << true  << "3"  << 5;
    QTest::newRow("50 into to")    << false << "50" << 40;
    QTest::newRow("20 stays")      << true  << "20" << 20;
    QTest::newRow("from above to") << true  << "40" << 40; // the two are not compared
    // clang-format on
}

void TestStockYardRangeFrame::numbersOutsideThePlaceAreCorrected()
{
    QFETCH(bool, first);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    TStockYardRangeFrame frame(*m_inst->data);
    frame.show();
    frame.SetPlaceKind(-1);
    frame.SetStorageLocation(QStringLiteral("Außenlager"));
    // Setting ID 7 also selects its place, Container 2, within the location already set.
    frame.SetStockYardID(7); // 5 to 40
    const Controls c(frame);
    QCOMPARE(c.places->currentText(), QStringLiteral("Container 2"));
    // For the rows typed into to, from is set to 30 first so that the last check can see it
    // untouched.
    if (!first) {
        typeNumber(c.from, QStringLiteral("30"));
    }
    typeNumber(first ? c.from : c.to, typed);
    QCOMPARE(first ? frame.NoFrom() : frame.NoTo(), expected);
    // The editor not typed into keeps its value: to stays at 40, or from at 30.
    QCOMPARE(first ? frame.NoTo() : frame.NoFrom(), first ? 40 : 30);
}

void TestStockYardRangeFrame::vehicleKindRenamesTheCaptions()
{
    TStockYardRangeFrame frame(*m_inst->data);
    frame.show();
    // Kind 0 relabels the captions and lists a different set of locations.
    frame.SetPlaceKind(0);
    const Controls c(frame);
    QCOMPARE(label(frame, "lblPlace"), QStringLiteral("Stellplatz"));
    QCOMPARE(label(frame, "lblPlace2"), QStringLiteral("Reihe"));
    QCOMPARE(label(frame, "lblNo"), QStringLiteral("Nummer"));
    QCOMPARE(c.items(c.locations), QStringList({"Freigelände", "Hof Nord"}));
    c.locations->setCurrentIndex(1);
    QCOMPARE(c.items(c.places), QStringList({"Stellplatz A", "Stellplatz B"}));
    QCOMPARE(frame.StockYardID(), 23);
}

void TestStockYardRangeFrame::errorsOfAChoiceGoToTheRunner()
{
    TStockYardRangeFrame frame(*m_inst->data);
    frame.show();
    frame.SetPlaceKind(-1);
    frame.SetStorageLocation(QStringLiteral("Halle 1"));
    QStringList errors;
    // The runner catches std::exception from the command it receives and records the message, so
    // an error of a choice ends up in errors and is not thrown out of the combo box's signal.
    frame.SetCommandRunner([&errors](const std::function<void()>& command) {
        try {
            command();
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
    });
    const Controls c(frame);
    // With the connection down, reading the places of the newly chosen location fails.
    m_inst->data->IbDb().Disconnect();
    c.locations->setCurrentIndex(c.locations->findText(QStringLiteral("Halle 2")));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(c.places->count(), 0); // the places of the failed read are gone
    // After the failed read the place list is empty, while StockYardID still reports 1.
    QCOMPARE(frame.StockYardID(), 1);
    // Reconnects so that the tests after this one still find the shared database connected.
    m_inst->data->IbDb().Connect();
}

QTEST_MAIN(TestStockYardRangeFrame)
#include "tst_stock_yard_range_frame.moc"
