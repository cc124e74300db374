#include "app/app_error.h"
#include "table/display_format.h"
#include "table/mem_table.h"

#include <QLocale>
#include <QTest>

// Runs under the C locale and once more under a German one (see tests/CMakeLists.txt).
class TestDisplayFormat : public QObject
{
    Q_OBJECT

private slots:
    void numberTextIsReadWithoutThousandsSeparators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decimalComma"); // the value under a system with decimal comma, "-" refused
        QTest::addColumn<QString>("decimalPoint"); // the same under a system with decimal point

        // clang-format off
        QTest::newRow("system comma")          << "29,90"    << "29.9"  << "-";
        QTest::newRow("plain point")           << "29.90"    << "29.9"  << "29.9";
        QTest::newRow("point and three")       << "1.234"    << "1.234" << "1.234";
        QTest::newRow("comma and three")       << "1,234"    << "1.234" << "-";
        QTest::newRow("german grouping")       << "1.234,56" << "-"     << "-";
        QTest::newRow("english grouping")      << "1,234.56" << "-"     << "-";
        QTest::newRow("negative")              << "-2,5"     << "-2.5"  << "-";
        QTest::newRow("letters")               << "abc"      << "-"     << "-";
        // clang-format on
    }

    void numberTextIsReadWithoutThousandsSeparators()
    {
        QFETCH(QString, text);
        QFETCH(QString, decimalComma);
        QFETCH(QString, decimalPoint);
        const QString expected = QLocale::system().decimalPoint() == QLatin1String(",") ? decimalComma : decimalPoint;

        double value = 0;
        const bool read = TextToFloat(text, value);
        QCOMPARE(read, expected != QLatin1String("-"));
        if (read) {
            QCOMPARE(value, expected.toDouble());
        }

        // A text that reaches a number column of a table is read the same way, or refused.
        TMemTable table;
        table.AddField(QStringLiteral("VKPREIS"), FieldType::Float);
        table.Open();
        table.Append();
        table.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(5);
        if (read) {
            table.FieldByName(QStringLiteral("VKPREIS")).SetAsString(text);
            QCOMPARE(table.FieldByName(QStringLiteral("VKPREIS")).AsFloat(), expected.toDouble());
        } else {
            QVERIFY_THROWS_EXCEPTION(AppError, table.FieldByName(QStringLiteral("VKPREIS")).SetAsString(text));
            QCOMPARE(table.FieldByName(QStringLiteral("VKPREIS")).AsFloat(), 5.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_display_format.moc"
