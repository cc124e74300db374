/*
 * Tests reading typed numbers against a rule with ParseTypedNumber, refusal sentences from
 * TypedNumberMessage, and formatting with TypedNumberText. Each read carries either a value, with
 * an empty message key, or the key naming why it was refused. The parse table runs once under a
 * German default locale and once under C, so the reading must give the same result under both.
 * TypedNumberMessage turns a refusal into German text using the message file given to it.
 * TypedNumberText has to produce text that the same rule reads back to the shown number.
 */
#include "app/typed_number.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

namespace {

// The sentence tests pass this path to TypedNumberMessage, so the file has to sit next to the test
// executable.
QString installedMessageFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini");
}

// Any name other than the three checked, "price" included, falls back to Price.
TypedNumberRule ruleNamed(const QString& name)
{
    if (name == QLatin1String("percent")) {
        return TypedNumberRules::Percent;
    }
    if (name == QLatin1String("whole")) {
        return TypedNumberRules::WholeAmount;
    }
    if (name == QLatin1String("signed")) {
        // Built in place for the rows that allow negatives: under it "-2,5" reads as -2.5 and "-0"
        // as 0, while Price refuses "-5" with msgAmountNegative.
        return TypedNumberRule{2, 1000, true};
    }
    return TypedNumberRules::Price;
}

} // namespace

