/*
 * Tests the eBay option page. It covers the defaults shown for an empty EBay section, controls
 * that are enabled only where they apply, the duration reset when the listing format changes, and
 * unknown stored values that are kept. It also covers the round trip of saved values, the
 * categories button opening the mapping editor, and the vehicle-list sub-page, which depends on
 * the database version. One OptionPageInstallation is shared. init clears its recorded ui and
 * erases the EBay section, so each test starts from defaults. Tests check ui.shown() and
 * ui.messages() to prove whether a message was shown.
 */
#include "app/ini_file.h"
#include "mapping_editor_probe.h"
#include "option_page_installation.h"
#include "options/ebay_option_frame.h"
#include "options/ebay_options.h"
#include "options/option_frames.h"
#include "scripted_user_interaction.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

const QString kSection = QStringLiteral("EBay");

// Selects an entry by its visible text. If the text is absent, QVERIFY2 fails the test and returns
// from this helper only, so the caller goes on with the combo unchanged but already marked failed.
void chooseText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

} // namespace

class TestEbayOptionFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<OptionPageInstallation> m_inst;

    // Erasing the section makes every following load fall back to the page's defaults.
    void clearSection() const { TIniFile(m_inst->settingsFile()).EraseSection(kSection); }

private slots:
    void initTestCase() { OPEN_OPTION_PAGE_INSTALLATION(m_inst); }

    void init()
    {
        m_inst->ui.clear();
        clearSection();
    }
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void emptySectionShowsTheDefaults()
    {
        // The tab texts are checked before LoadOptions, so they come from building the frame
        // alone.
        const auto made = CreateOptionFrame(FormatEBay, *m_inst->context, nullptr);
        auto* frame = qobject_cast<TEbayOptionFrame*>(made.get());
        QVERIFY(frame);
        QCOMPARE(frame->Tag(), 5);
        QCOMPARE(tabTexts(child<QTabWidget>(frame, "pcOptions")),
                 (QStringList{"Allgemein", "Standort", "Verfahrensweise", "Kriterien", "Text"}));
        QCOMPARE(tabTexts(child<QTabWidget>(frame, "pcProcedure")),
                 (QStringList{"Zahlung", "Preisvorschlag", "Versandkosten", "Rücknahme", "Fahrzeugliste"}));
        QCOMPARE(tabTexts(child<QTabWidget>(frame, "pcText")),
                 (QStringList{"Anzeigentitel", "HTML-Formate", "Zahlungsbedingung", "Rücknahme"}));

        frame->LoadOptions(kSection);
        QCOMPARE(child<QComboBox>(frame, "cbSite")->currentText(), QStringLiteral("Deutschland"));
        QCOMPARE(child<QComboBox>(frame, "cbFormat")->currentText(), QStringLiteral("Festpreis"));
        QCOMPARE(child<QComboBox>(frame, "cbCurrency")->currentText(), QStringLiteral("EUR - Euro"));
        QCOMPARE(child<QComboBox>(frame, "cbCounter")->currentText(), QStringLiteral("kein Zähler"));
        QCOMPARE(child<QComboBox>(frame, "cbDuration")->currentText(), QStringLiteral("7 Tage"));
        QCOMPARE(child<QComboBox>(frame, "cbRegion")->currentText(), QStringLiteral("Baden-Württemberg"));
        QCOMPARE(child<QComboBox>(frame, "cbReturnsWithin")->currentText(), QStringLiteral("14 Tagen"));
        QCOMPARE(child<QComboBox>(frame, "cbCountOeNoInTitle")->currentText(), QStringLiteral("1"));
        QCOMPARE(child<QComboBox>(frame, "cbAllowEmptyCategory")->currentText(), QStringLiteral("Nein"));
        QCOMPARE(child<QLineEdit>(frame, "edtLocationCountry")->text(), QStringLiteral("DE"));
        QCOMPARE(child<QListWidget>(frame, "lbTitleFields")->count(), 3);
        QVERIFY(child<QRadioButton>(frame, "rbPaidBy0")->isChecked());
        QVERIFY(!child<QWidget>(frame, "gbCsvOptions")->isVisibleTo(frame));
        // The durations of the listing format only.
        QCOMPARE(child<QComboBox>(frame, "cbDuration")->count(), 5);
        QVERIFY(child<QTabWidget>(frame, "pcProcedure")->isTabVisible(4)); // the fixture's database is new
        // No message may appear while defaults are loaded.
        QVERIFY(m_inst->ui.shown().isEmpty());
        frame->ReleaseOptions();
    }

    // With defaults, cbOnlyWithShippingCost is enabled and both best-offer boxes are disabled.
    // rbKeepPrice disables the first, and cbBestOfferEnabled enables the other two.
    void choicesTakeInputOnlyWhereTheyApply()
    {
        TEbayOptionFrame frame(*m_inst->context);
        frame.LoadOptions(kSection);
        auto* only = child<QCheckBox>(&frame, "cbOnlyWithShippingCost");
        auto* accept = child<QCheckBox>(&frame, "cbAutoAccept");
        auto* decline = child<QCheckBox>(&frame, "cbAutoDecline");
        QVERIFY(only->isEnabled());
        QVERIFY(!accept->isEnabled() && !decline->isEnabled());
        child<QRadioButton>(&frame, "rbKeepPrice")->click();
        QVERIFY(!only->isEnabled());
        child<QCheckBox>(&frame, "cbBestOfferEnabled")->click();
        QVERIFY(accept->isEnabled() && decline->isEnabled());
        frame.ReleaseOptions();
    }

    void changedListingFormatResetsTheDurationOnce()
    {
        TEbayOptionFrame frame(*m_inst->context);
        frame.LoadOptions(kSection);
        auto* format = child<QComboBox>(&frame, "cbFormat");
        auto* duration = child<QComboBox>(&frame, "cbDuration");
        const QString message = m_inst->msg("msgDurationNotInList");

        // The shop offers no 7 days: its first duration is taken, and the user is told once.
        chooseText(format, QStringLiteral("Festpreis im eBay-Shop"));
        QCOMPARE(duration->currentData().toString(), QStringLiteral("30"));
        QCOMPARE(m_inst->ui.messages(), QStringList{message});

        // Fixed price offers 30 days too: kept, nothing said.
        chooseText(format, QStringLiteral("Festpreis"));
        QCOMPARE(duration->currentData().toString(), QStringLiteral("30"));
        QCOMPARE(m_inst->ui.messages().size(), 1);
        QCOMPARE(frame.Options().duration, QStringLiteral("30"));
        frame.ReleaseOptions();
    }

    void storedDurationOfAnotherFormatLoadsSilently()
    {
        // Format 7 with Duration 7 and Site 999 matches no entry in the combos, so both show index
        // -1 and nothing is reported.
        m_inst->setting(kSection, QStringLiteral("Format"), QStringLiteral("7"));
        m_inst->setting(kSection, QStringLiteral("Duration"), QStringLiteral("7"));
        m_inst->setting(kSection, QStringLiteral("Site"), QStringLiteral("999"));
        TEbayOptionFrame frame(*m_inst->context);
        frame.LoadOptions(kSection);
        QVERIFY(m_inst->ui.shown().isEmpty());
        QCOMPARE(child<QComboBox>(&frame, "cbDuration")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(&frame, "cbSite")->currentIndex(), -1);
        // Nothing chosen instead: the stored values stay.
        m_inst->commit([&](TIniBatch& batch) { frame.SaveOptions(batch); });
        QCOMPARE(m_inst->stored(kSection, "Duration"), QStringLiteral("7"));
        QCOMPARE(m_inst->stored(kSection, "Site"), QStringLiteral("999"));
        frame.ReleaseOptions();
    }

    void okStoresWhatThePageShows()
    {
        TEbayOptionFrame frame(*m_inst->context);
        frame.LoadOptions(kSection);
        // Choices are made by visible text, but the values stored are their codes, e.g. Österreich
        // becomes 16, "1 Monat" becomes Days_30 and "Alle" becomes 0.
        chooseText(child<QComboBox>(&frame, "cbSite"), QStringLiteral("Österreich"));
        chooseText(child<QComboBox>(&frame, "cbFormat"), QStringLiteral("Auktion"));
        chooseText(child<QComboBox>(&frame, "cbDuration"), QStringLiteral("10 Tage"));
        chooseText(child<QComboBox>(&frame, "cbRegion"), QStringLiteral("Thüringen"));
        chooseText(child<QComboBox>(&frame, "cbReturnsWithin"), QStringLiteral("1 Monat"));
        chooseText(child<QComboBox>(&frame, "cbAllowEmptyCategory"), QStringLiteral("Ja"));
        chooseText(child<QComboBox>(&frame, "cbCountOeNoInTitle"), QStringLiteral("Alle"));
        child<QLineEdit>(&frame, "edtLocationCity")->setText(QStringLiteral("Gößnitz"));
        child<QRadioButton>(&frame, "rbReferenceCity")->click();
        child<QRadioButton>(&frame, "rbPaidBy3")->click();
        child<QCheckBox>(&frame, "cbAcceptPayPal")->click();
        child<QCheckBox>(&frame, "cbCompatibility")->click();
        child<QComboBox>(&frame, "cbField")->setEditText(QStringLiteral("Türen"));
        child<QPushButton>(&frame, "btnAdd")->click();
        child<QPlainTextEdit>(&frame, "mmPaymentText")->setPlainText(QStringLiteral("Vorkasse\nbar bei Abholung"));
        // The snapshot of Options() taken before saving is compared with a freshly loaded frame
        // below to prove the round trip.
        const TEbayOptions shown = frame.Options();
        m_inst->commit([&](TIniBatch& batch) { frame.SaveOptions(batch); });
        frame.ReleaseOptions();

        QCOMPARE(m_inst->stored(kSection, "Site"), QStringLiteral("16"));
        QCOMPARE(m_inst->stored(kSection, "Format"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(kSection, "Duration"), QStringLiteral("10"));
        QCOMPARE(m_inst->stored(kSection, "LocationRegion"), QStringLiteral("100016"));
        QCOMPARE(m_inst->stored(kSection, "ReturnsWithin"), QStringLiteral("Days_30"));
        QCOMPARE(m_inst->stored(kSection, "AllowEmptyCategory"), QStringLiteral("1"));
        QCOMPARE(m_inst->stored(kSection, "CountOeNoInTitle"), QStringLiteral("0"));
        QCOMPARE(m_inst->stored(kSection, "ShippingCostPaidBy"), QStringLiteral("3"));
        QCOMPARE(m_inst->stored(kSection, "LocationReference"), QStringLiteral("1"));
        // The three default title fields stay, and the added "Türen" is appended as TUEREN.
        QCOMPARE(m_inst->stored(kSection, "TitleFields"), QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ;TUEREN"));
        QCOMPARE(m_inst->stored(kSection, "KritList"), QString()); // the criteria frame wrote its key
        // The payment text is saved to its own file in the data folder, not into the ini section.
        QVERIFY(QFile::exists(m_inst->app->DataFolder() + QStringLiteral("EBaypayment.txt")));

        // Shown again as it was left.
        TEbayOptionFrame again(*m_inst->context);
        again.LoadOptions(kSection);
        QVERIFY(again.Options() == shown);
        QVERIFY(m_inst->ui.shown().isEmpty());
        again.ReleaseOptions();
    }

    void categoriesOpensTheMappingEditor()
    {
        TEbayOptionFrame frame(*m_inst->context);
        frame.LoadOptions(kSection);
        // The click must open the mapping editor on partref.txt under Sys/EBay/ in the prog
        // folder. The path is compared case-insensitively, and no message may be shown.
        const EditorShown shown =
            mappingEditorOpenedBy([&frame] { child<QPushButton>(&frame, "btnCategories")->click(); });
        const QString support = m_inst->prog + QStringLiteral("Sys/EBay/");
        QCOMPARE(shown.mappingFile.compare(support + QStringLiteral("partref.txt"), Qt::CaseInsensitive), 0);
        QCOMPARE(shown.title, QStringLiteral("EBay-Kategorien"));
        QVERIFY(m_inst->ui.shown().isEmpty());
        frame.ReleaseOptions();
    }

    // Older parts databases hold no vehicle lists: the sub-page goes, the key stays as stored.
    void vehicleListPageFollowsTheDatabaseVersion()
    {
        // A second installation whose fixture sets the database version to 226 before opening;
        // DbVersion() confirms the value.
        OptionPageInstallation old({QStringLiteral("UPDATE SYS_CONFIG SET CFG_VALUE = '226' WHERE CFG_ID = 10100")});
        QVERIFY(old.open());
        QCOMPARE(old.data->DbVersion(), 226);
        old.setting(kSection, QStringLiteral("Compatibility"), QStringLiteral("1"));
        TEbayOptionFrame frame(*old.context);
        frame.LoadOptions(kSection);
        // On this version tab 4 (Fahrzeugliste) is hidden, yet saving keeps the stored
        // Compatibility value of 1.
        QVERIFY(!child<QTabWidget>(&frame, "pcProcedure")->isTabVisible(4));
        old.commit([&](TIniBatch& batch) { frame.SaveOptions(batch); });
        QCOMPARE(old.stored(kSection, "Compatibility"), QStringLiteral("1"));
        frame.ReleaseOptions();
    }
};

QTEST_MAIN(TestEbayOptionFrame)
#include "tst_ebay_option_frame.moc"
