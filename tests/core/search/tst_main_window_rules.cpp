// The main window's small decisions about the export list: whether it holds
// unsaved work, the caption, what closing asks, where the cursor goes after a
// deletion and what "Übernehmen" reports.

#include "search/export_list_document.h"
#include "search/search_tables.h"

#include <QTest>

class TestMainWindowRules : public QObject
{
    Q_OBJECT

private slots:
    // The rows show that a list with no rows is never unsaved even when changed, that unsaved work
    // puts an asterisk after the name, that a list without a file is named by the default name
    // passed in, and that with no file and no unsaved work the caption is the application name
    // alone.
    void unsavedAndTitle_data()
    {
        QTest::addColumn<QString>("file"); // the list file; empty for none
        QTest::addColumn<bool>("changed"); // the list changed since it was opened, saved or emptied
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("at start")                << ""                  << false << 0 << false << "Holvine Portelo";
        QTest::newRow("collected, never saved")  << ""                  << true  << 3 << true  << "Neue Exportliste* - Holvine Portelo";
        QTest::newRow("opened, untouched")       << "/daten/lager.dat"  << false << 3 << false << "lager.dat - Holvine Portelo";
        QTest::newRow("opened, then changed")    << "/daten/lager.dat"  << true  << 3 << true  << "lager.dat* - Holvine Portelo";
        QTest::newRow("every row deleted")       << "/daten/kunde1.dat" << true  << 0 << false << "kunde1.dat - Holvine Portelo";
        QTest::newRow("collected, all deleted")  << ""                  << true  << 0 << false << "Holvine Portelo";
        // clang-format on
    }

    void unsavedAndTitle()
    {
        QFETCH(QString, file);
        QFETCH(bool, changed);
        QFETCH(int, rows);
        QFETCH(bool, unsaved);
        QFETCH(QString, title);
        ExportListDocument document;
        // The document is marked saved at counter 40; a current counter of 41 stands for a change
        // after that save, 40 for none.
        document.Saved(file, 40);
        const quint64 now = changed ? 41 : 40;
        QCOMPARE(document.Unsaved(now, rows), unsaved);
        // The caption is given the same unsaved result as the check above, so in each row the flag
        // and the asterisk agree.
        QCOMPARE(MainWindowTitle(document, document.Unsaved(now, rows), QStringLiteral("Neue Exportliste")), title);
    }

    // Emptying the list forgets its file: what is collected next is a new list.
    void emptiedListBelongsToNoFile()
    {
        ExportListDocument document;
        document.Saved(QStringLiteral("/daten/lager.dat"), 7);
        // Emptying at counter 9 clears the file name and makes 9 the new baseline: at 9 with no
        // rows nothing is unsaved, but one row collected at 10 is.
        document.Emptied(9);
        QVERIFY(document.fileName.isEmpty());
        QVERIFY(!document.Unsaved(9, 0));
        QVERIFY(document.Unsaved(10, 1));
    }

    // At most one question is asked. Unsaved work asks to save the list whatever the switch is.
    // The exit confirmation comes only when nothing is unsaved and the switch is on. The enum is
    // stored as int because the column is declared as int.
    void closingAsksOneQuestion_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("confirmExit"); // switch AppExit
        QTest::addColumn<int>("question");
        // clang-format off
        QTest::newRow("saved, switch on")    << false << true  << int(ClosingQuestion::AppExit);
        QTest::newRow("saved, switch off")   << false << false << int(ClosingQuestion::None);
        QTest::newRow("unsaved, switch on")  << true  << true  << int(ClosingQuestion::SaveList);
        QTest::newRow("unsaved, switch off") << true  << false << int(ClosingQuestion::SaveList);
        // clang-format on
    }

    void closingAsksOneQuestion()
    {
        QFETCH(bool, unsaved);
        QFETCH(bool, confirmExit);
        QFETCH(int, question);
        QCOMPARE(int(ClosingQuestionFor(unsaved, confirmExit)), question);
    }

    // The expected cursor is the lowest deleted row, moved back to the last remaining row if it
    // falls past the end, or -1 when nothing remains. For {7, 8, 9} of 10 the lowest is 7, but
    // only 7 rows remain, so the cursor lands on row 6. For {7, 2, 5} it is 2, whatever the order
    // of the list.
    void cursorStaysAtTheNeighbourAfterDeleting_data()
    {
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cursor");
        // clang-format off
        QTest::newRow("one in the middle")    << QList<int>{4}          << 10 << 4;
        QTest::newRow("the first")            << QList<int>{0}          << 10 << 0;
        QTest::newRow("the last")             << QList<int>{9}          << 10 << 8;
        QTest::newRow("a block")              << QList<int>{3, 4, 5}    << 10 << 3;
        QTest::newRow("scattered, unordered") << QList<int>{7, 2, 5}    << 10 << 2;
        QTest::newRow("the block at the end") << QList<int>{7, 8, 9}    << 10 << 6;
        QTest::newRow("every row")            << QList<int>{0, 1, 2}    << 3  << -1;
        // clang-format on
    }

    void cursorStaysAtTheNeighbourAfterDeleting()
    {
        QFETCH(QList<int>, deleted);
        QFETCH(int, rows);
        QFETCH(int, cursor);
        QCOMPARE(RowAfterDeletion(deleted, rows), cursor);
    }

    // Each template's %s is replaced by its count. The part for rows already listed is appended
    // after a comma only when its count is nonzero, while the copied count appears even when it is
    // 0.
    void copyNoteNamesWhatWasListedAlready()
    {
        const QString copied = QStringLiteral("übernommen: %s");
        const QString already = QStringLiteral("schon darin: %s");
        QCOMPARE(CopyResultNote(5, 0, copied, already), QStringLiteral("übernommen: 5"));
        QCOMPARE(CopyResultNote(3, 2, copied, already), QStringLiteral("übernommen: 3, schon darin: 2"));
        QCOMPARE(CopyResultNote(0, 4, copied, already), QStringLiteral("übernommen: 0, schon darin: 4"));
    }
};

QTEST_GUILESS_MAIN(TestMainWindowRules)
#include "tst_main_window_rules.moc"
