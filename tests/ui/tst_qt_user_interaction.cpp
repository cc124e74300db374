/*
 * Tests QtUserInteraction's file and folder choosers and its conversion of filter strings. Each
 * chooser test queues one ModalDriver handler for the modal QFileDialog. The handler records the
 * dialog's mode, filters, caption or start folder, then accepts a path or rejects. The test then
 * checks the call's result and output argument against what the handler did, in a temporary folder
 * with the files the case needs.
 */
#include "app/qt_user_interaction.h"
#include "modal_driver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates an empty file; a failed QVERIFY here returns only from this helper.
void touch(const QString& file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestQtUserInteraction : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void nameFilters_data();
    void nameFilters();
    void selectFolder_data();
    void selectFolder();
    void selectOpenFile();
    void selectOpenFiles_data();
    void selectOpenFiles();
    void selectSaveFile_data();
    void selectSaveFile();
};

void TestQtUserInteraction::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // clang-format off
    QTest::newRow("one pair")          << "XML-Dateien (*.XML)|*.XML"           << QStringList{"XML-Dateien (*.XML)"};
    QTest::newRow("two pairs")         << "Liste (*.dat)|*.dat|Alle (*.*)|*.*"  << QStringList{"Liste (*.dat)", "Alle (*.*)"};
    // Masks split at ";" are joined with blanks and appended in parentheses: "Bilder|*.jpg;*.JPG"
    // becomes "Bilder (*.jpg *.JPG)".
    QTest::newRow("masks not named")   << "Bilder|*.jpg;*.JPG"                  << QStringList{"Bilder (*.jpg *.JPG)"};
    // A description without a mask yields no filter at all.
    QTest::newRow("lone description")  << "Liste (*.dat)"                       << QStringList{};
    QTest::newRow("empty")             << ""                                    << QStringList{};
    // clang-format on
}

void TestQtUserInteraction::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtUserInteraction::QtNameFilters(filter), expected);
}

void TestQtUserInteraction::selectFolder_data()
{
    QTest::addColumn<bool>("initialExists");
    QTest::addColumn<bool>("choose");
    QTest::newRow("chosen") << true << true;
    QTest::newRow("cancelled") << true << false;
    // The start folder is not created, so the dialog must not open in it, yet a choice still
    // succeeds.
    QTest::newRow("initial folder missing") << false << true;
}

void TestQtUserInteraction::selectFolder()
{
    QFETCH(bool, initialExists);
    QFETCH(bool, choose);
    QTemporaryDir tmp;
    const QString start = tmp.filePath(QStringLiteral("start"));
    const QString target = tmp.filePath(QStringLiteral("ziel"));
    QDir().mkpath(target);
    if (initialExists) {
        QDir().mkpath(start);
    }
    ModalDriver driver;
    QString startedAt;
    QString caption;
    bool dirsOnly = false;
    driver.then([&](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        startedAt = fd->directory().absolutePath();
        caption = fd->windowTitle();
        dirsOnly = fd->fileMode() == QFileDialog::Directory && fd->testOption(QFileDialog::ShowDirsOnly);
        if (choose) {
            ModalDriver::acceptFileDialog(fd, target);
        } else {
            fd->reject();
        }
    });
    QtUserInteraction ui;
    // The output is seeded so that a cancelled choice can be seen to leave it untouched.
    QString folder = QStringLiteral("vorher");
    QCOMPARE(ui.SelectFolder(start, folder), choose);
    QCOMPARE(caption, QStringLiteral("Ordner wählen"));
    QVERIFY(dirsOnly);
    // The dialog starts in the given folder only when that folder exists.
    QCOMPARE(startedAt == QDir(start).absolutePath(), initialExists);
    // As chosen, without a separator added; unchanged when cancelled.
    QCOMPARE(folder, choose ? target : QStringLiteral("vorher"));
}

