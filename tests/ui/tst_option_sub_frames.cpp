#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "options/ftp_option_frame.h"
#include "options/part_properties_frame.h"
#include "options/shipping_frame.h"
#include "scripted_user_interaction.h"
#include "test_files.h"
#include "test_installation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

const QString kSection = QStringLiteral("Motoso");

template <typename T> T* child(QWidget& frame, const char* name)
{
    T* widget = frame.findChild<T*>(QLatin1String(name));
    if (widget == nullptr) {
        qFatal("no %s", name);
    }
    return widget;
}

QString stored(const TestInstallation& inst, const char* key)
{
    return TIniFile(inst.app->SettingsFile()).ReadString(kSection, QLatin1String(key), QStringLiteral("<fehlt>"));
}

void commit(const TestInstallation& inst, const std::function<void(TIniBatch&)>& save)
{
    TIniBatch batch(inst.app->SettingsFile());
    save(batch);
    batch.Commit();
}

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

    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<OptionContext> m_context;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(FixtureDb::generatorPath())) {
            QSKIP("the fixture generator is not built");
        }
        m_inst = std::make_unique<TestInstallation>();
        QVERIFY(m_inst->connect());
        m_context = std::make_unique<OptionContext>(OptionContext{*m_inst->app, *m_inst->data, m_inst->ui});
    }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void ftpFrameLoadsDefaultsAndSavesIntoTheBatch()
    {
        TIniFile(m_inst->app->SettingsFile()).EraseSection(kSection);
        TFTPOptionFrame frame(*m_context);
        frame.LoadFromSection(kSection);
        auto* type = child<QComboBox>(frame, "cbFTPTyp");
        QCOMPARE(type->count(), 2);
        QCOMPARE(type->itemText(0), QStringLiteral("FTP"));
        QCOMPARE(type->itemText(1), QStringLiteral("FTPS (FTP über TLS)"));
        QCOMPARE(type->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>(frame, "edtFTPUserName")->text(), QString());
        QCOMPARE(child<QLineEdit>(frame, "edtFTPPwd")->text(), QString());
        QCOMPARE(child<QLineEdit>(frame, "edtFTPServer")->text(), QString());
        QCOMPARE(child<QLineEdit>(frame, "edtFTPPort")->text(), QStringLiteral("21"));
        QCOMPARE(child<QLineEdit>(frame, "edtFTPFolder")->text(), QStringLiteral("/"));
        QVERIFY(child<QCheckBox>(frame, "cbFtpAutoStart")->isChecked());
        QVERIFY(child<QCheckBox>(frame, "cbPassivMode")->isChecked());
        QVERIFY2(!child<QLineEdit>(frame, "edtFTPCAFile")->isEnabled(), "the CA file matters only for FTPS");

        type->setCurrentIndex(1);
        QVERIFY(child<QLineEdit>(frame, "edtFTPCAFile")->isEnabled());
        child<QLineEdit>(frame, "edtFTPUserName")->setText(QStringLiteral("händler"));
        QTest::keyClicks(child<QLineEdit>(frame, "edtFTPPwd"), QStringLiteral("Geheim!"));
        QTest::keyClicks(child<QLineEdit>(frame, "edtFTPServer"), QStringLiteral("ftp.example.org"));
        child<QLineEdit>(frame, "edtFTPPort")->clear();
        QTest::keyClicks(child<QLineEdit>(frame, "edtFTPPort"), QStringLiteral("990"));
        child<QCheckBox>(frame, "cbPassivMode")->setChecked(false);

        // The CA file through the file choice.
        m_inst->ui.queueChoice(QStringLiteral("/etc/ssl/portal.pem"));
        QTest::mouseClick(child<QToolButton>(frame, "btnFTPCAFile"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(frame, "edtFTPCAFile")->text(), QStringLiteral("/etc/ssl/portal.pem"));

        TIniBatch batch(m_inst->app->SettingsFile());
        frame.SaveToSection(batch, kSection);
        QCOMPARE(stored(*m_inst, "ftpServer"), QStringLiteral("<fehlt>")); // nothing before the commit
        batch.Commit();
        QCOMPARE(stored(*m_inst, "FTPTyp"), QStringLiteral("1"));
        QCOMPARE(stored(*m_inst, "ftpUserName"), QStringLiteral("händler"));
        QCOMPARE(stored(*m_inst, "ftpPassword"),
                 ScramblePassword(QStringLiteral("Geheim!"), m_inst->app->PasswordKey()));
        QVERIFY(!readFile(m_inst->app->SettingsFile()).contains("Geheim!"));
        QCOMPARE(stored(*m_inst, "ftpServer"), QStringLiteral("ftp.example.org"));
        QCOMPARE(stored(*m_inst, "ftpPort"), QStringLiteral("990"));
        QCOMPARE(stored(*m_inst, "ftpFolder"), QStringLiteral("/"));
        QCOMPARE(stored(*m_inst, "ftpAutoStart"), QStringLiteral("1"));
        QCOMPARE(stored(*m_inst, "ftpPassivMode"), QStringLiteral("0"));
        QCOMPARE(stored(*m_inst, "ftpCAFile"), QStringLiteral("/etc/ssl/portal.pem"));

        // A second frame shows what was stored.
        TFTPOptionFrame again(*m_context);
        again.LoadFromSection(kSection);
        QCOMPARE(again.Options(), frame.Options());
        QCOMPARE(child<QLineEdit>(again, "edtFTPPwd")->text(), QStringLiteral("Geheim!"));
    }

    void passwordIsShownOnlyWhileTheButtonIsDown()
    {
        TFTPOptionFrame frame(*m_context);
        auto* password = child<QLineEdit>(frame, "edtFTPPwd");
        auto* button = child<QToolButton>(frame, "btnPWD");
        QCOMPARE(button->text(), QStringLiteral("?"));
        password->setText(QStringLiteral("abc"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->displayText(), QStringLiteral("***"));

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
        QTest::newRow("digits+letter") << QStringLiteral("21a")    << QStringLiteral("21");
        QTest::newRow("zero")          << QStringLiteral("0")      << QString();
        QTest::newRow("70000")         << QStringLiteral("70000")  << QStringLiteral("7000");
        QTest::newRow("65536")         << QStringLiteral("65536")  << QStringLiteral("6553");
        QTest::newRow("65535")         << QStringLiteral("65535")  << QStringLiteral("65535");
        QTest::newRow("minus")         << QStringLiteral("-1")     << QStringLiteral("1");
        // clang-format on
    }

    void portFieldTakesOnlyPortNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TFTPOptionFrame frame(*m_context);
        auto* port = child<QLineEdit>(frame, "edtFTPPort");
        port->clear();
        QTest::keyClicks(port, typed);
        QCOMPARE(port->text(), shown);
        // Whatever is left that is no port (an empty field) is saved as 21.
        QCOMPARE(frame.Options().port, shown.isEmpty() ? 21 : shown.toInt());
    }

    void storedPortThatIsNoPortShows21()
    {
        m_inst->setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("abc"));
        TFTPOptionFrame frame(*m_context);
        frame.LoadFromSection(kSection);
        QCOMPARE(child<QLineEdit>(frame, "edtFTPPort")->text(), QStringLiteral("21"));
    }

    void shippingGroupFollowsTheChoices()
    {
        TIniFile(m_inst->app->SettingsFile()).EraseSection(kSection);
        TShippingFrame frame(*m_context);
        frame.LoadFromSection(kSection);
        auto* only = child<QRadioButton>(frame, "rbOnlyPartsWithShippingCosts");
        auto* all = child<QRadioButton>(frame, "rbAllParts");
        auto* group = child<QGroupBox>(frame, "gbNoShippingCosts");
        auto* free = child<QRadioButton>(frame, "rbNoShippingCosts");
        auto* byPrice = child<QRadioButton>(frame, "rbShippingCostsByPrice");
        auto* raise = child<QSpinBox>(frame, "edtPriceUpdatePercent");
        auto* percent = child<QSpinBox>(frame, "edtShippingCostsPercent");
        QCOMPARE(only->text(), QStringLiteral("nur Ersatzteile mit Versandkosten exportieren"));
        QCOMPARE(group->title(), QStringLiteral(" Verfahrensweise für Ersatzteile ohne Versandkosten"));
        QVERIFY(only->isChecked());
        QVERIFY(!group->isEnabled());
        QVERIFY(free->isChecked());

        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(group->isEnabled());
        QVERIFY(raise->isEnabled());
        QVERIFY(!percent->isEnabled());
        QTest::mouseClick(byPrice, Qt::LeftButton);
        QVERIFY(!raise->isEnabled());
        QVERIFY(percent->isEnabled());
        percent->setValue(12);

        m_inst->setting(kSection, QStringLiteral("PriceUpdatePercent"), QStringLiteral("3"));
        commit(*m_inst, [&](TIniBatch& b) { frame.SaveToSection(b, kSection); });
        QCOMPARE(stored(*m_inst, "OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        QCOMPARE(stored(*m_inst, "NoShippingCosts"), QStringLiteral("0"));
        QCOMPARE(stored(*m_inst, "ShippingCostsPercent"), QStringLiteral("12"));
        QCOMPARE(stored(*m_inst, "PriceUpdatePercent"), QStringLiteral("3"));

        TShippingFrame again(*m_context);
        again.LoadFromSection(kSection);
        QVERIFY(child<QRadioButton>(again, "rbAllParts")->isChecked());
        QVERIFY(child<QGroupBox>(again, "gbNoShippingCosts")->isEnabled());
        QVERIFY(child<QRadioButton>(again, "rbShippingCostsByPrice")->isChecked());
        QCOMPARE(child<QSpinBox>(again, "edtShippingCostsPercent")->value(), 12);

        // Back to "only with shipping costs": the group is disabled and only that key is written.
        QTest::mouseClick(child<QRadioButton>(again, "rbOnlyPartsWithShippingCosts"), Qt::LeftButton);
        QVERIFY(!child<QGroupBox>(again, "gbNoShippingCosts")->isEnabled());
        m_inst->setting(kSection, QStringLiteral("NoShippingCosts"), QStringLiteral("1"));
        commit(*m_inst, [&](TIniBatch& b) { again.SaveToSection(b, kSection); });
        QCOMPARE(stored(*m_inst, "OnlyPartsWithShippingCosts"), QStringLiteral("1"));
        QCOMPARE(stored(*m_inst, "NoShippingCosts"), QStringLiteral("1"));
        QCOMPARE(stored(*m_inst, "ShippingCostsPercent"), QStringLiteral("12"));
    }

    void partPropertiesTickAndSaveInNameOrder()
    {
        m_inst->setting(kSection, QStringLiteral("KritList"), QStringLiteral("7,99,1"));
        TPartPropertiesFrame frame(*m_context);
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
        commit(*m_inst, [&](TIniBatch& b) { frame.SaveToSection(b, kSection); });
        QCOMPARE(stored(*m_inst, "KritList"), QStringLiteral("6,1,7"));

        QTest::mouseClick(child<QPushButton>(frame, "selectAllButton"), Qt::LeftButton);
        QCOMPARE(checkedNames(list).size(), 11);
        QCOMPARE(list->currentRow(), 0);
        QTest::mouseClick(child<QPushButton>(frame, "selectNoneButton"), Qt::LeftButton);
        QVERIFY(checkedNames(list).isEmpty());
        commit(*m_inst, [&](TIniBatch& b) { frame.SaveToSection(b, kSection); });
        QCOMPARE(stored(*m_inst, "KritList"), QString());

        frame.Release();
        QCOMPARE(list->count(), 0);
    }
};

QTEST_MAIN(TestOptionSubFrames)
#include "tst_option_sub_frames.moc"
