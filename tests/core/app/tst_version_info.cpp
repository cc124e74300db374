#include "app/version_info.h"

#include <QTest>

class TestVersionInfo : public QObject
{
    Q_OBJECT

private slots:
    void builtInValues();
    void missingValuesReadNotAvailable();
    void copyrightLine_data();
    void copyrightLine();
    void copyrightWithoutInformation();
};

void TestVersionInfo::builtInValues()
{
    // Default-constructed, the info holds the values the build gives.
    const TzdVersionInfo info;
    QCOMPARE(info.FileVersion(), QStringLiteral(PORTELO_VERSION));
    QCOMPARE(info.ProductVersion(), QStringLiteral(PORTELO_VERSION));
    QCOMPARE(info.ProductName(), QStringLiteral("Holvine Portelo"));
    // Only a lower bound is checked, so any first year the build gives from 2026 on passes.
    QVERIFY(info.FirstYear() >= 2026);
    QVERIFY(info.LegalCopyright() != VersionInfoNotAvailable());
    // Values the build does not give stay "not available" rather than empty.
    QCOMPARE(info.Comments(), VersionInfoNotAvailable());
}

void TestVersionInfo::missingValuesReadNotAvailable()
{
    QMap<QString, QString> values;
    values.insert(QStringLiteral("ProductName"), QStringLiteral("X"));
    values.insert(QStringLiteral("FileVersion"), QString()); // an empty value counts as none
    values.insert(QStringLiteral("Unrelated"), QStringLiteral("Y"));
    const TzdVersionInfo info(values);
    const QString na = VersionInfoNotAvailable();
    QCOMPARE(na, QStringLiteral("<Info nicht verfügbar>"));
    QCOMPARE(info.ProductName(), QStringLiteral("X"));
    QCOMPARE(info.FileVersion(), na);
    // A key outside ValueNames is not read even though the map holds it.
    QCOMPARE(info.value(QStringLiteral("Unrelated")), na);
    // Ten names are expected, and each one except ProductName must read as not available from an
    // empty map.
    QCOMPARE(TzdVersionInfo::ValueNames().size(), 10);
    for (const QString& name : TzdVersionInfo::ValueNames()) {
        if (name != QLatin1String("ProductName")) {
            QCOMPARE(TzdVersionInfo(QMap<QString, QString>()).value(name), na);
        }
    }
}

// Only the year of today counts: the last day of the first year still gives a single year, and the
// first day of the next gives "2026–2027". A clock set before the first year falls back to the
// first year alone. First year 0 uses today's year, so a day in 2028 gives "© 2028 H".
void TestVersionInfo::copyrightLine_data()
{
    QTest::addColumn<int>("firstYear");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("first year is this year")   << 2026 << QDate(2026, 6, 1)   << QStringLiteral("© 2026 H");
    QTest::newRow("last day of the year")      << 2026 << QDate(2026, 12, 31) << QStringLiteral("© 2026 H");
    QTest::newRow("turn of the year")          << 2026 << QDate(2027, 1, 1)   << QStringLiteral("© 2026–2027 H");
    QTest::newRow("years later")               << 2026 << QDate(2031, 3, 3)   << QStringLiteral("© 2026–2031 H");
    QTest::newRow("clock set back")            << 2026 << QDate(2020, 1, 1)   << QStringLiteral("© 2026 H");
    QTest::newRow("first year unknown")        << 0    << QDate(2028, 1, 1)   << QStringLiteral("© 2028 H");
    // clang-format on
}

void TestVersionInfo::copyrightLine()
{
    QFETCH(int, firstYear);
    QFETCH(QDate, today);
    QFETCH(QString, expected);
    QCOMPARE(CopyrightLine(firstYear, QStringLiteral("H"), today), expected);
}

void TestVersionInfo::copyrightWithoutInformation()
{
    const TzdVersionInfo none{QMap<QString, QString>()};
    // An info without values still gives a line, built from its FirstYear and the not-available
    // holder. Only the ending is checked because the year part follows from FirstYear.
    const QString line = CopyrightLine(none.FirstYear(), none.LegalCopyright(), QDate(2027, 5, 5));
    QVERIFY2(line.endsWith(VersionInfoNotAvailable()), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_version_info.moc"
