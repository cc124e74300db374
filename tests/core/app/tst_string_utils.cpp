/*
 * Table-driven tests for string helpers: separated token lists, joining, padding, path endings,
 * word capitalising, variable names from labels, amount formatting and INI bool access. The token
 * functions share one counting rule: n separators make n+1 tokens, except that empty text has
 * none. Their rows pin what happens on empty text, empty tokens, indexes past the end or below
 * zero, and non-ASCII text. FormatAmount is checked for rounding, sign, size and special values,
 * and for output that does not follow the Qt or C locale. The INI tests use real files in a
 * temporary folder.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/string_utils.h"
#include "app/win1252.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <limits>

class TestStringUtils : public QObject
{
    Q_OBJECT

private slots:
    // Empty text is the one exception to separators plus one: ";" is two empty tokens and "a;b;"
    // is three, the last one empty. A blank is a token, not empty text.
    void tokenCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("empty text")            << QString()                  << 0;
        QTest::newRow("no separator")          << QStringLiteral("abc")      << 1;
        QTest::newRow("lone separator")        << QStringLiteral(";")        << 2;
        QTest::newRow("three tokens")          << QStringLiteral("a;b;c")    << 3;
        QTest::newRow("empty tokens count")    << QStringLiteral(";;")       << 3;
        QTest::newRow("trailing separator")    << QStringLiteral("a;b;")     << 3;
        QTest::newRow("blank is a token")      << QStringLiteral(" ")        << 1;
        // clang-format on
    }

    void tokenCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(TokenCount(text, QLatin1Char(';')), count);
    }

    // The index is zero-based and blanks around a token are kept. Any index outside the tokens,
    // negative ones included, gives an empty string, the same as an empty token.
    void getToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("token");
        // clang-format off
        QTest::newRow("first")                 << QStringLiteral("a;b;c")    << 0  << QStringLiteral("a");
        QTest::newRow("middle")                << QStringLiteral("a;b;c")    << 1  << QStringLiteral("b");
        QTest::newRow("last")                  << QStringLiteral("a;b;c")    << 2  << QStringLiteral("c");
        QTest::newRow("past the end")          << QStringLiteral("a;b;c")    << 3  << QString();
        QTest::newRow("far past the end")      << QStringLiteral("a;b;c")    << 10 << QString();
        QTest::newRow("whole text at 0")       << QStringLiteral("abc")      << 0  << QStringLiteral("abc");
        QTest::newRow("none at 1")             << QStringLiteral("abc")      << 1  << QString();
        QTest::newRow("empty middle token")    << QStringLiteral("a;;c")     << 1  << QString();
        QTest::newRow("after trailing sep")    << QStringLiteral("a;")       << 1  << QString();
        QTest::newRow("longer tokens")         << QStringLiteral("Tür;Größe;€ 5") << 2 << QStringLiteral("€ 5");
        QTest::newRow("blanks kept")           << QStringLiteral(" a ; b ")  << 1  << QStringLiteral(" b ");
        QTest::newRow("negative index")        << QStringLiteral("a;b")      << -1 << QString();
        QTest::newRow("empty text")            << QString()                  << 0  << QString();
        // clang-format on
    }

    void getToken()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, token);
        QCOMPARE(GetToken(text, QLatin1Char(';'), index), token);
    }

    // Blanks around the digits are trimmed. An empty, all-blank or missing token gives -1 instead
    // of an error, so -1 stands for no value.
    void getTokenInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        // clang-format off
        QTest::newRow("plain")                 << QStringLiteral("4;12;7")     << 1 << 12;
        // " 12 " reads as 12; only blanks between digits are refused.
        QTest::newRow("between blanks")        << QStringLiteral("4; 12 ;7")   << 1 << 12;
        QTest::newRow("negative")              << QStringLiteral("-5")         << 0 << -5;
        QTest::newRow("empty token")           << QStringLiteral("4;;7")       << 1 << -1;
        QTest::newRow("blank token")           << QStringLiteral("4;   ;7")    << 1 << -1;
        QTest::newRow("missing token")         << QStringLiteral("4")          << 3 << -1;
        QTest::newRow("zero")                  << QStringLiteral("0")          << 0 << 0;
        // clang-format on
    }

    void getTokenInt()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(int, value);
        QCOMPARE(GetTokenInt(text, QLatin1Char(';'), index), value);
    }

    // Every row must throw AppError whose message quotes the token. The rows are letters, digits
    // followed by a letter, a decimal point, a blank inside, and 99999999999, which is beyond the
    // int range.
    void getTokenIntRejectsNonNumbers_data()
    {
        QTest::addColumn<QString>("token");
        // clang-format off
        QTest::newRow("word")                  << QStringLiteral("abc");
        QTest::newRow("digits and letters")    << QStringLiteral("12a");
        QTest::newRow("decimal")               << QStringLiteral("1.5");
        QTest::newRow("inner blank")           << QStringLiteral("1 2");
        QTest::newRow("too large")             << QStringLiteral("99999999999");
        // clang-format on
    }

    void getTokenIntRejectsNonNumbers()
    {
        QFETCH(QString, token);
        try {
            // The "1;" prefix puts the tested token at index 1, so it is not the whole text.
            GetTokenInt(QStringLiteral("1;") + token, QLatin1Char(';'), 1);
            QFAIL("no error for a non-numeric token");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), QStringLiteral("'%1' ist kein gültiger Ganzzahlwert").arg(token));
        }
    }

    // The old token is replaced whole, whatever its length. Past the end, empty tokens are added
    // first: index 4 on "a;b;c" adds one empty token at 3, giving "a;b;c;;X", and index 2 on empty
    // text gives ";;X". A negative index leaves the text as it was.
    void setToken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("middle")                << QStringLiteral("a;b;c")    << 1  << QStringLiteral("a;X;c");
        QTest::newRow("first")                 << QStringLiteral("a;b;c")    << 0  << QStringLiteral("X;b;c");
        QTest::newRow("last")                  << QStringLiteral("a;b;c")    << 2  << QStringLiteral("a;b;X");
        QTest::newRow("past the end")          << QStringLiteral("a;b;c")    << 4  << QStringLiteral("a;b;c;;X");
        QTest::newRow("just past the end")     << QStringLiteral("a;b;c")    << 3  << QStringLiteral("a;b;c;X");
        QTest::newRow("empty text")            << QString()                  << 2  << QStringLiteral(";;X");
        QTest::newRow("empty text index 0")    << QString()                  << 0  << QStringLiteral("X");
        QTest::newRow("empty token replaced")  << QStringLiteral("a;;c")     << 1  << QStringLiteral("a;X;c");
        QTest::newRow("after trailing sep")    << QStringLiteral("a;")       << 1  << QStringLiteral("a;X");
        QTest::newRow("longer old token")      << QStringLiteral("a;bbbb;c") << 1  << QStringLiteral("a;X;c");
        QTest::newRow("negative index")        << QStringLiteral("a;b")      << -1 << QStringLiteral("a;b");
        // clang-format on
    }

    void setToken()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, result);
        // SetToken changes text in place; the check is on the same variable.
        SetToken(text, QStringLiteral("X"), QLatin1Char(';'), index);
        QCOMPARE(text, result);
    }

    // Traced: index 3 on empty text gives "|||drei", index 1 gives "|eins||drei", and clearing 3
    // gives "|eins||". Setting "x|y" at 0 splits it into two tokens, so "eins" moves from index 1
    // to 2 and the count becomes 5.
    void setTokenThenGetTokenAgree()
    {
        QString text;
        SetToken(text, QStringLiteral("drei"), QLatin1Char('|'), 3);
        SetToken(text, QStringLiteral("eins"), QLatin1Char('|'), 1);
        SetToken(text, QString(), QLatin1Char('|'), 3);
        SetToken(text, QStringLiteral("x|y"), QLatin1Char('|'), 0); // a separator in the token adds a token
        QCOMPARE(text, QStringLiteral("x|y|eins||"));
        QCOMPARE(TokenCount(text, QLatin1Char('|')), 5);
        QCOMPARE(GetToken(text, QLatin1Char('|'), 2), QStringLiteral("eins"));
    }

    // Empty items are kept between separators. A list of one empty item joins to empty text, the
    // same as an empty list, and TokenCount of that text is 0, not 1.
    void joinList_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("empty list")            << QStringList()                                  << QString();
        QTest::newRow("one empty item")        << QStringList{QString()}                         << QString();
        QTest::newRow("one item")              << QStringList{QStringLiteral("a")}               << QStringLiteral("a");
        QTest::newRow("three items")           << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << QStringLiteral("a;b;c");
        QTest::newRow("empty items kept")      << QStringList{QString(), QStringLiteral("b"), QString()} << QStringLiteral(";b;");
        // clang-format on
    }

    void joinList()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QCOMPARE(JoinList(items, QLatin1Char(';')), text);
    }

    // Fills on the left up to width and never cuts a longer text. A width of zero or below leaves
    // the text as it was.
    void padLeft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("padded")                << QStringLiteral("4711")     << 10 << QStringLiteral("0000004711");
        QTest::newRow("exact width")           << QStringLiteral("123")      << 3  << QStringLiteral("123");
        QTest::newRow("never cut")             << QStringLiteral("12345")    << 3  << QStringLiteral("12345");
        QTest::newRow("empty text")            << QString()                  << 3  << QStringLiteral("000");
        QTest::newRow("zero width")            << QStringLiteral("7")        << 0  << QStringLiteral("7");
        QTest::newRow("negative width")        << QStringLiteral("7")        << -4 << QStringLiteral("7");
        // clang-format on
    }

    void padLeft()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, result);
        QCOMPARE(PadLeft(text, width, QLatin1Char('0')), result);
    }

    void smallTextFunctions()
    {
        // A count of zero or below gives empty text, and the character may be outside Latin-1.
        QCOMPARE(RepeatChar(3, QLatin1Char('-')), QStringLiteral("---"));
        QCOMPARE(RepeatChar(0, QLatin1Char('-')), QString());
        QCOMPARE(RepeatChar(-2, QLatin1Char('-')), QString());
        QCOMPARE(RepeatChar(2, QChar(0x20AC)), QStringLiteral("€€"));

        QCOMPARE(ReplaceChar(QStringLiteral("a,b,,c"), QLatin1Char(','), QLatin1Char(';')), QStringLiteral("a;b;;c"));
        QCOMPARE(ReplaceChar(QStringLiteral("abc"), QLatin1Char('x'), QLatin1Char('y')), QStringLiteral("abc"));

        // IsBlank is true for empty text and for spaces only.
        QVERIFY(IsBlank(QString()));
        QVERIFY(IsBlank(QStringLiteral("   ")));
        QVERIFY(!IsBlank(QStringLiteral(" a ")));
        QVERIFY(!IsBlank(QStringLiteral("\t"))); // only blanks are blank

        // HasDigit looks for the ASCII digits 0 to 9 only.
        QVERIFY(HasDigit(QStringLiteral("ABC1D")));
        QVERIFY(HasDigit(QStringLiteral("9")));
        QVERIFY(!HasDigit(QStringLiteral("Größe")));
        QVERIFY(!HasDigit(QString()));
        QVERIFY(!HasDigit(QStringLiteral("\u00B2\u0663"))); // superscript two, Arabic-Indic three
    }

    // Each function looks only for its own character at the end. So "C:\Daten\" still gets a slash
    // and "/srv/" still gets a backslash, while empty or blank text just gets the character.
    void addBackslashAndSlash_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("backslashed");
        QTest::addColumn<QString>("slashed");
        // clang-format off
        QTest::newRow("empty")                 << QString()                  << QStringLiteral("\\")      << QStringLiteral("/");
        QTest::newRow("three blanks")          << QStringLiteral("   ")      << QStringLiteral("   \\")   << QStringLiteral("   /");
        QTest::newRow("folder")                << QStringLiteral("C:\\Daten") << QStringLiteral("C:\\Daten\\") << QStringLiteral("C:\\Daten/");
        QTest::newRow("ends in backslash")     << QStringLiteral("C:\\Daten\\") << QStringLiteral("C:\\Daten\\") << QStringLiteral("C:\\Daten\\/");
        QTest::newRow("ends in slash")         << QStringLiteral("/srv/")    << QStringLiteral("/srv/\\") << QStringLiteral("/srv/");
        QTest::newRow("lone backslash")        << QStringLiteral("\\")       << QStringLiteral("\\")      << QStringLiteral("\\/");
        // clang-format on
    }

    void addBackslashAndSlash()
    {
        QFETCH(QString, text);
        QFETCH(QString, backslashed);
        QFETCH(QString, slashed);
        QCOMPARE(AddBackslash(text), backslashed);
        QCOMPARE(AddSlash(text), slashed);
    }

    // With a minimum of 3, only words longer than three letters change: the first character stays
    // as it is and the rest is lowered, umlauts included. Words with a digit stay as they are.
    // Words are split at spaces only, so a hyphenated or tab-joined run is one word:
    // "ABS-STEUERGERÄT" becomes "Abs-steuergerät" and "TÜR\tHINTEN" becomes "Tür\thinten". Runs of
    // spaces are kept.
    void capitalizeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("title")                 << QStringLiteral("BREMSSATTEL VORNE LINKS VW") << QStringLiteral("Bremssattel Vorne Links VW");
        QTest::newRow("umlaut lowered")        << QStringLiteral("ABS-STEUERGERÄT 3B0")        << QStringLiteral("Abs-steuergerät 3B0");
        QTest::newRow("all umlauts")           << QStringLiteral("ÖLKÜHLER ÄUSSERE")          << QStringLiteral("Ölkühler Äussere");
        QTest::newRow("short words kept")      << QStringLiteral("VW A4 ABS")                  << QStringLiteral("VW A4 ABS");
        QTest::newRow("four letters changed")  << QStringLiteral("AUDI")                       << QStringLiteral("Audi");
        QTest::newRow("word with digit kept")  << QStringLiteral("ABC1D")                      << QStringLiteral("ABC1D");
        // The first character is never raised, so "bREMSE" comes out all lower case.
        QTest::newRow("first char unchanged")  << QStringLiteral("bREMSE")                     << QStringLiteral("bremse");
        QTest::newRow("runs of blanks kept")   << QStringLiteral("  TÜREN   HINTEN ")          << QStringLiteral("  Türen   Hinten ");
        QTest::newRow("empty")                 << QString()                                    << QString();
        QTest::newRow("tab is no separator")   << QStringLiteral("TÜR\tHINTEN")                << QStringLiteral("Tür\thinten");
        // clang-format on
    }

    void capitalizeWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(CapitalizeWords(text, 3), result);
    }

    void capitalizeWordsHonoursTheMinimumLength()
    {
        // A word whose length equals the minimum stays as it is. With a minimum of 0 every word
        // changes, yet one-letter words have nothing after the first character to lower.
        QCOMPARE(CapitalizeWords(QStringLiteral("AUDI OPEL"), 4), QStringLiteral("AUDI OPEL"));
        QCOMPARE(CapitalizeWords(QStringLiteral("AUDI OPEL"), 0), QStringLiteral("Audi Opel"));
        QCOMPARE(CapitalizeWords(QStringLiteral("A B"), 0), QStringLiteral("A B"));
    }

    // Spaces and the listed punctuation are dropped. German umlauts and ß become two letters, as
    // in "Länge" to "Laenge". Other accented letters, digits, the kept punctuation and a tab stay
    // as they are.
    void makeVarName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("parentheses and ß")     << QStringLiteral("Farbe (außen)")   << QStringLiteral("Farbeaussen");
        QTest::newRow("hyphen and ü")          << QStringLiteral("Türen-Anzahl")    << QStringLiteral("TuerenAnzahl");
        QTest::newRow("ä")                     << QStringLiteral("Länge")           << QStringLiteral("Laenge");
        QTest::newRow("unit")                  << QStringLiteral("Breite (mm)")     << QStringLiteral("Breitemm");
        QTest::newRow("capital umlauts")       << QStringLiteral("ÄÖÜäöüß")         << QStringLiteral("AEOEUEaeoeuess");
        QTest::newRow("kept punctuation")      << QStringLiteral("a_b+c,d=e")       << QStringLiteral("a_b+c,d=e");
        QTest::newRow("other accents kept")    << QStringLiteral("Café Ñandú Œ")    << QStringLiteral("CaféÑandúŒ");
        QTest::newRow("digits kept")           << QStringLiteral("Achse 2")         << QStringLiteral("Achse2");
        QTest::newRow("empty")                 << QString()                         << QString();
        QTest::newRow("tab kept")              << QStringLiteral("a\tb")            << QStringLiteral("a\tb");
        // clang-format on
    }

    void makeVarName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(MakeVarName(text), name);
    }

    void makeVarNameDropsExactlyTheListedCharacters()
    {
        // Every Windows-1252 character from blank to ÿ: 33 of them are dropped,
        // seven become two letters, every other one is kept as it is.
        const QString dropped = QStringLiteral(" !\"#$%&'()*-./:;<>?@[\\]^`{|}~€§°´");
        QCOMPARE(dropped.size(), 33);
        const QString transliterated = QStringLiteral("ÄÖÜäöüß");
        int kept = 0;
        // Goes through all 224 byte values from 0x20 to 0xFF, each turned into its Unicode
        // character and passed alone to MakeVarName.
        for (int byte = 0x20; byte <= 0xFF; ++byte) {
            const QChar c = win1252ToUnicode(static_cast<uchar>(byte));
            const QString name = MakeVarName(QString(c));
            if (dropped.contains(c)) {
                QVERIFY2(name.isEmpty(), qPrintable(QStringLiteral("kept %1").arg(c)));
            } else if (transliterated.contains(c)) {
                // Only the length is checked here; the exact letters are pinned by the makeVarName
                // rows.
                QCOMPARE(name.size(), 2);
            } else {
                QVERIFY2(name == QString(c), qPrintable(QStringLiteral("changed %1 to %2").arg(c).arg(name)));
                ++kept;
            }
        }
        // 224 characters minus the 33 dropped and the 7 changed leaves 184 that must come back
        // unchanged.
        QCOMPARE(kept, 224 - 33 - 7);
    }

    // Always two decimals with a dot, no thousands separator and no exponent, even at 1e20. Halves
    // round away from zero, even for 1.005, 2.675 and 0.285, whose nearest doubles lie just below
    // the half. A negative value that rounds to zero prints "0.00" without a sign. NaN and the
    // infinities print as NAN, INF and -INF.
    void formatAmount_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("zero")                  << 0.0                  << QStringLiteral("0.00");
        QTest::newRow("negative zero")         << -0.0                 << QStringLiteral("0.00");
        QTest::newRow("one decimal")           << 1234.5               << QStringLiteral("1234.50");
        QTest::newRow("rounds up to whole")    << 19.999               << QStringLiteral("20.00");
        QTest::newRow("no thousands sep")      << 1234567.891          << QStringLiteral("1234567.89");
        QTest::newRow("half cent up")          << 1.005                << QStringLiteral("1.01");
        QTest::newRow("half cent up 2")        << 2.675                << QStringLiteral("2.68");
        QTest::newRow("half cent up 3")        << 0.285                << QStringLiteral("0.29");
        QTest::newRow("below half cent")       << 0.004                << QStringLiteral("0.00");
        QTest::newRow("half cent only")        << 0.005                << QStringLiteral("0.01");
        QTest::newRow("tiny")                  << 1e-300               << QStringLiteral("0.00");
        QTest::newRow("negative")              << -12.345              << QStringLiteral("-12.35");
        QTest::newRow("negative rounds to 0")  << -0.001               << QStringLiteral("0.00");
        QTest::newRow("negative half cent")    << -0.005               << QStringLiteral("-0.01");
        QTest::newRow("carry through nines")   << 999.995              << QStringLiteral("1000.00");
        QTest::newRow("12 digits exact")       << 9999999999.99        << QStringLiteral("9999999999.99");
        QTest::newRow("13 digits keep cents")  << 12345678901.23       << QStringLiteral("12345678901.23");
        QTest::newRow("no exponent 1e12")      << 1e12                 << QStringLiteral("1000000000000.00");
        QTest::newRow("no exponent large")     << 1234567890123.45     << QStringLiteral("1234567890123.45");
        QTest::newRow("beyond double digits")  << 1e20                 << QStringLiteral("100000000000000000000.00");
        QTest::newRow("negative large")        << -2.5e13              << QStringLiteral("-25000000000000.00");
        // 0.004999999999999 is below half a cent yet must give "0.01", as the row name says:
        // rounding at the 13th digit comes first.
        QTest::newRow("13th digit rounds first") << 0.004999999999999  << QStringLiteral("0.01");
        QTest::newRow("nan")                   << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("NAN");
        QTest::newRow("infinity")              << std::numeric_limits<double>::infinity()  << QStringLiteral("INF");
        QTest::newRow("minus infinity")        << -std::numeric_limits<double>::infinity() << QStringLiteral("-INF");
        // clang-format on
    }

    void formatAmount()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatAmount(value), text);
    }

    // Both the Qt default locale and the C locale are set to German, which writes a decimal comma,
    // and the text must still use a dot. Both locales are put back before QCOMPARE, because a
    // failed compare returns at once and would leave them set for later tests.
    void formatAmountIgnoresTheLocale()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const char* cLocale = std::setlocale(LC_ALL, nullptr);
        // The name from setlocale is copied because later setlocale calls may overwrite the buffer
        // it points to.
        const QByteArray savedC = cLocale ? QByteArray(cLocale) : QByteArray("C");
        // Tries the UTF-8 name first and then the bare one. If neither is installed, only the Qt
        // side of the check runs.
        const bool haveGermanC = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE");
        const QString text = FormatAmount(1234567.5);
        std::setlocale(LC_ALL, savedC.constData());
        QLocale::setDefault(previous);
        QCOMPARE(text, QStringLiteral("1234567.50"));
        if (!haveGermanC) {
            qInfo("no German C locale installed; only the Qt default locale was German");
        }
    }

    void iniBoolAccessors()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));

        // With no file, IniReadBool returns the default given.
        QVERIFY(IniReadBool(file, QStringLiteral("Confirm"), QStringLiteral("AppExit"), true));
        QVERIFY(!IniReadBool(file, QStringLiteral("Confirm"), QStringLiteral("AppExit"), false));

        IniWriteBool(file, QStringLiteral("Confirm"), QStringLiteral("AppExit"), false);
        IniWriteBool(file, QStringLiteral("Confirm"), QStringLiteral("ClearExportTable"), true);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Values are written as 0 and 1, under one section header, with CRLF line ends.
        QCOMPARE(f.readAll(), QByteArray("[Confirm]\r\nAppExit=0\r\nClearExportTable=1\r\n"));
        f.close();

        // Section and key are found regardless of case, so "APPEXIT" reads the stored 0.
        QVERIFY(!IniReadBool(file, QStringLiteral("confirm"), QStringLiteral("APPEXIT"), true));
        QVERIFY(IniReadBool(file, QStringLiteral("Confirm"), QStringLiteral("ClearExportTable"), false));

        // A value that is not a number reads as the default, either way.
        TIniFile(file).WriteString(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("yes"));
        QVERIFY(IniReadBool(file, QStringLiteral("Confirm"), QStringLiteral("AppExit"), true));
        QVERIFY(!IniReadBool(file, QStringLiteral("Confirm"), QStringLiteral("AppExit"), false));
        // Any nonzero number, negative ones too, reads as true.
        TIniFile(file).WriteString(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("-3"));
        QVERIFY(IniReadBool(file, QStringLiteral("Confirm"), QStringLiteral("AppExit"), false));

        // Writing into a folder that does not exist throws AppError.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 IniWriteBool(dir.filePath(QStringLiteral("missing/x.ini")),
                                              QStringLiteral("Confirm"),
                                              QStringLiteral("AppExit"),
                                              true));
    }
};

QTEST_GUILESS_MAIN(TestStringUtils)
#include "tst_string_utils.moc"
