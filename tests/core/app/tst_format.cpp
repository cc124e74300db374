/*
 * Checks FormatText, a printf-like formatter that fills a format from a QVariantList, and its
 * overload that takes one string. Supported placeholders are %s, %d, %u, %x and %f, with the minus
 * flag, width and precision; %% gives a literal sign, and the kind letter ignores case. Arguments
 * are used in order and surplus ones are dropped. A malformed format, a missing argument, or an
 * argument of the wrong type throws AppError.
 */
#include "app/app_error.h"
#include "app/format.h"

#include <QTest>

#include <limits>

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    // Several rows differ from C printf. %x prints upper case, %f defaults to two decimals, and %d
    // takes 64-bit and unsigned 64-bit values alike.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        const QVariantList none;
        // clang-format off
        QTest::newRow("text")                << "Datei %s fehlt"   << QVariantList{QStringLiteral("a.xml")}   << "Datei a.xml fehlt";
        QTest::newRow("umlauts kept")        << "Größe: %s"        << QVariantList{QStringLiteral("Übermaß")} << "Größe: Übermaß";
        QTest::newRow("text left aligned")   << "[%-5s]"           << QVariantList{QStringLiteral("ab")}      << "[ab   ]";
        QTest::newRow("text right aligned")  << "[%5s]"            << QVariantList{QStringLiteral("ab")}      << "[   ab]";
        // Width only pads; for text, only precision cuts.
        QTest::newRow("width never cuts")    << "[%2s]"            << QVariantList{QStringLiteral("abcd")}    << "[abcd]";
        QTest::newRow("text precision cuts") << "[%.2s]"           << QVariantList{QStringLiteral("abcd")}    << "[ab]";
        QTest::newRow("one character")       << "%s"               << QVariantList{QChar(u'ß')}               << "ß";
        QTest::newRow("integer")             << "%d Teile"         << QVariantList{42}                        << "42 Teile";
        QTest::newRow("negative integer")    << "%d"               << QVariantList{-7}                        << "-7";
        // %2d pads with blanks, so 1, 5 and 30 give " 1: 5:30".
        QTest::newRow("time with blanks")    << "%2d:%2d:%2d"      << QVariantList{1, 5, 30}                  << " 1: 5:30";
        QTest::newRow("integer precision")   << "%.3d"             << QVariantList{7}                         << "007";
        // Precision counts digits only, so the minus sign comes before the three zero-padded
        // digits.
        QTest::newRow("negative precision")  << "%.3d"             << QVariantList{-7}                        << "-007";
        QTest::newRow("64-bit integer")      << "%d"               << QVariantList{qlonglong(1) << 40}        << "1099511627776";
        QTest::newRow("most negative")       << "%d"               << QVariantList{std::numeric_limits<qlonglong>::min()} << "-9223372036854775808";
        QTest::newRow("large unsigned")      << "%d"               << QVariantList{std::numeric_limits<qulonglong>::max()} << "18446744073709551615";
        // An int of -1 is read as 32-bit unsigned, which gives 4294967295, not the 64-bit maximum;
        // the %x row likewise gives eight F digits.
        QTest::newRow("unsigned of -1")      << "%u"               << QVariantList{-1}                        << "4294967295";
        QTest::newRow("hex")                 << "%x"               << QVariantList{255}                       << "FF";
        QTest::newRow("hex of -1")           << "%x"               << QVariantList{-1}                        << "FFFFFFFF";
        QTest::newRow("two decimals")        << "%.2f KB/s"        << QVariantList{12.345}                    << "12.35 KB/s";
        QTest::newRow("float default")       << "%f"               << QVariantList{2.5}                       << "2.50";
        QTest::newRow("float width")         << "[%8.3f]"          << QVariantList{-1.5}                      << "[  -1.500]";
        // An integer argument is accepted for %f and printed as a decimal number.
        QTest::newRow("float from integer")  << "%.1f"             << QVariantList{3}                         << "3.0";
        QTest::newRow("percent sign")        << "100%% von %d"     << QVariantList{7}                         << "100% von 7";
        QTest::newRow("only percent")        << "%%"               << none                                    << "%";
        QTest::newRow("upper-case kind")     << "%S/%D"            << QVariantList{QStringLiteral("a"), 1}    << "a/1";
        QTest::newRow("arguments in order")  << "%s-%d-%s"         << QVariantList{QStringLiteral("a"), 2, QStringLiteral("c")} << "a-2-c";
        QTest::newRow("extra argument")      << "%s"               << QVariantList{QStringLiteral("a"), 2}    << "a";
        QTest::newRow("no placeholder")      << "Keine Meldung"    << QVariantList{QStringLiteral("x")}       << "Keine Meldung";
        QTest::newRow("empty format")        << ""                 << none                                    << "";
        // clang-format on
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        QCOMPARE(FormatText(format, args), expected);
    }

    // Types are not converted loosely. A boolean is refused for %d and %f, a number for %s, and a
    // null QVariant for text. A lone % at the end, a flag with no kind, and widths or precisions
    // of eleven digits also throw.
    void brokenFormatsThrow_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("args");
        const QVariantList none;
        // clang-format off
        QTest::newRow("missing argument")       << "%s und %s" << QVariantList{QStringLiteral("a")};
        QTest::newRow("no argument at all")     << "%d"        << none;
        QTest::newRow("integer for text")       << "%s"        << QVariantList{5};
        QTest::newRow("text for integer")       << "%d"        << QVariantList{QStringLiteral("5")};
        QTest::newRow("float for integer")      << "%d"        << QVariantList{1.5};
        QTest::newRow("text for float")         << "%.2f"      << QVariantList{QStringLiteral("1.5")};
        QTest::newRow("boolean for float")      << "%f"        << QVariantList{true};
        QTest::newRow("boolean for integer")    << "%d"        << QVariantList{true};
        QTest::newRow("null for text")          << "%s"        << QVariantList{QVariant()};
        QTest::newRow("unknown kind")           << "%q"        << QVariantList{QStringLiteral("a")};
        QTest::newRow("lone percent at end")    << "100 %"     << QVariantList{QStringLiteral("a")};
        QTest::newRow("flag without kind")      << "%-5"       << QVariantList{QStringLiteral("a")};
        QTest::newRow("huge width")             << "%99999999999s" << QVariantList{QStringLiteral("a")};
        QTest::newRow("huge precision")         << "%.99999999999f" << QVariantList{1.0};
        // clang-format on
    }

    void brokenFormatsThrow()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, args);
        try {
            const QString result = FormatText(format, args);
            // Any returned result is a failure. It is cut to 60 characters so that a huge padded
            // string cannot flood the log.
            QFAIL(qPrintable(QStringLiteral("no error, result '%1'").arg(result.left(60))));
        } catch (const AppError& e) {
            // The message must contain the format, so the faulty text can be traced from the error
            // alone.
            QVERIFY2(e.message().contains(format), qPrintable(e.message()));
        }
    }

    void oneTextValue()
    {
        QCOMPARE(FormatText(QStringLiteral("Die Datei %s wurde erstellt."), QStringLiteral("C:/a.xml")),
                 QStringLiteral("Die Datei C:/a.xml wurde erstellt."));
        // The default text of a missing message has no placeholder: the value is dropped.
        QCOMPARE(FormatText(QStringLiteral("Keine Meldung vorhanden !!!"), QStringLiteral("x")),
                 QStringLiteral("Keine Meldung vorhanden !!!"));
        // A value holding "%" is inserted, never read as a placeholder.
        QCOMPARE(FormatText(QStringLiteral("[%s]"), QStringLiteral("50%s%d")), QStringLiteral("[50%s%d]"));
        // With one value and two placeholders, the one-string overload throws just as the list
        // form does.
        QVERIFY_THROWS_EXCEPTION(AppError, FormatText(QStringLiteral("%s %s"), QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
