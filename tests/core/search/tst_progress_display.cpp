/*
 * Tests TProgressDisplay, which counts steps after SetProgress and shows their share of the total
 * as a whole percentage. SetProgress sets the text, the visibility and the total and starts the
 * count at 0. StepProgress adds one step and returns whether the display is shown. SetTotal
 * supplies a total later and recomputes the position from the steps already taken. The position is
 * the counter times 100 divided by the total, rounded half to even, and it stays 0 while the total
 * is 0.
 */
#include "search/progress_display.h"

#include <QTest>

class TestProgressDisplay : public QObject
{
    Q_OBJECT

private slots:
    // A hidden display neither counts nor moves. A total of 0 still counts the steps but keeps the
    // position at 0. The trailing comments give the exact quotients that get rounded.
    void position_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("counter");
        // clang-format off
        QTest::newRow("whole")                 << true  << 4   << 1 << 25  << 1;
        QTest::newRow("half rounds down to 0") << true  << 200 << 1 << 0   << 1; // 0.5
        QTest::newRow("half rounds up to 2")   << true  << 200 << 3 << 2   << 3; // 1.5
        QTest::newRow("half rounds down to 2") << true  << 40  << 1 << 2   << 1; // 2.5
        QTest::newRow("half rounds up to 4")   << true  << 40  << 7 << 18  << 7; // 17.5 -> 18
        QTest::newRow("below half")            << true  << 3   << 1 << 33  << 1; // 33.33
        QTest::newRow("above half")            << true  << 3   << 2 << 67  << 2; // 66.67
        QTest::newRow("last step is 100")      << true  << 7   << 7 << 100 << 7;
        QTest::newRow("total 0")               << true  << 0   << 5 << 0   << 5;
        QTest::newRow("not shown")             << false << 10  << 5 << 0   << 0;
        // clang-format on
    }

    void position()
    {
        QFETCH(bool, show);
        QFETCH(int, total);
        QFETCH(int, steps);
        QFETCH(int, position);
        QFETCH(int, counter);
        TProgressDisplay p;
        p.SetProgress(QStringLiteral("Lade"), show, total);
        for (int i = 0; i < steps; ++i) {
            // Every step returns the visibility given to SetProgress.
            QCOMPARE(p.StepProgress(), show);
        }
        QCOMPARE(p.position(), position);
        QCOMPARE(p.counter(), counter);
        QCOMPARE(p.shown(), show);
    }

    // A new display starts from 0 whatever the previous one reached, and the end call hides it.
    void restartAndEnd()
    {
        TProgressDisplay p;
        p.SetProgress(QStringLiteral("eins"), true, 2);
        p.StepProgress();
        QCOMPARE(p.position(), 50);
        // Starting again with a total of 0 resets the counter, so the step that follows gives 0
        // instead of continuing from 50.
        p.SetProgress(QStringLiteral("zwei"), true, 0);
        p.StepProgress();
        QCOMPARE(p.position(), 0);
        QCOMPARE(p.text(), QStringLiteral("zwei"));
        p.SetProgress(QString(), false, 0);
        // With the display hidden, StepProgress returns false.
        QVERIFY(!p.StepProgress());
        QVERIFY(!p.shown());
        QVERIFY(p.text().isEmpty());
    }

    // A total that arrives late counts the steps taken before it.
    void lateTotalKeepsTheStepsTaken()
    {
        TProgressDisplay p;
        p.SetProgress(QStringLiteral("laden"), true, 0);
        for (int i = 0; i < 3; ++i) {
            p.StepProgress();
        }
        QCOMPARE(p.position(), 0);
        p.SetTotal(8);
        QCOMPARE(p.position(), 38); // 37.5 rounds to the even 38
        // The fourth step gives 400 / 8 = 50 exactly, with no rounding.
        p.StepProgress();
        QCOMPARE(p.position(), 50);
    }

    void roundHalfToEvenLargeNumbers()
    {
        // A numerator of INT_MAX times 100 does not fit in 32 bits, so it is passed as a 64-bit
        // value; the quotient is exactly 100.
        QCOMPARE(TProgressDisplay::RoundHalfToEven(Q_INT64_C(2147483647) * 100, 2147483647), 100);
        QCOMPARE(TProgressDisplay::RoundHalfToEven(-5, 2), -2); // -2.5
        QCOMPARE(TProgressDisplay::RoundHalfToEven(-7, 2), -4); // -3.5
    }
};

QTEST_GUILESS_MAIN(TestProgressDisplay)
#include "tst_progress_display.moc"
