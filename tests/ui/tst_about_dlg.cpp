/*
 * Tests the program-information dialog and the format logos it shows, each test working on a
 * private copy of the installed settings file and Images folder. Each test builds an Installation
 * first, so the dialog and LoadFormatImage read from a temporary program folder that a test may
 * damage without touching the installed files. The cleanup slot waits until no top-level widget is
 * left, so a dialog still open after a test fails that test instead of carrying over into the
 * next.
 */
#include "app/about_dlg.h"
#include "app/app_mod.h"
#include "app/format_image.h"
#include "app/ini_file.h"
#include "app/version_info.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The installed settings and logos in a program folder of its own.
struct Installation
{
    // Removed together with everything in it when the Installation is destroyed, so every test
    // starts from a fresh copy.
    QTemporaryDir dir;
    QString prog;

    Installation()
    {
        // Ends in a slash, so the file names below are appended directly, and TAppMod receives the
        // folder in this form.
        prog = dir.filePath(QStringLiteral("prog/"));
        // The installed files are looked up beside the test executable.
        const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QDir().mkpath(prog + QStringLiteral("Images"));
        QFile::copy(installed + QStringLiteral("hvPTL.ini"), prog + QStringLiteral("hvPTL.ini"));
        // Gives the owner read and write access, so the copy can be changed even if the installed
        // file is read-only.
        QFile::setPermissions(prog + QStringLiteral("hvPTL.ini"), QFile::ReadOwner | QFile::WriteOwner);
        // entryList with QDir::Files copies only plain files, not subfolders.
        for (const QString& logo : QDir(installed + QStringLiteral("Images")).entryList(QDir::Files)) {
            QFile::copy(installed + QStringLiteral("Images/") + logo, prog + QStringLiteral("Images/") + logo);
        }
    }
    // The second folder is a "common" path inside the same temporary directory.
    TAppMod app() const { return TAppMod(prog, dir.filePath(QStringLiteral("common"))); }
};

} // namespace

class TestAboutDlg : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void everyInstalledFormatHasALogo();
    void showsVersionCopyrightAndLogos();
    void withoutVersionInformation();
    void loadFormatImageClearsAMissingLogo();
};

void TestAboutDlg::everyInstalledFormatHasALogo()
{
    const Installation inst;
    const TAppMod app = inst.app();
    // The entries of the ExportFormat section are the format names, and nine are expected. That is
    // the same count as the Image_ labels checked in showsVersionCopyrightAndLogos.
    const QStringList sections = TIniFile(app.SettingsFile()).ReadSection(QStringLiteral("ExportFormat"));
    QCOMPARE(sections.size(), 9);
    for (const QString& section : sections) {
        const QString file = app.FormatImageFile(section);
        QVERIFY2(!file.isEmpty(), qPrintable(section));
        const QPixmap logo(file);
        QVERIFY2(!logo.isNull(), qPrintable(file));
        // Every logo must be 96 by 55 pixels, which is the spacing the dialog uses when it stacks
        // them.
        QCOMPARE(logo.size(), QSize(96, 55));
    }
}

void TestAboutDlg::showsVersionCopyrightAndLogos()
{
    const Installation inst;
    const TAppMod app = inst.app();
    TAboutDlg dlg(app, TzdVersionInfo(), QDate(2030, 1, 1));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Programminfo"));
    auto label = [&dlg](const char* name) { return dlg.findChild<QLabel*>(QLatin1String(name)); };
    QCOMPARE(label("lblProductName")->text(), QStringLiteral("Holvine Portelo"));
    QCOMPARE(label("lblVersionCaption")->text(), QStringLiteral("Version"));
    QCOMPARE(label("lblVersion")->text(), QStringLiteral(PORTELO_VERSION));
    QCOMPARE(label("lblDescription")->text(),
             QStringLiteral("Anwendung zum Exportieren der Holvine Lagerdaten in verschiedene Formate zum Import in "
                            "die jeweilige Internetbörse."));
    QCOMPARE(label("lblCopyright")->text(),
             CopyrightLine(TzdVersionInfo::BuiltInFirstYear(), TzdVersionInfo().LegalCopyright(), QDate(2030, 1, 1)));
    QVERIFY(label("lblCopyright")->text().contains(QStringLiteral("–2030")));
    QVERIFY(!label("appImg")->pixmap().isNull());

    // Nine logos one under another, 55 pixels apart; the column scrolls to the lower ones.
    int previousTop = -1;
    for (int i = 0; i < 9; ++i) {
        // Labels are found by the names Image_0 to Image_8, and each carries its index in the
        // "tag" property.
        QLabel* logo = label(QStringLiteral("Image_%1").arg(i).toLatin1().constData());
        QVERIFY2(logo != nullptr, qPrintable(QString::number(i)));
        QCOMPARE(logo->property("tag").toInt(), i);
        QVERIFY(!logo->pixmap().isNull());
        // QTRY_ waits because the labels get their final size only after the layout has run
        // following show().
        QTRY_COMPARE(logo->size(), QSize(96, 55));
        if (previousTop >= 0) {
            QCOMPARE(logo->y() - previousTop, 55);
        }
        previousTop = logo->y();
    }
    // The first logo sits 5 pixels below the top of the column, and each later one 55 pixels below
    // the one before.
    QCOMPARE(label("Image_0")->y(), 5);
    auto* column = dlg.findChild<QScrollArea*>(QStringLiteral("pnlFormat"));
    // Nine logos of 55 pixels are 495 pixels in all, and the test expects this to overflow the
    // column, so the scroll bar must get a range.
    QTRY_VERIFY(column->verticalScrollBar()->maximum() > 0);

    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("btnOk"));
    QCOMPARE(ok->text(), QStringLiteral("&Ok"));
    // Escape must close the dialog, the same as the Ok button.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
}

void TestAboutDlg::withoutVersionInformation()
{
    const Installation inst;
    // An empty map gives a version info with no fields, so every version-based label falls back to
    // VersionInfoNotAvailable.
    TAboutDlg dlg(inst.app(), TzdVersionInfo(QMap<QString, QString>()), QDate(2027, 1, 1));
    const QString na = VersionInfoNotAvailable();
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblProductName"))->text(), na);
    QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), na);
    QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("lblCopyright"))->text().endsWith(na));
}

void TestAboutDlg::loadFormatImageClearsAMissingLogo()
{
    const Installation inst;
    const TAppMod app = inst.app();
    QLabel picture;
    // The first load with the intact file must set a picture.
    LoadFormatImage(&picture, app, QStringLiteral("Motoso"));
    QVERIFY(!picture.pixmap().isNull());
    // The file is gone: the picture is cleared, not kept from before.
    QVERIFY(QFile::remove(app.FormatImageFile(QStringLiteral("Motoso"))));
    LoadFormatImage(&picture, app, QStringLiteral("Motoso"));
    QVERIFY(picture.pixmap().isNull());
    // A file that is no picture clears it too.
    QLabel other;
    // Zedor is loaded once while its file is intact, and then the file is overwritten with text
    // and loaded again.
    LoadFormatImage(&other, app, QStringLiteral("Zedor"));
    QFile broken(app.FormatImageFile(QStringLiteral("Zedor")));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("kein Bild");
    broken.close();
    LoadFormatImage(&other, app, QStringLiteral("Zedor"));
    QVERIFY(other.pixmap().isNull());
}

QTEST_MAIN(TestAboutDlg)
#include "tst_about_dlg.moc"
