/*
 * Tests FitWindowRect, which moves and, where needed, shrinks a stored window rectangle so that it
 * lies within one of the given screen areas, and FitWindowSize, which clamps a wanted size to one
 * area. A minimum size wins over the area in both. FitWindowRect gives no value for a zero or
 * negative size, for a size far beyond the screen, or when no non-empty area is given. Areas are
 * in logical pixels, so the 125 % cases use a smaller area.
 */
#include "app/window_fit.h"

#include <QTest>

#include <climits>

using Areas = QList<QRect>;

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void fitWindowRect_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<Areas>("areas");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QRect>("fitted");

        // One laptop screen with a task bar, and the same at 125 % (logical pixels).
        const QRect laptop(0, 0, 1366, 728);
        // The 1366 × 728 laptop area seen at 125 % scaling, in logical pixels.
        const QRect laptop125(0, 0, 1093, 582);
        // A second screen left of the first one, higher up.
        const QRect left(-1920, -200, 1920, 1040);
        // A zero minimum, so only the screen limits the window.
        const QSize none(0, 0);
        // clang-format off
        QTest::newRow("fits as stored")             << QRect(100, 50, 800, 600)      << Areas{laptop}       << none          << true  << QRect(100, 50, 800, 600);
        // 900 + 800 runs past 1366, so x moves to 1366 − 800 = 566 and y stays.
        QTest::newRow("runs off the right")         << QRect(900, 50, 800, 600)      << Areas{laptop}       << none          << true  << QRect(566, 50, 800, 600);
        // Both far edges run over, so x becomes 566 and y becomes 728 − 600 = 128.
        QTest::newRow("ten pixels left visible")    << QRect(1356, 718, 800, 600)    << Areas{laptop}       << none          << true  << QRect(566, 128, 800, 600);
        QTest::newRow("above and left of screen")   << QRect(-790, -590, 800, 600)   << Areas{laptop}       << none          << true  << QRect(0, 0, 800, 600);
        QTest::newRow("monitor removed")            << QRect(3000, 100, 800, 600)    << Areas{laptop}       << none          << true  << QRect(566, 100, 800, 600);
        QTest::newRow("larger than the screen")     << QRect(0, 0, 1600, 1000)       << Areas{laptop}       << none          << true  << QRect(0, 0, 1366, 728);
        // 1099 × 800 exceeds 1093 × 582 both ways, so the window takes the whole area at its top
        // left.
        QTest::newRow("stored at 100 %, now 125 %") << QRect(200, 80, 1099, 800)     << Areas{laptop125}    << none          << true  << QRect(0, 0, 1093, 582);
        QTest::newRow("four times the screen")      << QRect(0, 0, 4 * 1366, 728)    << Areas{laptop}       << none          << true  << QRect(0, 0, 1366, 728);
        // The minimum height 700 exceeds the 582 of the area, so height becomes 700 with y 0.
        // Width grows to 640, and x 300 stays because 300 + 640 still fits into 1093.
        QTest::newRow("minimum beats the screen")   << QRect(300, 300, 500, 400)     << Areas{laptop125}    << QSize(640, 700) << true << QRect(300, 0, 640, 700);
        QTest::newRow("below the minimum")          << QRect(10, 10, 100, 80)        << Areas{laptop}       << QSize(640, 420) << true << QRect(10, 10, 640, 420);
        QTest::newRow("on the second screen")       << QRect(-1500, -100, 800, 600)  << Areas{laptop, left} << none          << true  << QRect(-1500, -100, 800, 600);
        // Most of the window overlaps the left screen (700 × 340 against 100 × 228 on the laptop),
        // so it is pushed inside that one: x = 0 − 800 and y = 840 − 600 = 240.
        QTest::newRow("mostly on the second")       << QRect(-700, 500, 800, 600)    << Areas{laptop, left} << none          << true  << QRect(-800, 240, 800, 600);
        // The window touches neither screen and ends on the left one, raised until its bottom
        // meets that screen's bottom at 840, so y = 640.
        QTest::newRow("between and below both")     << QRect(-400, 2000, 300, 200)   << Areas{laptop, left} << none          << true  << QRect(-400, 640, 300, 200);
        // A size of INT_MAX both ways gives no value at all rather than a clamped window.
        QTest::newRow("largest int size")           << QRect(0, 0, INT_MAX, INT_MAX) << Areas{laptop}       << none          << false << QRect();
        // Far past both edges, the window ends in the bottom right corner, with x 566 and y 128,
        // without overflowing.
        QTest::newRow("far right and below")        << QRect(INT_MAX / 2, INT_MAX / 2, 800, 600) << Areas{laptop} << none    << true  << QRect(566, 128, 800, 600);
        QTest::newRow("far left and above")         << QRect(INT_MIN, INT_MIN, 800, 600) << Areas{laptop}   << none          << true  << QRect(0, 0, 800, 600);
        // Four times the screen width is shrunk, while one pixel more than five times is refused.
        QTest::newRow("five times the screen")      << QRect(0, 0, 5 * 1366 + 1, 700) << Areas{laptop}      << none          << false << QRect();
        QTest::newRow("zero width")                 << QRect(10, 10, 0, 600)         << Areas{laptop}       << none          << false << QRect();
        QTest::newRow("negative height")            << QRect(10, 10, 800, -600)      << Areas{laptop}       << none          << false << QRect();
        QTest::newRow("no screen")                  << QRect(10, 10, 800, 600)       << Areas{}             << none          << false << QRect();
        // A single empty area counts as no screen.
        QTest::newRow("only an empty screen")       << QRect(10, 10, 800, 600)       << Areas{QRect()}      << none          << false << QRect();
        // clang-format on
    }

    void fitWindowRect()
    {
        QFETCH(QRect, stored);
        QFETCH(Areas, areas);
        QFETCH(QSize, minimum);
        QFETCH(bool, usable);
        QFETCH(QRect, fitted);
        // The result is compared only when usable is true; otherwise only its absence is checked.
        const std::optional<QRect> result = FitWindowRect(stored, areas, minimum);
        QCOMPARE(result.has_value(), usable);
        if (usable) {
            QCOMPARE(*result, fitted);
        }
    }

    void fitWindowSize_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("fitted");
        // clang-format off
        QTest::newRow("design size fits")       << QSize(879, 640) << QRect(0, 0, 1366, 728) << QSize(640, 420) << QSize(879, 640);
        // The height 640 exceeds 582 and is cut to it; the width 879 fits within 1093 and stays.
        QTest::newRow("design size at 125 %")   << QSize(879, 640) << QRect(0, 0, 1093, 582) << QSize(640, 420) << QSize(879, 582);
        // The area is smaller than the minimum both ways, so the minimum is returned.
        QTest::newRow("minimum above the area") << QSize(879, 640) << QRect(0, 0, 600, 400)   << QSize(640, 420) << QSize(640, 420);
        // An empty area sets no limit, so the wanted size comes back unchanged.
        QTest::newRow("no area known")          << QSize(879, 640) << QRect()                 << QSize(640, 420) << QSize(879, 640);
        // clang-format on
    }

    void fitWindowSize()
    {
        QFETCH(QSize, wanted);
        QFETCH(QRect, area);
        QFETCH(QSize, minimum);
        QFETCH(QSize, fitted);
        QCOMPARE(FitWindowSize(wanted, area, minimum), fitted);
    }
};

QTEST_GUILESS_MAIN(TestWindowFit)
#include "tst_window_fit.moc"
