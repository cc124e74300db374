// The windows on a small or scaled screen: PORTELO_TEST_SCREEN names it
// ("1366x768@125"; without it 1366 x 768 at 100 %), ctest runs this for each
// screen the program must fit on.

#include "app/about_dlg.h"
#include "app/app_message_dlg.h"
#include "app/help_window.h"
#include "app/ini_file.h"
#include "app/version_info.h"
#include "db/server_dlg.h"
#include "export/export_dlg.h"
#include "export/part_property_var_list_dlg.h"
#include "main_frm_installation.h"
#include "offscreen_screen.h"
#include "options/option_frame.h"
#include "options/part_ref_edit_dlg.h"
#include "options/setup_dlg.h"
#include "search/replace_dlg.h"
#include "transfer/ftp_transfer_dlg.h"

#include <QApplication>
#include <QDate>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A widget whose layout gets less room than it needs, so that its controls overlap or are cut: the first one found.
QWidget* squeezed(QWidget* root)
{
    const QList<QWidget*> all = QList<QWidget*>{root} + root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        QLayout* layout = w->layout();
        if (layout == nullptr || !w->isVisible() || layout->hasHeightForWidth()) {
            continue;
        }
        const QSize needed = layout->totalMinimumSize();
        if (w->width() < needed.width() || w->height() < needed.height()) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

class TestSmallScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<Installation> m_inst;

    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    std::unique_ptr<QWidget> make(const QString& name)
    {
        TAppMod& app = *m_inst->app;
        TDataMod& data = *m_inst->data;
        if (name == QLatin1String("TMainFrm")) {
            return std::make_unique<TMainFrm>(app, data, m_inst->ui);
        }
        if (name == QLatin1String("TExportDlg")) {
            return std::make_unique<TExportDlg>(app, data, m_inst->ui);
        }
        if (name == QLatin1String("TSetupDlg")) {
            return std::make_unique<TSetupDlg>(app, data, m_inst->ui);
        }
        if (name == QLatin1String("TPartPropertyVarListDlg")) {
            return std::make_unique<TPartPropertyVarListDlg>(app, data);
        }
        if (name == QLatin1String("TPartRefEditDlg")) {
            m_context = std::make_unique<OptionContext>(OptionContext{app, data, m_inst->ui});
            return std::make_unique<TPartRefEditDlg>(*m_context);
        }
        if (name == QLatin1String("TftpTransferDlg")) {
            return std::make_unique<TftpTransferDlg>(app, m_inst->ui);
        }
        if (name == QLatin1String("THelpWindow")) {
            return std::make_unique<THelpWindow>(app.ProgramFolder() + QStringLiteral("help/"));
        }
        if (name == QLatin1String("TAboutDlg")) {
            return std::make_unique<TAboutDlg>(app, TzdVersionInfo(), QDate(2026, 12, 14));
        }
        if (name == QLatin1String("TServerDlg")) {
            return std::make_unique<TServerDlg>();
        }
        if (name == QLatin1String("TReplaceDlg")) {
            return std::make_unique<TReplaceDlg>(QStringLiteral("Bremssattel vorne links"));
        }
        return std::make_unique<TAppMessageDlg>(MessageDlgKind::Error, QStringLiteral("Fehler ").repeated(80));
    }

    void storePlacement(const QString& section, const QRect& r)
    {
        TIniFile ini(m_inst->app->DialogLayoutFile());
        ini.EraseSection(section);
        ini.WriteInteger(section, QStringLiteral("Left"), r.x());
        ini.WriteInteger(section, QStringLiteral("Top"), r.y());
        ini.WriteInteger(section, QStringLiteral("Width"), r.width());
        ini.WriteInteger(section, QStringLiteral("Height"), r.height());
    }

    // The window is wholly on the screen with its frame, and could be made as small as it allows.
    void verifyFits(QWidget& w)
    {
        const QRect frame = w.frameGeometry();
        QVERIFY2(available().contains(frame),
                 qPrintable(QStringLiteral("%1 on %2").arg(describe(frame), describe(available()))));
        // The offscreen frame is thin: a real one has a title bar as well.
        const QSize minimum = w.minimumSize().expandedTo(w.minimumSizeHint());
        const QSize border = frame.size() - w.geometry().size()
                             + QSize(0, w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w));
        QVERIFY2(minimum.width() + border.width() <= available().width()
                     && minimum.height() + border.height() <= available().height(),
                 qPrintable(QStringLiteral("minimum %1x%2").arg(minimum.width()).arg(minimum.height())));
        QWidget* tooSmall = squeezed(&w);
        QVERIFY2(tooSmall == nullptr,
                 qPrintable(tooSmall ? QStringLiteral("%1 %2x%3, needs %4x%5")
                                           .arg(tooSmall->objectName())
                                           .arg(tooSmall->width())
                                           .arg(tooSmall->height())
                                           .arg(tooSmall->layout()->totalMinimumSize().width())
                                           .arg(tooSmall->layout()->totalMinimumSize().height())
                                     : QString()));
    }

    std::unique_ptr<OptionContext> m_context;

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_FIXTURE_GENERATOR();
        m_inst = std::make_unique<Installation>();
        QVERIFY(m_inst->connect());
        std::printf("Bildschirm %s, Faktor %.2f\n",
                    qPrintable(describe(available())),
                    QGuiApplication::primaryScreen()->devicePixelRatio());
    }

    void cleanup()
    {
        m_context.reset();
        QFile::remove(m_inst->app->DialogLayoutFile());
    }

    void windowsFitTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* name : {"TMainFrm",
                                 "TExportDlg",
                                 "TSetupDlg",
                                 "TPartPropertyVarListDlg",
                                 "TPartRefEditDlg",
                                 "TftpTransferDlg",
                                 "THelpWindow",
                                 "TAboutDlg",
                                 "TServerDlg",
                                 "TReplaceDlg",
                                 "TAppMessageDlg"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    // Opened for the first time, at its default size.
    void windowsFitTheScreen()
    {
        QFETCH(QString, window);
        const std::unique_ptr<QWidget> w = make(window);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        verifyFits(*w);
    }

    void storedPlacementIsFitted_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QRect>("stored");
        const int right = available().right();
        const int bottom = available().bottom();
        // clang-format off
        QTest::newRow("main window, largest size")   << "TMainFrm"   << "TMainFrm"  << QRect(0, 0, 2147483647, 2147483647);
        QTest::newRow("main window, off the corner") << "TMainFrm"   << "TMainFrm"  << QRect(right - 10, bottom - 10, 879, 558);
        QTest::newRow("main window, stored at 100%") << "TMainFrm"   << "TMainFrm"  << QRect(40, 30, 1300, 690);
        QTest::newRow("main window, other screen")   << "TMainFrm"   << "TMainFrm"  << QRect(-3000, -200, 879, 558);
        QTest::newRow("export dialog, off screen")   << "TExportDlg" << "ExportDlg" << QRect(right + 500, 20, 430, 350);
        QTest::newRow("settings, off the top")       << "TSetupDlg"  << "TSetupDlg" << QRect(40, -2000, 700, 500);
        QTest::newRow("settings, taller than screen") << "TSetupDlg" << "TSetupDlg" << QRect(10, 10, 700, 3000);
        QTest::newRow("placeholders, off the left")  << "TPartPropertyVarListDlg" << "TPartPropertyVarListDlg" << QRect(-600, 100, 520, 480);
        QTest::newRow("mapping editor, largest")     << "TPartRefEditDlg" << "TPartRefEditDlg" << QRect(0, 0, 32767, 32767);
        // clang-format on
    }

    void storedPlacementIsFitted()
    {
        QFETCH(QString, window);
        QFETCH(QString, section);
        QFETCH(QRect, stored);
        storePlacement(section, stored);
        const std::unique_ptr<QWidget> w = make(window);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        verifyFits(*w);
    }

    // Made as small as the user can make it, the main window keeps its panels whole.
    void mainWindowMadeSmall()
    {
        const std::unique_ptr<QWidget> w = make(QStringLiteral("TMainFrm"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->resize(300, 200);
        QCoreApplication::processEvents();
        QVERIFY(w->width() >= 300 && w->height() >= 200);
        verifyFits(*w);
    }
};

int main(int argc, char* argv[])
{
    const QString screen = qEnvironmentVariable("PORTELO_TEST_SCREEN", QStringLiteral("1366x768@100"));
    QTemporaryDir config;
    QString error;
    if (!UseOffscreenScreen(screen, config.path(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QApplication app(argc, argv);
    TestSmallScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_small_screens.moc"
