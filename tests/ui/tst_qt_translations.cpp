/*
 * Checks that InstallGermanQtTranslations makes Qt's built-in texts German while the default
 * locale is English. initTestCase skips when Qt's German catalogue is not installed, sets an
 * English default and installs the translations twice. standardTexts builds the standard widget
 * named by "where" and compares one of its texts with the expected German text.
 */
#include "app/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

// Qt's own dialogs, buttons and menus speak German once the start-up has
// installed Qt's German texts, also where the system locale is English.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Without Qt's German catalogue file there is nothing to install, and every comparison
        // would fail.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"))) {
            QSKIP("Qt's German texts are not installed (package qt6-translations-l10n, see scripts/install-deps)");
        }
        // The system's locale does not matter: the program is German throughout.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(InstallGermanQtTranslations(*qApp));
        // A repeated call must also report success, so start-up code can call it without checking
        // first.
        QVERIFY(InstallGermanQtTranslations(*qApp)); // a second call changes nothing
    }
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void standardTexts_data();
    void standardTexts();
};

void TestQtTranslations::standardTexts_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("button box: Cancel")          << "cancel"    << "Abbrechen";
    QTest::newRow("button box: Save")            << "save"      << "Speichern";
    QTest::newRow("edit field menu: Copy")       << "copy"      << "&Kopieren";
    QTest::newRow("file dialog: Look in")        << "lookIn"    << "Suchen in:";
    QTest::newRow("file dialog: Open")           << "open"      << "&Öffnen";
    QTest::newRow("folder chooser: Choose")      << "choose"    << "&Auswählen";
    // clang-format on
}

void TestQtTranslations::standardTexts()
{
    QFETCH(QString, where);
    QFETCH(QString, expected);
    QString text;
    // Both rows share one button box with Save and Cancel; "where" picks the button whose text is
    // read.
    if (where == QLatin1String("cancel") || where == QLatin1String("save")) {
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        text = box.button(where == QLatin1String("cancel") ? QDialogButtonBox::Cancel : QDialogButtonBox::Save)->text();
    } else if (where == QLatin1String("copy")) {
        QLineEdit edit(QStringLiteral("Teil"));
        edit.selectAll();
        // createStandardContextMenu gives a menu owned by the caller; the unique_ptr deletes it.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (const QAction* action : menu->actions()) {
            // The text is set only when some action begins with the expected caption; otherwise it
            // stays empty and the comparison fails.
            if (action->text().startsWith(expected)) {
                text = expected;
            }
        }
    } else {
        // Qt's own file dialog, as the program shows it where the platform has none of its own.
        QFileDialog dialog;
        // Qt's own dialog is needed, because only it has child widgets to find by object name.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (where == QLatin1String("choose")) {
            // In directory mode with ShowDirsOnly, the Open button carries the folder chooser's
            // caption.
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
        }
        if (where == QLatin1String("lookIn")) {
            text = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
        } else {
            text = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                       ->button(QDialogButtonBox::Open)
                       ->text();
        }
    }
    QCOMPARE(text, expected);
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"
