/*
 * Checks the database-server dialog: Ok is enabled only while the server edit holds text, and Ok
 * or Enter closes the dialog only when the connection check set through setTestConnection returns
 * true for the entered name. The tests that call exec queue their input with a zero-delay
 * single-shot timer, which fires once exec has started its event loop. Cancel and Escape must
 * close the dialog without calling the connection check. The tool button's menu lists KnownHosts
 * and writes the chosen host into the edit.
 */
#include "db/server_dlg.h"
#include "modal_driver.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// The server edit and both buttons, looked up by object name.
struct Controls
{
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;

    explicit Controls(TServerDlg& dlg)
        : edit(dlg.findChild<QLineEdit*>(QStringLiteral("edtServer")))
        , ok(dlg.findChild<QPushButton*>(QStringLiteral("btnOk")))
        , cancel(dlg.findChild<QPushButton*>(QStringLiteral("btnCancel")))
    {
    }
};

} // namespace

class TestServerDlg : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void okEnabledExactlyWithAName();
    void okClosesOnlyWhenTheTestAccepts();
    void cancelAndEscapeNeverTest_data();
    void cancelAndEscapeNeverTest();
    void hostListFillsTheEdit();
};

void TestServerDlg::okEnabledExactlyWithAName()
{
    TServerDlg dlg;
    dlg.show();
    const Controls c(dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Datenbankserver"));
    QCOMPARE(c.ok->text(), QStringLiteral("&Ok"));
    QCOMPARE(c.cancel->text(), QStringLiteral("&Abbrechen"));
    QVERIFY(c.ok->isDefault());
    QVERIFY(c.edit->text().isEmpty());
    // Ok follows the edit: disabled while empty, enabled after typing, disabled again after
    // clearing.
    QVERIFY(!c.ok->isEnabled());
    QTest::keyClicks(c.edit, QStringLiteral("db1"));
    QVERIFY(c.ok->isEnabled());
    c.edit->clear();
    QVERIFY(!c.ok->isEnabled());
    // Enter in the empty edit does not close the dialog either.
    QTest::keyClick(c.edit, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    dlg.reject();
}

void TestServerDlg::okClosesOnlyWhenTheTestAccepts()
{
    QStringList tested;
    TServerDlg dlg;
    // The check records every name it is asked about and accepts only "gut", so the first Ok on
    // "schlecht" must leave the dialog open.
    dlg.setTestConnection([&tested](const QString& server) {
        tested << server;
        return server == QLatin1String("gut");
    });
    const Controls c(dlg);
    // With a delay of 0 the lambda runs after exec below has entered its event loop, so the clicks
    // act on the running modal dialog; dlg as context drops the call if dlg is gone first.
    QTimer::singleShot(0, &dlg, [&] {
        c.edit->setText(QStringLiteral("schlecht"));
        c.ok->click();
        c.edit->setText(QStringLiteral("gut"));
        QTest::keyClick(c.edit, Qt::Key_Return); // Enter presses the default button
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    // Each press runs the check exactly once, in order.
    QCOMPARE(tested, (QStringList{QStringLiteral("schlecht"), QStringLiteral("gut")}));
    QCOMPARE(dlg.server(), QStringLiteral("gut"));
}

void TestServerDlg::cancelAndEscapeNeverTest_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("escape") << true;
}

void TestServerDlg::cancelAndEscapeNeverTest()
{
    QFETCH(bool, escape);
    int tests = 0;
    TServerDlg dlg;
    // The check would accept any name, so a count above 0 could only come from Cancel or Escape
    // calling it.
    dlg.setTestConnection([&tests](const QString&) {
        ++tests;
        return true;
    });
    const Controls c(dlg);
    QTimer::singleShot(0, &dlg, [&] {
        c.edit->setText(QStringLiteral("db1"));
        if (escape) {
            QTest::keyClick(c.edit, Qt::Key_Escape);
        } else {
            c.cancel->click();
        }
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(tests, 0);
}

void TestServerDlg::hostListFillsTheEdit()
{
    TServerDlg dlg;
    dlg.show();
    auto* button = dlg.findChild<QToolButton*>(QStringLiteral("edtServerButton"));
    QCOMPARE(button->toolTip(), QStringLiteral("Computerauswahl  öffnen"));
    QVERIFY(button->menu() != nullptr);
    const QList<QAction*> hosts = button->menu()->actions();
    // One menu action per known host.
    QCOMPARE(hosts.size(), TServerDlg::KnownHosts().size());
    QVERIFY(TServerDlg::KnownHosts().contains(QStringLiteral("localhost")));
    // Triggering the last action copies that host into the edit, which enables Ok just as typing
    // does.
    hosts.last()->trigger();
    // Controls holds no state, so a fresh lookup here sees the same widgets.
    QCOMPARE(Controls(dlg).edit->text(), TServerDlg::KnownHosts().last());
    QVERIFY(Controls(dlg).ok->isEnabled());
    dlg.reject();
}

QTEST_MAIN(TestServerDlg)
#include "tst_server_dlg.moc"