class TestTypedNumber : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test row, so a default locale set by readsTheSameUnderEveryLocale never
    // carries into the next row or test function.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void readsTheSameUnderEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("value");    // when accepted
        QTest::addColumn<QString>("refusal"); // message key when refused

        // One parse row; value matters only when refusal is empty, otherwise refusal holds the
        // message key the read must carry.
        struct Case
        {
            const char* name;
            const char* text;
            const char* rule;
            double value;
            const char* refusal;
        };
        // clang-format off
        const Case cases[] = {
            {"comma decimals",               "29,90",          "price",   29.90,       ""},
            {"point decimals",               "29.90",          "price",   29.90,       ""},
            {"whole number",                 "29",             "price",   29,          ""},
            {"one decimal",                  "0,5",            "price",   0.5,         ""},
            {"no digit before separator",    ",5",             "price",   0.5,         ""},
            {"separator at the end",         "29.",            "price",   29,          ""},
            {"blanks around",                " 29,90 ",        "price",   29.90,       ""},
            {"zero",                         "0",              "price",   0,           ""},
            {"largest price",                "99999999,99",    "price",   99999999.99, ""},
            {"german thousands and decimals","1.234,56",       "price",   0,           "msgAmountSeparators"},
            {"english thousands and decimals","1,234.56",      "price",   0,           "msgAmountSeparators"},
            {"two commas",                   "1,2,3",          "price",   0,           "msgAmountSeparators"},
            {"thousands point alone",        "1.234",          "price",   0,           "msgAmountDecimals"},
            {"thousands comma alone",        "1,234",          "price",   0,           "msgAmountDecimals"},
            {"three decimals",               "29,905",         "price",   0,           "msgAmountDecimals"},
            {"negative",                     "-5",             "price",   0,           "msgAmountNegative"},
            {"letters",                      "abc",            "price",   0,           "msgAmountNotNumber"},
            {"currency sign",                "29,90 €",        "price",   0,           "msgAmountNotNumber"},
            {"blank inside",                 "1 234",          "price",   0,           "msgAmountNotNumber"},
            {"exponent",                     "1e3",            "price",   0,           "msgAmountNotNumber"},
            {"plus sign",                    "+5",             "price",   0,           "msgAmountNotNumber"},
            {"separator only",               ",",              "price",   0,           "msgAmountNotNumber"},
            {"empty",                        "",               "price",   0,           "msgAmountEmpty"},
            {"blanks only",                  "   ",            "price",   0,           "msgAmountEmpty"},
            {"more than the column holds",   "100000000",      "price",   0,           "msgAmountTooLarge"},
            {"far more than a double holds", "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                                             "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                                             "9999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                                             "9999999999999999999999999999999999999999999999999999999999999999999999999999999999",
                                                               "price",   0,           "msgAmountTooLarge"},
            {"percent with decimals",        "2,5",            "percent", 2.5,         ""},
            {"percent at its maximum",       "1000",           "percent", 1000,        ""},
            {"percent above its maximum",    "1000,01",        "percent", 0,           "msgAmountTooLarge"},
            {"whole amount",                 "250",            "whole",   250,         ""},
            {"whole amount with cents",      "29,90",          "whole",   0,           "msgAmountWhole"},
            {"whole amount with thousands",  "1.000",          "whole",   0,           "msgAmountWhole"},
            {"negative where allowed",       "-2,5",           "signed",  -2.5,        ""},
            {"minus zero",                   "-0",             "signed",  0,           ""},
            {"minus without digits",         "-",              "signed",  0,           "msgAmountNotNumber"},
        };
        // clang-format on
        for (const char* locale : {"de_DE", "C"}) {
            // Every case is added once per locale, and the row name ends with the locale, for
            // example "comma decimals, de_DE" and "comma decimals, C", so a failure shows which
            // locale broke it.
            for (const Case& c : cases) {
                QTest::addRow("%s, %s", c.name, locale)
                    << QString::fromLatin1(locale) << QString::fromUtf8(c.text) << QString::fromLatin1(c.rule)
                    << c.value << QString::fromLatin1(c.refusal);
            }
        }
    }

    void readsTheSameUnderEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, rule);
        QFETCH(double, value);
        QFETCH(QString, refusal);
        QLocale::setDefault(QLocale(locale));

        // The separator is judged from the text, not the locale. "1.234" is read with the point as
        // decimal separator under both locales, so its three decimals exceed Price's two and it
        // gets msgAmountDecimals rather than 1234. "1.234,56" mixes two separators and gets
        // msgAmountSeparators.
        const TypedNumber read = ParseTypedNumber(text, ruleNamed(rule));
        // The key is checked first, so an accepted read must also have an empty key and not only a
        // value.
        QCOMPARE(read.messageKey, refusal);
        QCOMPARE(read.Accepted(), refusal.isEmpty());
        if (read.Accepted()) {
            // The value is read only for accepted rows, so the 0 in refusal rows is never
            // compared. QCOMPARE on doubles allows a small relative difference, so 29.90 parsed
            // from text matches the literal.
            QCOMPARE(*read.value, value);
        }
    }

    // Each shows value is a fragment of the German sentence for one refusal. Typed text is quoted
    // back in German quotation marks, and limits such as the number of decimals come from the
    // rule.
    void refusalsReadAsGermanSentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("shows"); // a part of the message

        // clang-format off
        QTest::newRow("the typed text")     << "29,9O"    << "price" << "„29,9O“ ist keine Zahl";
        QTest::newRow("two separators")     << "1.234,56" << "price" << "„1.234,56“ enthält mehr als ein Trennzeichen";
        QTest::newRow("decimals allowed")   << "1.234"    << "price" << "höchstens 2 Nachkommastellen";
        QTest::newRow("whole numbers only") << "2,5"      << "whole" << "nur eine ganze Zahl";
        QTest::newRow("negative")           << "-1"       << "price" << "Negative Werte";
        // clang-format on
    }

    void refusalsReadAsGermanSentences()
    {
        QFETCH(QString, text);
        QFETCH(QString, rule);
        QFETCH(QString, shows);
        // The refusal goes straight from ParseTypedNumber into TypedNumberMessage, together with
        // the message file path.
        const QString message = TypedNumberMessage(ParseTypedNumber(text, ruleNamed(rule)), installedMessageFile());
        QVERIFY2(message.contains(shows), qPrintable(message));
        // Besides its own reason, every refusal sentence must also say that the earlier value is
        // kept.
        QVERIFY2(message.contains(QStringLiteral("Der bisherige Wert bleibt erhalten.")), qPrintable(message));
    }

    // "123456789" exceeds Price's maximum. The message must name that maximum with the system
    // locale's decimal point, so a German system shows 99999999,99 and an English one 99999999.99.
    void maximumIsNamedInTheSystemsNotation()
    {
        const QString message = TypedNumberMessage(
            ParseTypedNumber(QStringLiteral("123456789"), TypedNumberRules::Price), installedMessageFile());
        const QString maximum = QStringLiteral("99999999") + QLocale::system().decimalPoint() + QStringLiteral("99");
        QVERIFY2(message.contains(QStringLiteral("höchstens ") + maximum), qPrintable(message));
    }

    // allDecimals true pads to the rule's full decimal count, so 29.9 gives "29.90", and rounds,
    // so 35.6881 gives "35.69". False drops trailing zeros, so 7.0 gives "7".
    void shownTextReadsBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("allDecimals");
        QTest::addColumn<QString>("shown"); // "." standing for the system's decimal separator

        // clang-format off
        QTest::newRow("price")             << 29.9     << "price"   << true  << "29.90";
        QTest::newRow("price rounded")     << 35.6881  << "price"   << true  << "35.69";
        QTest::newRow("large price")       << 1234567.5 << "price"  << true  << "1234567.50";
        QTest::newRow("percent")           << 2.5      << "percent" << false << "2.5";
        QTest::newRow("whole percent")     << 7.0      << "percent" << false << "7";
        QTest::newRow("whole amount")      << 250.0    << "whole"   << false << "250";
        // clang-format on
    }

    void shownTextReadsBack()
    {
        QFETCH(double, value);
        QFETCH(QString, rule);
        QFETCH(bool, allDecimals);
        QFETCH(QString, shown);
        const QString text = TypedNumberText(value, ruleNamed(rule), allDecimals);
        QCOMPARE(text, shown.replace(QLatin1Char('.'), QLocale::system().decimalPoint()));
        const TypedNumber back = ParseTypedNumber(text, ruleNamed(rule));
        // The formatted text must pass the same rule it was made for.
        QVERIFY(back.Accepted());
        // The read-back value is compared with the shown digits, not with value, so 35.69 is
        // expected back rather than 35.6881.
        QCOMPARE(*back.value, shown.replace(QLocale::system().decimalPoint(), QStringLiteral(".")).toDouble());
    }
};

QTEST_GUILESS_MAIN(TestTypedNumber)
#include "tst_typed_number.moc"
