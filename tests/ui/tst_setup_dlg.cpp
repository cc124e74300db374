/*
 * Exercises the settings dialog against a fixture database and settings file: which pages it
 * builds, what Ok writes, and that a failed or cancelled save leaves the file byte for byte
 * unchanged. Format pages come from ProbeFactory. Its ProbeFrame writes a marker key into its own
 * section on save and can be told to throw on load or on save for chosen format numbers.
 * SetupInstallation extends Installation with ways to read the settings file raw or by key and to
 * open a dialog wired to a ProbeFactory. Most tests change widgets directly, click Ok or
 * Abbrechen, and then read the file back.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/input_message.h"
#include "app/settings_keys.h"
#include "db/fb_query.h"
#include "main_frm_installation.h"
#include "modal_driver.h"
#include "options/option_frame.h"
#include "options/setup_dlg.h"
#include "search/main_commands.h"
#include "table/mem_table.h"
#include "widget_lookup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <set>

namespace {

// Key each ProbeFrame writes on save; reading it back per section shows which format pages were
// saved.
const QString kTestKey = QStringLiteral("SetupTestKey");

/** A format page that records what the dialog asks of it and can fail on loading or saving. */
class ProbeFrame : public TOptionFrame
{
public:
    // Both fail flags are fixed at construction from the factory's sets.
    ProbeFrame(const OptionContext& context, int formatNumber, QWidget* parent, bool failLoad, bool failSave)
        : TOptionFrame(context, formatNumber, parent)
        , m_failLoad(failLoad)
        , m_failSave(failSave)
    {
    }

    // On failure it throws before SetSection, so a failing frame never records its section;
    // otherwise recording the section is all loading does.
    void LoadOptions(const QString& section) override
    {
        if (m_failLoad) {
            throw AppError(QStringLiteral("Die Datei fields.dat fehlt."));
        }
        SetSection(section);
    }
    // Writes into the batch, not the file; failedSaveWritesNothing checks that a throw here leaves
    // the file unchanged.
    void SaveOptions(TIniBatch& batch) override
    {
        if (m_failSave) {
            throw AppError(QStringLiteral("Der Exportordner kann nicht angelegt werden."));
        }
        batch.WriteString(Section(), kTestKey, QStringLiteral("gespeichert"));
    }

private:
    bool m_failLoad;
    bool m_failSave;
};

/** Makes probe pages; records which format numbers were asked for. */
struct ProbeFactory
{
    // Format numbers whose frame throws on load.
    std::set<int> failLoad;
    // Format numbers whose frame throws on save.
    std::set<int> failSave;
    // Every format number a frame was asked for, whether or not that frame later fails.
    std::set<int> made;

    // The lambda captures this, so the factory must outlive the dialog; each test declares probes
    // before dlg, and dlg is destroyed first.
    TSetupDlg::FrameFactory factory()
    {
        return [this](int n, const OptionContext& context, QWidget* parent) -> std::unique_ptr<TOptionFrame> {
            made.insert(n);
            // Set membership becomes the fail flags; for example, failSave {8} makes only format
            // 8's frame throw on save.
            return std::make_unique<ProbeFrame>(context, n, parent, failLoad.count(n) > 0, failSave.count(n) > 0);
        };
    }
};

struct SetupInstallation : Installation
{
    // The whole settings file as raw bytes, empty if it cannot be opened; used to prove content
    // unchanged before and after.
    QByteArray bytes() const
    {
        QFile file(app->SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString stored(const QString& section, const QString& key) const
    {
        return TIniFile(app->SettingsFile()).ReadString(section, key, QStringLiteral("<none>"));
    }
    std::unique_ptr<TSetupDlg> dialog(ProbeFactory& probes)
    {
        // No parent; showing the dialog at once lets the visibility checks and key clicks work.
        auto dlg = std::make_unique<TSetupDlg>(*app, *data, ui, nullptr, probes.factory());
        dlg->show();
        return dlg;
    }
};

// The first maker (by name) that has parts in stock.
QString makerWithParts(TDataMod& data)
{
    // "first 1" with "order by fabbez" picks the alphabetically first maker that has at least one
    // row in view_portelo.
    std::unique_ptr<TFbQuery> query =
        data.NewQuery(QStringLiteral("select first 1 h.fabbez from kfz_hersteller h where exists "
                                     "(select 1 from view_portelo v where v.fabcode = h.fabcode) order by h.fabbez"));
    query->Open();
    return query->Fields(0).AsString();
}

} // namespace

class TestSetupDlg : public QObject
{
    Q_OBJECT

private slots:
    // Builds the fixture database once; an empty result fails the run before any test.
    void initTestCase() { QVERIFY(!FixtureDb::make(QStringLiteral("current")).isEmpty()); }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void opensOnPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("current");
        // clang-format off
        QTest::newRow("Programm")       << 0  << 0;
        QTest::newRow("format 6")       << 6  << 6;
        QTest::newRow("format 9")       << 9  << 9;
        // Page numbers outside 0 to 9 fall back to the Programm page, index 0.
        QTest::newRow("beyond 9")       << 10 << 0;
        QTest::newRow("negative")       << -1 << 0;
        // clang-format on
    }

