/*
 * Checks the replace dialog for a part designation: its captions and defaults when shown directly,
 * and the answer that ExecuteReplaceDlg hands back through its two in/out arguments. Controls
 * finds the dialog's widgets by object name, so each test reads the same radio buttons, edit and
 * Ok button. The answer tests pass a callback to ModalDriver before the modal call. That callback
 * picks an option, types text and closes the dialog, and the test then checks the return value and
 * both out parameters.
 */
#include "modal_driver.h"
#include "search/replace_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// Widgets found by object name; a pointer is null if no child carries that name.
struct Controls
{
    QGroupBox* group;
    QRadioButton* item0;
    QRadioButton* item1;
    QLineEdit* edit;
    QPushButton* ok;

    explicit Controls(QWidget* dlg)
        : group(dlg->findChild<QGroupBox*>(QStringLiteral("cbOption")))
        , item0(dlg->findChild<QRadioButton*>(QStringLiteral("cbOptionItem0")))
        , item1(dlg->findChild<QRadioButton*>(QStringLiteral("cbOptionItem1")))
        , edit(dlg->findChild<QLineEdit*>(QStringLiteral("edtNewText")))
        , ok(dlg->findChild<QPushButton*>(QStringLiteral("btnOk")))
    {
    }
};

} // namespace

class TestReplaceDlg : public QObject
{
    Q_OBJECT

private slots:
    // QTRY_VERIFY polls until no top-level widget is left, so a dialog that is still closing after
    // reject or a click has time to go; one left open fails the test that opened it.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void showsTheOldTextAsFirstItem();
    void answers_data();
    void answers();
    void cancelAndEscapeLeaveTheAnswerAlone_data();
    void cancelAndEscapeLeaveTheAnswerAlone();
};

void TestReplaceDlg::showsTheOldTextAsFirstItem()
{
    // dlg is declared after owner, so it is destroyed first and owner does not delete it a second
    // time.
    QWidget owner;
    TReplaceDlg dlg(QStringLiteral("Tür & Klappe"), &owner);
    dlg.show();
    const Controls c(&dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Ersatzteilbezeichnung ersetzen"));
    QVERIFY(dlg.isModal());
    QCOMPARE(c.group->title(), QStringLiteral(" Vergleich "));
    // Shown as written: "&" is not taken for a mnemonic.
    QCOMPARE(c.item0->text(), QStringLiteral("Tür && Klappe"));
    // The option naming the old text is the one chosen by default.
    QVERIFY(c.item0->isChecked());
    QCOMPARE(c.item1->text(), QStringLiteral("Alle Bezeichnungen"));
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("ersetzten durch..."));
    QVERIFY(c.edit->text().isEmpty());
    QCOMPARE(c.edit->maxLength(), 60); // the width of the designation column
    QCOMPARE(c.ok->text(), QStringLiteral("&Ersetzen"));
    QCOMPARE(dlg.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("&Abbrechen"));
    QVERIFY(dlg.minimumWidth() >= 200 && dlg.minimumHeight() >= 120);
    // Closing the dialog here lets cleanup find no top-level widget.
    dlg.reject();
}

void TestReplaceDlg::answers_data()
{
    QTest::addColumn<bool>("chooseAll");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    // clang-format off
    QTest::newRow("same designation")      << false << "Ölwanne (Alu)" << false;
    // An empty replacement with "all" chosen is still an accepted answer: the call returns true
    // and newText becomes empty.
    QTest::newRow("all, empty text")       << true  << ""              << false;
    QTest::newRow("Enter presses Ersetzen") << false << "Motor"         << true;
    // clang-format on
}

void TestReplaceDlg::answers()
{
    QFETCH(bool, chooseAll);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        const Controls c(dlg);
        if (chooseAll) {
            c.item1->click();
        }
        QTest::keyClicks(c.edit, typed);
        if (byEnter) {
            QTest::keyClick(c.edit, Qt::Key_Return);
        } else {
            c.ok->click();
        }
    });
    // Both out values start opposite to the expected answer, so the comparisons prove the dialog
    // wrote them; for chooseAll false, allRows starts true and must come back false.
    QString newText = QStringLiteral("vorher");
    bool allRows = !chooseAll;
    // The old text is passed in upper case; only newText and allRows are compared afterwards.
    QVERIFY(ExecuteReplaceDlg(nullptr, QStringLiteral("ÖLWANNE"), newText, allRows));
    QCOMPARE(newText, typed);
    QCOMPARE(allRows, chooseAll);
    // Exactly one dialog, with this caption, may have appeared during the call.
    QCOMPARE(driver.captions(), QStringList{QStringLiteral("Ersatzteilbezeichnung ersetzen")});
}

void TestReplaceDlg::cancelAndEscapeLeaveTheAnswerAlone_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Escape") << true;
}

void TestReplaceDlg::cancelAndEscapeLeaveTheAnswerAlone()
{
    QFETCH(bool, escape);
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        const Controls c(dlg);
        c.item1->click();
        QTest::keyClicks(c.edit, QStringLiteral("neu"));
        if (escape) {
            QTest::keyClick(c.edit, Qt::Key_Escape);
        } else {
            // Controls holds no cancel button, so Abbrechen is pressed by object name through
            // ModalDriver.
            ModalDriver::click(dlg, "btnCancel");
        }
    });
    QString newText = QStringLiteral("vorher");
    // Although the option and the edit were changed first, both ways out must return false and
    // leave newText and allRows as they were.
    bool allRows = false;
    QVERIFY(!ExecuteReplaceDlg(nullptr, QStringLiteral("Motor"), newText, allRows));
    QCOMPARE(newText, QStringLiteral("vorher"));
    QVERIFY(!allRows);
    QCOMPARE(driver.unexpected(), 0);
}

QTEST_MAIN(TestReplaceDlg)
#include "tst_replace_dlg.moc"
