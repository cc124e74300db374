/*
 * Opens help topics through ShowHelpTopic with a TAppMod over the test program's folder, then
 * finds the resulting THelpWindow among the application's top-level widgets and checks the page it
 * shows by its document title. The data-driven topics test maps help contexts to titles: an
 * unknown context and one without a page both land on the contents page titled Inhalt. Other tests
 * check that a second topic reuses and restores the one window, that the contents page links to
 * real pages, and how PageOf maps contexts to file names. A further test checks that no window
 * opens when the folder holds no help. cleanup closes the visible help window and waits until no
 * top-level widget is left, so no test inherits a window from the one before.
 */
#include "app/app_mod.h"
#include "app/help_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// Returns the first help window that is also visible, or nullptr; a hidden help window is skipped
// here but still counted by helpWindowCount.
THelpWindow* openHelpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<THelpWindow*>(w); help != nullptr && help->isVisible()) {
            return help;
        }
    }
    return nullptr;
}

// Counts help windows whether shown or not, so a second, minimized or hidden window would still
// make oneWindowForEveryTopic fail.
int helpWindowCount()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        n += qobject_cast<THelpWindow*>(w) != nullptr ? 1 : 0;
    }
    return n;
}

// Copies only the plain files of the installed help folder, no subfolders; the page name is
// appended to target directly, so target must end with a slash.
void copyHelp(const QString& target)
{
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/help/");
    QDir().mkpath(target);
    for (const QString& page : QDir(installed).entryList(QDir::Files)) {
        QFile::copy(installed + page, target + page);
    }
}

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Only the visible help window is closed; any other top-level widget left behind makes the
        // wait below fail.
        if (THelpWindow* w = openHelpWindow()) {
            w->close();
        }
        // QTRY_VERIFY keeps processing events until the list is empty, giving closed windows time
        // to go away before the next test starts.
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void topics_data();
    void topics();
    void oneWindowForEveryTopic();
    void linksBetweenPages();
    void noHelpInstalled();
    void installedPagesAreComplete();
};

void TestHelpWindow::topics_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("main window")         << 100 << "Das Hauptfenster";
    QTest::newRow("export dialog")       << 300 << "Exportdatei erstellen";
    // 999 stands for a context without a page of its own and 0 for one that is not known; both are
    // expected to fall back to the contents page.
    QTest::newRow("page not written yet") << 999 << "Inhalt";
    QTest::newRow("unknown context")     << 0   << "Inhalt";
    // clang-format on
}

void TestHelpWindow::topics()
{
    QFETCH(int, context);
    QFETCH(QString, title);
    // The first folder is where the help pages are looked for; noHelpInstalled passes an empty
    // temporary folder there to get no help at all.
    const TAppMod app(QCoreApplication::applicationDirPath(), QDir::tempPath());
    QVERIFY(ShowHelpTopic(app, context));
    THelpWindow* w = openHelpWindow();
    QVERIFY(w != nullptr);
    QCOMPARE(w->browser()->documentTitle(), title);
    // The caption begins with the page's title; what may follow it is not checked.
    QVERIFY(w->windowTitle().startsWith(title));
}

void TestHelpWindow::oneWindowForEveryTopic()
{
    const TAppMod app(QCoreApplication::applicationDirPath(), QDir::tempPath());
    QVERIFY(ShowHelpTopic(app, 100));
    THelpWindow* first = openHelpWindow();
    // Minimizing the first window sets up the check that showing another topic brings the same
    // window back to normal instead of opening a new one.
    first->showMinimized();
    QVERIFY(ShowHelpTopic(app, 999));
    QCOMPARE(openHelpWindow(), first);
    QCOMPARE(helpWindowCount(), 1);
    QVERIFY(!first->isMinimized());
    QCOMPARE(first->browser()->documentTitle(), QStringLiteral("Inhalt"));
}

void TestHelpWindow::linksBetweenPages()
{
    const TAppMod app(QCoreApplication::applicationDirPath(), QDir::tempPath());
    QVERIFY(ShowHelpTopic(app, 0));
    QTextBrowser* browser = openHelpWindow()->browser();
    // Every link of the contents page leads to a page that exists.
    const QString html = browser->toHtml();
    int links = 0;
    for (const QString& page : {QStringLiteral("100.html"),
                                QStringLiteral("200.html"),
                                QStringLiteral("400.html"),
                                QStringLiteral("start.html"),
                                QStringLiteral("portelo-export.html")}) {
        // The contents page must link each page by a plain relative href, exactly as written here.
        QVERIFY2(html.contains(QStringLiteral("href=\"%1\"").arg(page)), qPrintable(page));
        browser->setSource(QUrl(page));
        // A linked page counts as found when it has a title of its own that is not the contents
        // page's title.
        QVERIFY2(!browser->documentTitle().isEmpty() && browser->documentTitle() != QLatin1String("Inhalt"),
                 qPrintable(page));
        // Going back through the browser's history must return to the contents page before the
        // next link is tried.
        browser->backward();
        QCOMPARE(browser->documentTitle(), QStringLiteral("Inhalt"));
        ++links;
    }
    QCOMPARE(links, 5);
    // The settings dialog asks for 200 plus the help offset of its page: every one has its page.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/help/");
    // Each context from 200 to 209 maps to the file named after the number, so every page of the
    // settings dialog needs its own file.
    for (int context = 200; context <= 209; ++context) {
        QCOMPARE(THelpWindow::PageOf(folder, context), QStringLiteral("%1.html").arg(context));
    }
}

void TestHelpWindow::noHelpInstalled()
{
    QTemporaryDir tmp;
    const TAppMod app(tmp.path(), tmp.path());
    // Without a help folder ShowHelpTopic reports false and creates no window at all, hidden ones
    // included.
    QVERIFY(!ShowHelpTopic(app, 100));
    QCOMPARE(helpWindowCount(), 0);

    // With only the contents page, every topic shows it.
    copyHelp(tmp.filePath(QStringLiteral("help/")));
    QVERIFY(QFile::remove(tmp.filePath(QStringLiteral("help/100.html"))));
    // Once 100.html is removed, context 100 falls back to the contents page index.html.
    QCOMPARE(THelpWindow::PageOf(tmp.filePath(QStringLiteral("help/")), 100), QStringLiteral("index.html"));
}

void TestHelpWindow::installedPagesAreComplete()
{
    // The main window's page names every command with its key.
    QFile page(QCoreApplication::applicationDirPath() + QStringLiteral("/help/100.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // clang-format off
    const QStringList expected = {
        "Datei erstellen...", "Strg+E", "FTP-Transfer", "Strg+T", "Gesamtes Lager exportieren",
        "Datei öffnen...", "Strg+O", "Datei speichern...", "Strg+S", "Beenden", "Strg+X",
        "Abfrage starten", "F2", "Bilder einfügen", "Strg+B", "Übernehmen", "F3", "Löschen", "Strg+Entf",
        "Tabelle leeren", "F4", "Einstellungen", "F5", "Platzhalter für HTML-Vorlage", "Inhalt", "F1",
        "Info", "Strg+I", "Suche", "Export"};
    // clang-format on
    for (const QString& text : expected) {
        // Each label and each key only has to appear somewhere in the page; their order and
        // pairing are not checked.
        QVERIFY2(html.contains(text), qPrintable(text));
    }
}

QTEST_MAIN(TestHelpWindow)
#include "tst_help_window.moc"