    void opensOnPage()
    {
        QFETCH(int, page);
        QFETCH(int, current);
        SetupInstallation inst;
        QVERIFY(inst.connect());
        ModalDriver driver;
        // -2 is no valid tab index, so it shows up if the callback never ran.
        int seen = -2;
        QString subPage;
        driver.then([&](QWidget* dialog) {
            auto* dlg = qobject_cast<TSetupDlg*>(dialog);
            QVERIFY(dlg != nullptr);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Einstellungen"));
            seen = dlg->Pages()->currentIndex();
            subPage = child<QTabWidget>(dlg, "pcProgram")->currentWidget()->objectName();
            ModalDriver::click(dlg, "btnCancel");
        });
        // The callback leaves through Abbrechen, so ShowSetupDlg reports false.
        QVERIFY(!ShowSetupDlg(*inst.app, *inst.data, inst.ui, page, nullptr));
        QCOMPARE(seen, current);
        // Inside Programm the tsAddress tab is current, whatever page was asked for.
        QCOMPARE(subPage, QStringLiteral("tsAddress"));
        QCOMPARE(driver.unexpected(), 0);
    }

    // Pages carry the registry's captions; a format the registry does not list has no page and no frame.
    void pagesFollowTheRegistry()
    {
        SetupInstallation inst;
        // Zedor gets its own caption and Renet's entry under ExportFormat is deleted before
        // connecting, so the dialog builds from the changed settings.
        inst.setting(QStringLiteral("Zedor"), QStringLiteral("Caption"), QStringLiteral("Zedor Teilemarkt"));
        TIniFile(inst.app->SettingsFile()).DeleteKey(QStringLiteral("ExportFormat"), QStringLiteral("Renet"));
        QVERIFY(inst.connect());
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        QTabWidget* pages = dlg->Pages();
        QCOMPARE(pages->count(), 10);
        QCOMPARE(pages->tabText(0), QStringLiteral("Programm"));
        QCOMPARE(pages->tabText(3), QStringLiteral("3x-Autoteile"));
        QCOMPARE(pages->tabText(6), QStringLiteral("Zedor Teilemarkt"));
        // Renet's tab still sits at index 4 but is hidden, so later tab indexes keep matching
        // format numbers (6 is Zedor).
        QVERIFY(!pages->isTabVisible(4));
        // No frame was requested for format 4; all of 1 to 3 and 5 to 9 were.
        QCOMPARE(probes.made, (std::set<int>{1, 2, 3, 5, 6, 7, 8, 9}));
        QCOMPARE(dlg->FrameOf(6)->Section(), QStringLiteral("Zedor"));
        QCOMPARE(dlg->FrameOf(6)->Tag(), 6);
        dlg->SetActivePage(4); // hidden: stays where it is
        QCOMPARE(pages->currentIndex(), 0);

        auto* formats = child<QComboBox>(dlg.get(), "cbExportFormat");
        // The combo lists only the 8 remaining formats in order 1, 2, 3, 5, 6 and so on; with 4
        // gone, item 4 is format 6 with its new caption.
        QCOMPARE(formats->count(), 8);
        QCOMPARE(formats->itemText(4), QStringLiteral("Zedor Teilemarkt"));
        dlg->close();
    }

