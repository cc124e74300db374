/*
 * Qt Test suite that drives the title line editor only through its named child controls: the field
 * combo box, the title list, the example label and the buttons. Each test builds an Editor
 * fixture, presses buttons with click, then checks the list captions, the title list's ToString
 * and the example text. The fixture writes a field table into a temporary directory and loads it
 * into a TTitleFieldList. It then applies a stored semicolon-separated title and shows the editor
 * on that list. cleanup waits until no top-level window remains, so no editor outlives its test.
 */
#include "app/win1252.h"
#include "options/title_fields.h"
#include "options/title_line_editor.h"
#include "test_files.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Editor
{
    // Holds titlefields.dat; the directory and its file are deleted when the fixture is destroyed.
    QTemporaryDir dir;
    TTitleFieldList titles;
    TTitleLineEditor editor;
    QComboBox* field;
    QListWidget* list;
    QLabel* example;

    // editor is declared before the three control pointers, so it is constructed before the
    // initializer list looks up its children.
    explicit Editor(const QString& stored = QString())
        : field(editor.findChild<QComboBox*>(QStringLiteral("cbField")))
        , list(editor.findChild<QListWidget*>(QStringLiteral("lbTitleFields")))
        , example(editor.findChild<QLabel*>(QStringLiteral("lblExampleText")))
    {
        // A header row, then one row per field holding the name, the display name and a sample
        // value, encoded as Windows-1252.
        writeFile(dir.filePath(QStringLiteral("titlefields.dat")),
                  encodeWin1252(QStringLiteral("Fieldname\tDisplayName\tFieldValue\r\n"
                                               "MODELLGRPBEZ\tModell\tGOLF IV\r\n"
                                               "ETEIL_BEZ\tErsatzteil\tMOTOR\r\n"
                                               "FABBEZ\tHersteller\tVW\r\n"
                                               "WERKSCODE\tWerkscode\t1J1\r\n")));
        // LoadAvailable is given the directory with a trailing slash.
        titles.LoadAvailable(dir.path() + QLatin1Char('/'));
        titles.SetFromString(stored);
        editor.Show(titles);
        editor.show();
    }

    // Clicking runs the editor's own button handlers, as a user's click would.
    void click(const char* name) { editor.findChild<QPushButton*>(QLatin1String(name))->click(); }

    QStringList shown() const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items.append(list->item(i)->text());
        }
        return items;
    }
};

} // namespace

class TestTitleLineEditor : public QObject
{
    Q_OBJECT

private slots:
    // QTRY_VERIFY keeps processing events until the check passes or times out, so windows closed
    // with a delay still count.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void showsTheFieldsByNameAndTheStoredTitle()
    {
        Editor e(QStringLiteral("ETEIL_BEZ;WERKSCODE"));
        QStringList offered;
        for (int i = 0; i < e.field->count(); ++i) {
            offered.append(e.field->itemText(i));
        }
        // Sorted by display name rather than file order: Modell comes first in the file but third
        // here.
        QCOMPARE(offered, (QStringList{"Ersatzteil", "Hersteller", "Modell", "Werkscode"}));
        QCOMPARE(e.field->maxVisibleItems(), 20);
        QCOMPARE(e.shown(), (QStringList{"Ersatzteil", "Werkscode"}));
        // Sample values of the listed fields, in list order, each after a space and in word case:
        // MOTOR and 1J1 give " Motor 1J1".
        QCOMPARE(e.example->text(), QStringLiteral(" Motor 1J1"));
        QVERIFY(e.example->font().bold());
        QVERIFY(e.example->wordWrap());
    }

    void addTakesTheChosenOrTypedFieldOnce()
    {
        Editor e;
        e.field->setCurrentIndex(e.field->findText(QStringLiteral("Modell")));
        e.click("btnAdd");
        // Typed in other letter case: the field of that name, not the current row of the table.
        e.field->setEditText(QStringLiteral("hersteller"));
        e.click("btnAdd");
        QCOMPARE(e.shown(), (QStringList{"Modell", "Hersteller"}));
        QCOMPARE(e.titles.ToString(), QStringLiteral("MODELLGRPBEZ;FABBEZ"));
        QCOMPARE(e.example->text(), QStringLiteral(" Golf IV VW"));

        // HERSTELLER is already listed under another letter case, so it is not added again.
        e.field->setEditText(QStringLiteral("HERSTELLER"));
        e.click("btnAdd");
        // Farbe names no field in the table, so nothing is added.
        e.field->setEditText(QStringLiteral("Farbe"));
        e.click("btnAdd");
        QCOMPARE(e.shown(), (QStringList{"Modell", "Hersteller"}));
        QCOMPARE(e.titles.ToString(), QStringLiteral("MODELLGRPBEZ;FABBEZ"));
    }

    void moveKeepsTheItemChosenAndStopsAtTheEnds()
    {
        Editor e(QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
        e.list->setCurrentRow(0);
        // Up on the first row leaves the order unchanged.
        e.click("btnUp");
        QCOMPARE(e.shown(), (QStringList{"Ersatzteil", "Hersteller", "Modell"}));
        e.click("btnDown");
        QCOMPARE(e.shown(), (QStringList{"Hersteller", "Ersatzteil", "Modell"}));
        QCOMPARE(e.list->currentRow(), 1);
        QCOMPARE(e.example->text(), QStringLiteral(" VW Motor Golf IV"));
        e.click("btnDown");
        QCOMPARE(e.list->currentRow(), 2);
        // Down on the last row leaves the order unchanged.
        e.click("btnDown");
        QCOMPARE(e.shown(), (QStringList{"Hersteller", "Modell", "Ersatzteil"}));
        QCOMPARE(e.titles.ToString(), QStringLiteral("FABBEZ;MODELLGRPBEZ;ETEIL_BEZ"));
        e.click("btnUp");
        QCOMPARE(e.list->currentRow(), 1);
        QCOMPARE(e.titles.ToString(), QStringLiteral("FABBEZ;ETEIL_BEZ;MODELLGRPBEZ"));
    }

    void removeTakesTheChosenItemOnly()
    {
        Editor e(QStringLiteral("ETEIL_BEZ;FABBEZ"));
        // With no row chosen, Remove takes nothing.
        e.list->setCurrentRow(-1);
        e.click("btnRemove");
        QCOMPARE(e.shown().size(), 2);
        e.list->setCurrentRow(0);
        e.click("btnRemove");
        QCOMPARE(e.shown(), QStringList{"Hersteller"});
        QCOMPARE(e.titles.ToString(), QStringLiteral("FABBEZ"));
        QCOMPARE(e.example->text(), QStringLiteral(" VW"));
        e.click("btnRemove");
        QVERIFY(e.shown().isEmpty());
        // An empty list gives an empty example, not a lone space.
        QCOMPARE(e.example->text(), QString());
    }
};

QTEST_MAIN(TestTitleLineEditor)
#include "tst_title_line_editor.moc"