void TestQtUserInteraction::selectOpenFile()
{
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("liste.dat")));
    ModalDriver driver;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;
    driver.then([&](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        mode = fd->fileMode();
        filters = fd->nameFilters();
        ModalDriver::acceptFileDialog(fd, tmp.filePath(QStringLiteral("liste.dat")));
    });
    QtUserInteraction ui;
    QString file;
    // The "|" filter string must reach the dialog as the one Qt filter "Lagerdaten (*.dat)".
    QVERIFY(ui.SelectOpenFile(tmp.path(), QStringLiteral("Lagerdaten (*.dat)|*.dat"), file));
    QCOMPARE(file, tmp.filePath(QStringLiteral("liste.dat")));
    // ExistingFile makes the dialog accept only a file that exists.
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(filters, QStringList{QStringLiteral("Lagerdaten (*.dat)")});
}

void TestQtUserInteraction::selectOpenFiles_data()
{
    QTest::addColumn<QString>("typed");       // what the user enters; empty: cancels
    QTest::addColumn<QStringList>("expected"); // files chosen, in the order given
    // clang-format off
    QTest::newRow("three files")        << R"("b.jpg" "a.jpg" "c.jpg")" << QStringList{"b.jpg", "a.jpg", "c.jpg"};
    // A name without an extension gets the extension of the current filter: "a" becomes "a.jpg".
    QTest::newRow("extension added")    << "a"                          << QStringList{"a.jpg"};
    QTest::newRow("cancelled")          << ""                           << QStringList{};
    // clang-format on
}

void TestQtUserInteraction::selectOpenFiles()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        touch(tmp.filePath(QLatin1String(name)));
    }
    ModalDriver driver;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;
    QString startedAt;
    driver.then([&](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        mode = fd->fileMode();
        filters = fd->nameFilters();
        startedAt = fd->directory().absolutePath();
        if (typed.isEmpty()) {
            fd->reject();
        } else {
            ModalDriver::acceptFileDialog(fd, typed);
        }
    });
    QtUserInteraction ui;
    // Seeded so that a cancel can be seen to keep the old list.
    QStringList files{QStringLiteral("vorher")};
    QCOMPARE(ui.SelectOpenFiles(tmp.path(), QStringLiteral("Bilddateien (*.jpg)|*.jpg"), files), !typed.isEmpty());
    QStringList expectedFiles;
    for (const QString& name : expected) {
        expectedFiles << tmp.filePath(name);
    }
    QCOMPARE(files, typed.isEmpty() ? QStringList{QStringLiteral("vorher")} : expectedFiles);
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    QCOMPARE(filters, QStringList{QStringLiteral("Bilddateien (*.jpg)")});
    // The dialog opens in the folder passed as the start.
    QCOMPARE(startedAt, QDir(tmp.path()).absolutePath());
}

void TestQtUserInteraction::selectSaveFile_data()
{
    QTest::addColumn<QString>("typed");    // what the user enters; empty: keeps the proposal
    QTest::addColumn<QString>("expected"); // file name chosen
    // clang-format off
    QTest::newRow("proposal kept")          << ""           << "unbenannt.xml";
    QTest::newRow("extension added")        << "motoso"     << "motoso.xml";
    // The file exists already, yet the chooser asks nothing and returns it.
    QTest::newRow("existing file, no ask")  << "alt.xml"    << "alt.xml";
    // clang-format on
}

void TestQtUserInteraction::selectSaveFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    touch(tmp.filePath(QStringLiteral("alt.xml")));
    ModalDriver driver;
    QString selectedFilter;
    QString preset;
    driver.then([&](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        selectedFilter = fd->selectedNameFilter();
        preset = QFileInfo(fd->selectedFiles().value(0)).fileName();
        ModalDriver::acceptFileDialog(fd, typed.isEmpty() ? QString() : typed);
    });
    QtUserInteraction ui;
    // The file argument is both the proposal shown in the dialog and the output.
    QString file = tmp.filePath(QStringLiteral("unbenannt.xml"));
    QVERIFY(ui.SelectSaveFile(file, tmp.path(), QStringLiteral("XML-Dateien (*.XML)|*.XML|Alle Dateien (*.*)|*.*")));
    QCOMPARE(file, tmp.filePath(expected));
    // The first filter of the string is selected at the start.
    QCOMPARE(selectedFilter, QStringLiteral("XML-Dateien (*.XML)"));
    QCOMPARE(preset, QStringLiteral("unbenannt.xml"));
    // No overwrite question of its own: the callers ask.
    QCOMPARE(driver.unexpected(), 0);
}

QTEST_MAIN(TestQtUserInteraction)
#include "tst_qt_user_interaction.moc"