    void okWritesEverythingAtOnce()
    {
        SetupInstallation inst;
        QVERIFY(inst.connect());
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        child<QLineEdit>(dlg.get(), "edName")->setText(QStringLiteral("Teile Schmidt"));
        // A port that is not a number; Ok replaces it with 21 in the file and in the edit.
        child<QLineEdit>(dlg.get(), "edProxyPort")->setText(QStringLiteral("abc"));
        child<QLineEdit>(dlg.get(), "edProxyPassword")->setText(QStringLiteral("Geheim-7"));
        child<QComboBox>(dlg.get(), "cbExportFormat")->setEditText(QStringLiteral("Kein Format"));
        child<QCheckBox>(dlg.get(), "cbConfirmAppExit")->setChecked(false);
        child<QPushButton>(dlg.get(), "btnOk")->click();

        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(!dlg->isVisible());
        // Ok writes FirstStart as 0.
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("FirstStart")), QStringLiteral("0"));
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("Name")), QStringLiteral("Teile Schmidt"));
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("City")), QStringLiteral("Kassel"));
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("ProxyPort")), QStringLiteral("21"));
        QCOMPARE(child<QLineEdit>(dlg.get(), "edProxyPort")->text(), QStringLiteral("21"));
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("ExportFormat")), QStringLiteral("Kein Format"));
        QCOMPARE(inst.stored(QStringLiteral("Confirm"), QStringLiteral("AppExit")), QStringLiteral("0"));
        // The typed proxy password must not appear in clear anywhere in the file.
        QVERIFY(!inst.bytes().contains("Geheim"));
        // Every listed format section gets the probe's marker on Ok, Renet included.
        for (const char* section : {"AutoScout", "Motoso", "Zedor", "ATM"}) {
            QCOMPARE(inst.stored(QLatin1String(section), kTestKey), QStringLiteral("gespeichert"));
        }
        QCOMPARE(inst.stored(QStringLiteral("Renet"), kTestKey), QStringLiteral("gespeichert"));
        // Ok also stores the dialog's layout in a TSetupDlg section of the layout file.
        QVERIFY(TIniFile(inst.app->DialogLayoutFile()).SectionExists(QStringLiteral("TSetupDlg")));
    }

    void minimumPriceIsAWholeAmount_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");

        // clang-format off
        QTest::newRow("whole euros")           << "de_DE" << "250"   << "250" << false;
        QTest::newRow("cents, german")         << "de_DE" << "29,90" << "40"  << true;
        QTest::newRow("cents, english")        << "C"     << "29.90" << "40"  << true;
        QTest::newRow("thousands point")       << "de_DE" << "1.000" << "40"  << true;
        QTest::newRow("thousands comma")       << "C"     << "1,000" << "40"  << true;
        QTest::newRow("negative")              << "C"     << "-5"    << "40"  << true;
        // clang-format on
    }

    void minimumPriceIsAWholeAmount()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // The guard restores the default locale even when a failed QCOMPARE returns early from
        // this function.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });

        SetupInstallation inst;
        QVERIFY(inst.connect());
        // The stored minimum starts at 40, which a refused entry must leave in the file.
        TIniFile(inst.app->SettingsFile())
            .WriteString(kSettingsSection, QStringLiteral("minPrice"), QStringLiteral("40"));
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        auto* minPrice = child<QLineEdit>(dlg.get(), "seMinPrice");
        QCOMPARE(minPrice->text(), QStringLiteral("40"));
        // Selecting all first makes the typed text replace 40 rather than join it.
        minPrice->selectAll();
        QTest::keyClicks(minPrice, typed);
        QTest::keyClick(minPrice, Qt::Key_Return);
        // An input message appears exactly for refused rows; "29,90" in de_DE has cents and is
        // refused, "250" is a whole amount and passes.
        QCOMPARE(ShownInputMessage(dlg.get()) != nullptr, refused);
        if (refused) {
            QVERIFY2(dlg->isVisible(), "Enter on a refused value keeps the dialog open for a correction");
            QCOMPARE(minPrice->text(), typed);
        }
        // Clicking Ok afterwards still leaves 40 for every refused row, so the refused text left
        // in the edit is not written.
        child<QPushButton>(dlg.get(), "btnOk")->click();
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("minPrice")), stored);
    }

    // A page that fails while saving stops the whole save: the file is as it was and the dialog stays open.
    void failedSaveWritesNothing()
    {
        SetupInstallation inst;
        QVERIFY(inst.connect());
        const QByteArray before = inst.bytes();
        ProbeFactory probes;
        // Only format 8's frame throws, and only when saving.
        probes.failSave = {8};
        auto dlg = inst.dialog(probes);
        child<QLineEdit>(dlg.get(), "edName")->setText(QStringLiteral("Teile Schmidt"));
        // Earlier messages are cleared so only those of this Ok are compared.
        inst.ui.clear();
        child<QPushButton>(dlg.get(), "btnOk")->click();

        QVERIFY(dlg->isVisible());
        // Exactly the thrown error text is shown, once.
        QCOMPARE(inst.ui.messages(), QStringList{QStringLiteral("Der Exportordner kann nicht angelegt werden.")});
        QCOMPARE(inst.bytes(), before);
        child<QPushButton>(dlg.get(), "btnCancel")->click();
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        // Cancelling after the failed Ok writes nothing either.
        QCOMPARE(inst.bytes(), before);
    }

    // The settings file cannot be replaced (a folder stands in its way): the error is shown, the dialog stays.
    void failedCommitKeepsDialogOpen()
    {
        SetupInstallation inst;
        QVERIFY(inst.connect());
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        // The file is removed and a folder made at its path, so the file cannot be written.
        QVERIFY(QFile::remove(inst.app->SettingsFile()));
        QVERIFY(QDir().mkpath(inst.app->SettingsFile()));
        inst.ui.clear();
        child<QPushButton>(dlg.get(), "btnOk")->click();
        QVERIFY(dlg->isVisible());
        QCOMPARE(inst.ui.messages().size(), 1);
        // The error message names the settings file, hvPTL.ini; on failure the message itself is
        // printed.
        QVERIFY2(inst.ui.messages().first().contains(QStringLiteral("hvPTL.ini")),
                 qPrintable(inst.ui.messages().first()));
        // The folder is still there afterwards; the dialog did not remove it.
        QVERIFY(QFileInfo(inst.app->SettingsFile()).isDir());
        dlg->close();
    }

    void cancelWritesNothing()
    {
        SetupInstallation inst;
        QVERIFY(inst.connect());
        const QByteArray before = inst.bytes();
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        child<QLineEdit>(dlg.get(), "edName")->setText(QStringLiteral("Teile Schmidt"));
        child<QCheckBox>(dlg.get(), "cbProxy")->setChecked(true);
        child<QPushButton>(dlg.get(), "btnCancel")->click();
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        // The file stays byte for byte as it was, despite the edited name and proxy box.
        QCOMPARE(inst.bytes(), before);
    }

    // A page whose support file is missing shows why and saves nothing; the others work as usual.
    void pageThatCannotLoad()
    {
        SetupInstallation inst;
        QVERIFY(inst.connect());
        ProbeFactory probes;
        probes.failLoad = {2};
        auto dlg = inst.dialog(probes);
        // A frame that threw on load is not kept, so FrameOf returns null for format 2.
        QCOMPARE(dlg->FrameOf(2), nullptr);
        QWidget* page = dlg->Pages()->widget(2);
        // Its page shows the exception text in lblLoadError instead and stays visible.
        QCOMPARE(child<QLabel>(page, "lblLoadError")->text(), QStringLiteral("Die Datei fields.dat fehlt."));
        QVERIFY(dlg->Pages()->isTabVisible(2));
        child<QPushButton>(dlg.get(), "btnOk")->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Motoso, format 2, saved nothing; Zedor, format 6, saved as usual.
        QCOMPARE(inst.stored(QStringLiteral("Motoso"), kTestKey), QStringLiteral("<none>"));
        QCOMPARE(inst.stored(QStringLiteral("Zedor"), kTestKey), QStringLiteral("gespeichert"));
    }

    void imageDatabaseCheck_data()
    {
        QTest::addColumn<bool>("imageDbPresent");
        QTest::newRow("reachable") << true;
        QTest::newRow("missing") << false;
    }

    void imageDatabaseCheck()
    {
        QFETCH(bool, imageDbPresent);
        SetupInstallation inst;
        QVERIFY(inst.connect());
        if (!imageDbPresent) {
            // Removing hv_img.fdb from the database folder makes the image database unreachable.
            QVERIFY(QFile::remove(inst.db + QStringLiteral("hv_img.fdb")));
        }
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        inst.ui.clear();
        auto* box = child<QCheckBox>(dlg.get(), "cbImagesFromDB");
        // Checking the box tries the image database; when it is missing the box stays unchecked
        // and a message is shown.
        box->click();
        QCOMPARE(box->isChecked(), imageDbPresent);
        // The message joins two texts with "\n\r", in this order; a reachable database shows none.
        const QStringList expected = imageDbPresent
                                         ? QStringList()
                                         : QStringList{inst.msg("msgImageDBConnectError") + QStringLiteral("\n\r")
                                                       + inst.msg("msgResetSetupParam")};
        QCOMPARE(inst.ui.messages(), expected);
        dlg->close();
    }

    // Esc clears a criterion choice instead of closing the dialog; Ok stores the empty choice.
    void escClearsCriterion()
    {
        SetupInstallation inst;
        QVERIFY(inst.connect());
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        auto* motor = child<QComboBox>(dlg.get(), "cbMotorCode");
        QVERIFY(motor->count() > 2);
        // No motor code is chosen at first.
        QCOMPARE(motor->currentIndex(), -1);
        motor->setCurrentIndex(1);
        // The stored value is the item's data as a number, not its text.
        const QString chosen = QString::number(motor->itemData(1).toInt());
        QTest::keyClick(motor, Qt::Key_Escape);
        // Escape resets the choice to none and leaves the dialog open.
        QCOMPARE(motor->currentIndex(), -1);
        QVERIFY(dlg->isVisible());
        motor->setCurrentIndex(1);
        child<QPushButton>(dlg.get(), "btnOk")->click();
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("MotorCode")), chosen);
    }

    void helpContext_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("context");
        // clang-format off
        QTest::newRow("Programm")   << 0 << 201;
        QTest::newRow("AutoScout")  << 1 << 201;
        QTest::newRow("Motoso")     << 2 << 203;
        QTest::newRow("Renet")      << 4 << 202;
        QTest::newRow("ATM")        << 9 << 209;
        // clang-format on
    }

    void helpContext()
    {
        QFETCH(int, page);
        QFETCH(int, context);
        SetupInstallation inst;
        QVERIFY(inst.connect());
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        dlg->SetActivePage(page);
        QCOMPARE(dlg->HelpContext(), context);
        dlg->close();
    }

    // The proxy password shows in clear only while "?" is held down.
    void passwordShownWhileHeld()
    {
        SetupInstallation inst;
        QVERIFY(inst.connect());
        ProbeFactory probes;
        auto dlg = inst.dialog(probes);
        auto* password = child<QLineEdit>(dlg.get(), "edProxyPassword");
        auto* show = child<QToolButton>(dlg.get(), "btnShowPassword");
        QCOMPARE(show->text(), QStringLiteral("?"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The clear text lasts only from press to release of the "?" button.
        QTest::mousePress(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        dlg->close();
    }

    // Switching the picture information in the settings reruns the search, so the table is read anew;
    // only while pictures come from the database and the search has a result.
    void mainWindowRerunsSearch_data()
    {
        QTest::addColumn<bool>("imagesFromDb");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<bool>("rerun");
        // clang-format off
        QTest::newRow("info switched, pictures from db") << true  << true  << true;
        QTest::newRow("info unchanged")                  << true  << false << false;
        QTest::newRow("pictures from folder")            << false << true  << false;
        // clang-format on
    }

    void mainWindowRerunsSearch()
    {
        QFETCH(bool, imagesFromDb);
        QFETCH(bool, toggle);
        QFETCH(bool, rerun);
        SetupInstallation inst;
        inst.setting(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("0"));
        inst.setting(QStringLiteral("Confirm"), QStringLiteral("DsDeleteSearch"), QStringLiteral("0"));
        // The image source is set before connecting, so the main window starts with it.
        inst.setting(kSettingsSection, QStringLiteral("ImagesFromDB"), QString::number(int(imagesFromDb)));
        QVERIFY(inst.connect());
        auto frm = inst.window();
        auto* maker = frm->findChild<QComboBox*>(QStringLiteral("cbCarMaker"));
        QVERIFY(maker != nullptr);
        // The maker is found by its name from makerWithParts, so the search below has rows to
        // delete.
        const int withParts = maker->findText(makerWithParts(*inst.data));
        QVERIFY(withParts > 0);
        maker->setCurrentIndex(withParts);
        frm->Action(MainCommand::ItemSearch)->trigger();
        TMemTable& found = frm->tblSearch();
        const int count = found.RecordCount();
        QVERIFY(count > 1);
        // One row is removed from the in-memory result, so a rerun shows: it brings back count
        // rows, otherwise count - 1 remain.
        found.First();
        found.Delete();
        QCOMPARE(found.RecordCount(), count - 1);

        ModalDriver driver;
        driver.then([&](QWidget* dialog) {
            if (toggle) {
                child<QCheckBox>(dialog, "cbShowImageInfo")->click();
            }
            ModalDriver::click(dialog, "btnOk");
        });
        frm->Action(MainCommand::ItemSetup)->trigger();
        QCOMPARE(driver.pending(), 0);
        // For example, with count 12 a rerun gives 12 again and no rerun leaves 11.
        QCOMPARE(found.RecordCount(), rerun ? count : count - 1);
        // ShowImageInfo is stored as 1 after a toggle and 0 otherwise.
        QCOMPARE(inst.stored(kSettingsSection, QStringLiteral("ShowImageInfo")), QString::number(int(toggle)));
        frm->close();
    }
};

QTEST_MAIN(TestSetupDlg)
#include "tst_setup_dlg.moc"
