/*
 * Drives the FTP, shipping and part-property option frames as a user would, by clicking, typing
 * and answering file choices through a scripted interaction. Each test then checks what the frame
 * writes into an INI section and what a fresh frame loads back from it. All tests share one
 * installation fixture, built once, which supplies the frame context, the settings file and
 * helpers to preset, read and commit keys. Saving goes into a TIniBatch and reaches the file only
 * on Commit. Other tests pin the port and percentage input rules and the enable rules that follow
 * the chosen protocol or shipping mode.
 */
#include "app/amount_edit.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/input_message.h"
#include "app/password_scrambler.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "option_page_installation.h"
#include "options/ftp_option_frame.h"
#include "options/part_properties_frame.h"
#include "options/shipping_frame.h"
#include "scripted_user_interaction.h"
#include "test_files.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The section that every test writes to and reads from in the shared settings file.
const QString kSection = QStringLiteral("Motoso");

// Texts of the checked rows, in list order.
QStringList checkedNames(QListWidget* list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked) {
            out << list->item(row)->text();
        }
    }
    return out;
}

} // namespace

class TestOptionSubFrames : public QObject
{
    Q_OBJECT

    std::unique_ptr<OptionPageInstallation> m_inst;

private slots:
    void initTestCase() { OPEN_OPTION_PAGE_INSTALLATION(m_inst); }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void ftpFrameLoadsDefaultsAndSavesIntoTheBatch()
    {
        // After the section is erased, the frame shows its built-in defaults: plain FTP, port 21,
        // folder "/", auto start and passive mode on.
        TIniFile(m_inst->settingsFile()).EraseSection(kSection);
        TFTPOptionFrame frame(*m_inst->context);
        frame.LoadFromSection(kSection);
        // Three protocols in this order; the stored FTPTyp is the combo index.
        auto* type = child<QComboBox>(frame, "cbFTPTyp");
        QCOMPARE(type->count(), 3);
        QCOMPARE(type->itemText(0), QStringLiteral("FTP"));
        QCOMPARE(type->itemText(1), QStringLiteral("FTPS (FTP über TLS)"));
        QCOMPARE(type->itemText(2), QStringLiteral("SFTP (SSH)"));
        QCOMPARE(type->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>(frame, "edtFTPUserName")->text(), QString());
        QCOMPARE(child<QLineEdit>(frame, "edtFTPPwd")->text(), QString());
        QCOMPARE(child<QLineEdit>(frame, "edtFTPServer")->text(), QString());
        QCOMPARE(child<QLineEdit>(frame, "edtFTPPort")->text(), QStringLiteral("21"));
        QCOMPARE(child<QLineEdit>(frame, "edtFTPFolder")->text(), QStringLiteral("/"));
        QVERIFY(child<QCheckBox>(frame, "cbFtpAutoStart")->isChecked());
        QVERIFY(child<QCheckBox>(frame, "cbPassivMode")->isChecked());
        QVERIFY2(!child<QLineEdit>(frame, "edtFTPCAFile")->isEnabled(), "the CA file matters only for FTPS");

        // Index 1 is FTPS, which enables the CA file field.
        type->setCurrentIndex(1);
        QVERIFY(child<QLineEdit>(frame, "edtFTPCAFile")->isEnabled());
        child<QLineEdit>(frame, "edtFTPUserName")->setText(QStringLiteral("händler"));
        // Typed key by key, so the text passes through the fields' input handling as real input
        // would.
        QTest::keyClicks(child<QLineEdit>(frame, "edtFTPPwd"), QStringLiteral("Geheim!"));
        QTest::keyClicks(child<QLineEdit>(frame, "edtFTPServer"), QStringLiteral("ftp.example.org"));
        // Cleared first because the field still holds the default 21.
        child<QLineEdit>(frame, "edtFTPPort")->clear();
        QTest::keyClicks(child<QLineEdit>(frame, "edtFTPPort"), QStringLiteral("990"));
        child<QCheckBox>(frame, "cbPassivMode")->setChecked(false);
        QVERIFY2(!child<QCheckBox>(frame, "cbFtpAtomicUpload")->isChecked(), "atomic upload is off by default");
        QTest::mouseClick(child<QCheckBox>(frame, "cbFtpAtomicUpload"), Qt::LeftButton);

        // The CA file through the file choice.
        m_inst->ui.queueChoice(QStringLiteral("/etc/ssl/portal.pem"));
        // The button's file choice returns the queued path from the scripted interaction, and the
        // path lands in the CA file field.
        QTest::mouseClick(child<QToolButton>(frame, "btnFTPCAFile"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(frame, "edtFTPCAFile")->text(), QStringLiteral("/etc/ssl/portal.pem"));

        TIniBatch batch(m_inst->settingsFile());
        frame.SaveToSection(batch, kSection);
        // The batch holds the values until Commit, so the stored lookup still gives the "<fehlt>"
        // marker for the server key.
        QCOMPARE(m_inst->stored(kSection, "ftpServer"), QStringLiteral("<fehlt>")); // nothing before the commit
        batch.Commit();
        // FTPS is stored as index 1, and the check boxes as "1" or "0".
        QCOMPARE(m_inst->stored(kSection, "FTPTyp"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(kSection, "ftpUserName"), QStringLiteral("händler"));
        // The password is written scrambled with the application's key, and the plain text must
        // not occur anywhere in the file.
        QCOMPARE(m_inst->stored(kSection, "ftpPassword"),
                 ScramblePassword(QStringLiteral("Geheim!"), m_inst->app->PasswordKey()));
        QVERIFY(!readFile(m_inst->settingsFile()).contains("Geheim!"));
        QCOMPARE(m_inst->stored(kSection, "ftpServer"), QStringLiteral("ftp.example.org"));
        QCOMPARE(m_inst->stored(kSection, "ftpPort"), QStringLiteral("990"));
        QCOMPARE(m_inst->stored(kSection, "ftpFolder"), QStringLiteral("/"));
        QCOMPARE(m_inst->stored(kSection, "ftpAutoStart"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(kSection, "ftpPassivMode"), QStringLiteral("0"));
        QCOMPARE(m_inst->stored(kSection, "ftpCAFile"), QStringLiteral("/etc/ssl/portal.pem"));
        QCOMPARE(m_inst->stored(kSection, "ftpAtomicUpload"), QStringLiteral("1"));

        // A second frame shows what was stored.
        TFTPOptionFrame again(*m_inst->context);
        again.LoadFromSection(kSection);
        // A fresh frame that loads the section ends with equal settings, and its password field
        // shows the unscrambled text.
        QCOMPARE(again.Settings(), frame.Settings());
        QCOMPARE(child<QLineEdit>(again, "edtFTPPwd")->text(), QStringLiteral("Geheim!"));
    }

    void sftpFieldsFollowTheProtocolAndAreStored()
    {
        TIniFile(m_inst->settingsFile()).EraseSection(kSection);
        TFTPOptionFrame frame(*m_inst->context);
        frame.LoadFromSection(kSection);
        auto* type = child<QComboBox>(frame, "cbFTPTyp");
        auto* port = child<QLineEdit>(frame, "edtFTPPort");
        auto* keyFile = child<QLineEdit>(frame, "edtSftpKeyFile");
        auto* knownHosts = child<QLineEdit>(frame, "edtSftpKnownHosts");
        auto* passive = child<QCheckBox>(frame, "cbPassivMode");
        QVERIFY2(!keyFile->isEnabled() && !knownHosts->isEnabled(), "the SSH fields matter only for SFTP");
        QVERIFY(!child<QToolButton>(frame, "btnSftpKeyFile")->isEnabled());
        QVERIFY(passive->isEnabled());

        // The user picks SFTP: its fields open, the passive mode closes, the FTP port becomes SSH's.
        type->setFocus();
        // Two Down keys move the combo from FTP (0) past FTPS (1) to SFTP (2) through the widget
        // itself, so the frame reacts as it would to a user.
        QTest::keyClick(type, Qt::Key_Down);
        QTest::keyClick(type, Qt::Key_Down);
        QCOMPARE(type->currentIndex(), 2);
        QVERIFY(keyFile->isEnabled() && knownHosts->isEnabled());
        QVERIFY(!child<QLineEdit>(frame, "edtFTPCAFile")->isEnabled());
        QVERIFY(!passive->isEnabled());
        // Switching to SFTP replaces the standard FTP port 21 with the SSH port 22.
        QCOMPARE(port->text(), QStringLiteral("22"));

        m_inst->ui.queueChoice(QStringLiteral("/home/händler/.ssh/id_ed25519"));
        // Each browse button fills its own field from the next queued answer, so the order of the
        // queueChoice calls matters.
        QTest::mouseClick(child<QToolButton>(frame, "btnSftpKeyFile"), Qt::LeftButton);
        QCOMPARE(keyFile->text(), QStringLiteral("/home/händler/.ssh/id_ed25519"));
        m_inst->ui.queueChoice(QStringLiteral("/home/händler/.ssh/known_hosts"));
        QTest::mouseClick(child<QToolButton>(frame, "btnSftpKnownHosts"), Qt::LeftButton);
        QCOMPARE(knownHosts->text(), QStringLiteral("/home/händler/.ssh/known_hosts"));

        TIniBatch batch(m_inst->settingsFile());
        frame.SaveToSection(batch, kSection);
        batch.Commit();
        QCOMPARE(m_inst->stored(kSection, "FTPTyp"), QStringLiteral("2"));
        QCOMPARE(m_inst->stored(kSection, "ftpPort"), QStringLiteral("22"));
        QCOMPARE(m_inst->stored(kSection, "sftpKeyFile"), QStringLiteral("/home/händler/.ssh/id_ed25519"));
        QCOMPARE(m_inst->stored(kSection, "sftpKnownHosts"), QStringLiteral("/home/händler/.ssh/known_hosts"));

        // Loading keeps a stored port as it is; only the user's switch changes a standard port.
        m_inst->setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("21"));
        TFTPOptionFrame again(*m_inst->context);
        // Port 21 is stored together with SFTP and is loaded unchanged; the port is rewritten only
        // when the user switches protocols.
        again.LoadFromSection(kSection);
        QCOMPARE(child<QComboBox>(again, "cbFTPTyp")->currentIndex(), 2);
        QCOMPARE(child<QLineEdit>(again, "edtFTPPort")->text(), QStringLiteral("21"));
        QCOMPARE(child<QLineEdit>(again, "edtSftpKeyFile")->text(), QStringLiteral("/home/händler/.ssh/id_ed25519"));

        // Back to FTP: a port of 22 becomes 21 again, another port stays.
        QTest::keyClick(type, Qt::Key_Up);
        // The Up key acts on the first frame, whose port is still 22: the combo goes to FTPS and
        // 22 becomes 21.
        QCOMPARE(type->currentIndex(), 1);
        QCOMPARE(port->text(), QStringLiteral("21"));
        // A port that is no standard one, such as 2222, survives the switch back to SFTP.
        port->setText(QStringLiteral("2222"));
        QTest::keyClick(type, Qt::Key_Down);
        QCOMPARE(port->text(), QStringLiteral("2222"));
    }

    void passwordIsShownOnlyWhileTheButtonIsDown()
    {
        TFTPOptionFrame frame(*m_inst->context);
        auto* password = child<QLineEdit>(frame, "edtFTPPwd");
        auto* button = child<QToolButton>(frame, "btnPWD");
        QCOMPARE(button->text(), QStringLiteral("?"));
        password->setText(QStringLiteral("abc"));
        // Hidden by default: the three characters show as three asterisks.
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->displayText(), QStringLiteral("***"));

        // The button is checkable; checking it switches to normal echo, and unchecking it hides
        // the text again.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(password->displayText(), QStringLiteral("abc"));

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isChecked());
        QCOMPARE(password->displayText(), QStringLiteral("***"));
    }

    void portFieldTakesOnlyPortNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        // clang-format off
        QTest::newRow("letters")       << QStringLiteral("abc")    << QString();
        // Keys are checked one at a time, so a refused key is dropped and the valid prefix stays:
        // "21a" keeps "21".
        QTest::newRow("digits+letter") << QStringLiteral("21a")    << QStringLiteral("21");
        // Port 0 is refused outright, so the field stays empty.
        QTest::newRow("zero")          << QStringLiteral("0")      << QString();
        // The final 0 of 70000 would exceed 65535 and is dropped, leaving 7000; in the same way
        // 65536 leaves 6553.
        QTest::newRow("70000")         << QStringLiteral("70000")  << QStringLiteral("7000");
        QTest::newRow("65536")         << QStringLiteral("65536")  << QStringLiteral("6553");
        QTest::newRow("65535")         << QStringLiteral("65535")  << QStringLiteral("65535");
        // The minus sign is refused, and then 1 is accepted.
        QTest::newRow("minus")         << QStringLiteral("-1")     << QStringLiteral("1");
        // clang-format on
    }

    void portFieldTakesOnlyPortNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TFTPOptionFrame frame(*m_inst->context);
        auto* port = child<QLineEdit>(frame, "edtFTPPort");
        // Cleared so that typing starts from an empty field rather than the default 21.
        port->clear();
        QTest::keyClicks(port, typed);
        QCOMPARE(port->text(), shown);
        // Whatever is left that is no port (an empty field) is saved as 21.
        QCOMPARE(frame.Settings().port, shown.isEmpty() ? 21 : shown.toInt());
    }

    void storedPortThatIsNoPortShows21()
    {
        // The section is not erased: only ftpPort is overwritten with text that is no number, and
        // loading falls back to 21.
        m_inst->setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("abc"));
        TFTPOptionFrame frame(*m_inst->context);
        frame.LoadFromSection(kSection);
        QCOMPARE(child<QLineEdit>(frame, "edtFTPPort")->text(), QStringLiteral("21"));
    }

    void shippingGroupFollowsTheChoices()
    {
        // After the erase, only parts with shipping costs are exported by default, so the group
        // for parts without them is disabled and has its free-shipping choice preselected.
        TIniFile(m_inst->settingsFile()).EraseSection(kSection);
        TShippingFrame frame(*m_inst->context);
        frame.LoadFromSection(kSection);
        auto* only = child<QRadioButton>(frame, "rbOnlyPartsWithShippingCosts");
        auto* all = child<QRadioButton>(frame, "rbAllParts");
        auto* group = child<QGroupBox>(frame, "gbNoShippingCosts");
        auto* free = child<QRadioButton>(frame, "rbNoShippingCosts");
        auto* byPrice = child<QRadioButton>(frame, "rbShippingCostsByPrice");
        auto* raise = child<TAmountEdit>(frame, "edtPriceUpdatePercent");
        auto* percent = child<TAmountEdit>(frame, "edtShippingCostsPercent");
        QCOMPARE(only->text(), QStringLiteral("nur Ersatzteile mit Versandkosten exportieren"));
        QCOMPARE(group->title(), QStringLiteral(" Verfahrensweise für Ersatzteile ohne Versandkosten"));
        QVERIFY(only->isChecked());
        QVERIFY(!group->isEnabled());
        QVERIFY(free->isChecked());

        // Choosing all parts enables the group. The price update field is active under the
        // free-shipping choice and the shipping percent field under the by-price choice, never
        // both.
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(group->isEnabled());
        QVERIFY(raise->isEnabled());
        QVERIFY(!percent->isEnabled());
        QTest::mouseClick(byPrice, Qt::LeftButton);
        QVERIFY(!raise->isEnabled());
        QVERIFY(percent->isEnabled());
        percent->SetValue(12);

        // Preset in the file before the save; with by-price chosen, the save leaves
        // PriceUpdatePercent alone, so the preset 3 survives the commit.
        m_inst->setting(kSection, QStringLiteral("PriceUpdatePercent"), QStringLiteral("3"));
        m_inst->commit([&](TIniBatch& b) { frame.SaveToSection(b, kSection); });
        // "0" for all parts and "0" for the by-price choice.
        QCOMPARE(m_inst->stored(kSection, "OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        QCOMPARE(m_inst->stored(kSection, "NoShippingCosts"), QStringLiteral("0"));
        QCOMPARE(m_inst->stored(kSection, "ShippingCostsPercent"), QStringLiteral("12"));
        QCOMPARE(m_inst->stored(kSection, "PriceUpdatePercent"), QStringLiteral("3"));

        // A fresh frame restores all parts, the by-price choice and 12.
        TShippingFrame again(*m_inst->context);
        again.LoadFromSection(kSection);
        QVERIFY(child<QRadioButton>(again, "rbAllParts")->isChecked());
        QVERIFY(child<QGroupBox>(again, "gbNoShippingCosts")->isEnabled());
        QVERIFY(child<QRadioButton>(again, "rbShippingCostsByPrice")->isChecked());
        QCOMPARE(child<TAmountEdit>(again, "edtShippingCostsPercent")->Value(), 12.0);

        // Back to "only with shipping costs": the group is disabled and only that key is written.
        QTest::mouseClick(child<QRadioButton>(again, "rbOnlyPartsWithShippingCosts"), Qt::LeftButton);
        QVERIFY(!child<QGroupBox>(again, "gbNoShippingCosts")->isEnabled());
        // The preset 1 and the earlier 12 are still there after the commit, which shows that the
        // disabled group's keys were left untouched.
        m_inst->setting(kSection, QStringLiteral("NoShippingCosts"), QStringLiteral("1"));
        m_inst->commit([&](TIniBatch& b) { again.SaveToSection(b, kSection); });
        QCOMPARE(m_inst->stored(kSection, "OnlyPartsWithShippingCosts"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(kSection, "NoShippingCosts"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(kSection, "ShippingCostsPercent"), QStringLiteral("12"));
    }

    void shippingPercentagesAreTypedWithEitherSeparator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("refused");

        // clang-format off
        QTest::newRow("comma, german")      << "de_DE" << "2,5"     << 2.5  << false;
        // Both separators are accepted in both the German and the C locale, and each gives 2.5.
        QTest::newRow("point, german")      << "de_DE" << "2.5"     << 2.5  << false;
        QTest::newRow("comma, english")     << "C"     << "2,5"     << 2.5  << false;
        QTest::newRow("point, english")     << "C"     << "2.5"     << 2.5  << false;
        // Each refused input leaves the previous value 7: a group separator, three decimals, a
        // negative value or a value above 1000.
        QTest::newRow("grouped")            << "de_DE" << "1.234,5" << 7.0  << true;
        QTest::newRow("three decimals")     << "C"     << "1,005"   << 7.0  << true;
        QTest::newRow("negative")           << "de_DE" << "-3"      << 7.0  << true;
        QTest::newRow("above 1000 percent") << "C"     << "1000,5"  << 7.0  << true;
        // clang-format on
    }

    void shippingPercentagesAreTypedWithEitherSeparator()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, percent);
        QFETCH(bool, refused);
        // The default locale before the test; the scope guard restores it even when a QCOMPARE
        // returns early.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });

        TIniFile(m_inst->settingsFile()).EraseSection(kSection);
        // "0" enables the group and with it the price update field; 7 is the value that a refused
        // input must leave in place.
        m_inst->setting(kSection, QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        m_inst->setting(kSection, QStringLiteral("PriceUpdatePercent"), QStringLiteral("7"));
        TShippingFrame frame(*m_inst->context);
        frame.LoadFromSection(kSection);
        auto* raise = child<TAmountEdit>(frame, "edtPriceUpdatePercent");
        QCOMPARE(raise->text(), QStringLiteral("7"));
        // Typing replaces the selected 7, and Return submits the entry, so the frame's options now
        // show either the new value or the kept 7.
        raise->selectAll();
        QTest::keyClicks(raise, typed);
        QTest::keyClick(raise, Qt::Key_Return);
        QCOMPARE(frame.Options().priceUpdatePercent, percent);
        // A refused input shows an input message on the frame; an accepted one shows none.
        QCOMPARE(ShownInputMessage(&frame) != nullptr, refused);
        if (refused) {
            // Leaving the field brings the old value back.
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            // The focus-out event is sent directly, since the test makes no real focus change.
            QApplication::sendEvent(raise, &leave);
            QCOMPARE(raise->text(), QStringLiteral("7"));
        }
        m_inst->commit([&](TIniBatch& b) { frame.SaveToSection(b, kSection); });
        // Reading the file back through LoadShippingOptions shows that the saved value is what the
        // frame accepted, or 7 after a refusal.
        QCOMPARE(LoadShippingOptions(TIniFile(m_inst->settingsFile()), kSection).priceUpdatePercent, percent);
    }

    void partPropertiesTickAndSaveInNameOrder()
    {
        // Stored ids 7, 99 and 1; 99 matches none of the 11 criteria, so only Motorcode and
        // Zustand come up checked.
        m_inst->setting(kSection, QStringLiteral("KritList"), QStringLiteral("7,99,1"));
        TPartPropertiesFrame frame(*m_inst->context);
        frame.LoadFromSection(kSection);
        auto* list = child<QListWidget>(frame, "criteriaListWidget");
        QCOMPARE(list->count(), 11);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Einbauposition"));
        QVERIFY2(!(list->item(0)->flags() & Qt::ItemIsEditable), "the names are read-only");
        QCOMPARE(checkedNames(list), (QStringList{"Motorcode", "Zustand"}));
        QCOMPARE(child<QPushButton>(frame, "selectAllButton")->text(), QStringLiteral("alle markieren"));
        QCOMPARE(child<QPushButton>(frame, "selectNoneButton")->text(), QStringLiteral("keine markieren"));

        // Ticking Farbe after the others still stores by name.
        const QList<QListWidgetItem*> farbe = list->findItems(QStringLiteral("Farbe"), Qt::MatchExactly);
        QCOMPARE(farbe.size(), 1);
        farbe.first()->setCheckState(Qt::Checked);
        m_inst->commit([&](TIniBatch& b) { frame.SaveToSection(b, kSection); });
        // Checked entries are saved in name order, Farbe, Motorcode and Zustand, which gives
        // 6,1,7; the unknown 99 is dropped.
        QCOMPARE(m_inst->stored(kSection, "KritList"), QStringLiteral("6,1,7"));

        QTest::mouseClick(child<QPushButton>(frame, "selectAllButton"), Qt::LeftButton);
        QCOMPARE(checkedNames(list).size(), 11);
        // Select all also makes row 0 the current row.
        QCOMPARE(list->currentRow(), 0);
        QTest::mouseClick(child<QPushButton>(frame, "selectNoneButton"), Qt::LeftButton);
        QVERIFY(checkedNames(list).isEmpty());
        m_inst->commit([&](TIniBatch& b) { frame.SaveToSection(b, kSection); });
        // With nothing checked, an empty list is stored.
        QCOMPARE(m_inst->stored(kSection, "KritList"), QString());

        // Release empties the list widget.
        frame.Release();
        QCOMPARE(list->count(), 0);
    }
};

QTEST_MAIN(TestOptionSubFrames)
#include "tst_option_sub_frames.moc"
