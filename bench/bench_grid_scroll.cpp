// Scrolling the main window's grid over a large stock table: for every page
// of visible rows, the model's display text of every shown cell, against the
// same cells' display texts read from the TMemTable alone, in the same run.
//   bench_grid_scroll [rows]          default 100000
// Goal: the model walk at most 3 × the table walk.

#include "search/export_grid.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"
#include "table/mem_table_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTableView>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The walks read the rows in pages of this many; with the default 100000 rows that makes 3334
// pages, the last one holding 10 rows.
constexpr int kPageRows = 30;
// Each walk runs this many times, alternating with the other, and only its fastest run is
// reported.
constexpr int kRuns = 3;

// Texts for string fields without a special case, cut to the field's size by left() before they
// are set.
const QStringList kParts = {QStringLiteral("Außenspiegel links elektrisch"),
                            QStringLiteral("Scheinwerfer rechts Xenon"),
                            QStringLiteral("Tür hinten links"),
                            QStringLiteral("Lichtmaschine 90A"),
                            QStringLiteral("Getriebe 5-Gang Schaltgetriebe")};
// Makers and models are picked by row index modulo five, so row 7 gets the third entry of each
// list.
const QStringList kMakers = {QStringLiteral("Volkswagen"),
                             QStringLiteral("Opel"),
                             QStringLiteral("Mercedes-Benz"),
                             QStringLiteral("BMW"),
                             QStringLiteral("Škoda")};
const QStringList kModels = {QStringLiteral("Golf IV (1J1)"),
                             QStringLiteral("Astra G Caravan"),
                             QStringLiteral("C-Klasse (W203)"),
                             QStringLiteral("3er (E46)"),
                             QStringLiteral("Octavia (1U2)")};

// Fills an already opened table with rows, setting every stored field by its data type, with a few
// field names given their own values. The generator's fixed seed gives the same contents on every
// run, so checksums can be compared across runs. Controls stay disabled for the whole loop and are
// enabled again at the end.
void fill(TMemTable& t, int rows)
{
    QRandomGenerator rng(42);
    const QList<Field*> fields = t.StoredFields();
    t.DisableControls();
    for (int i = 0; i < rows; ++i) {
        t.Append();
        for (Field* field : fields) {
            const QString& name = field->FieldName();
            switch (field->DataType()) {
            case FieldType::String:
                if (name == QLatin1String("ImageFileName")) {
                    // Row 0, for example, gets "100000_001.jpg;100000_002.jpg".
                    field->SetAsString(QStringLiteral("%1_001.jpg;%1_002.jpg").arg(100000 + i));
                } else if (name == QLatin1String("FABBEZ")) {
                    field->SetAsString(kMakers[i % kMakers.size()]);
                } else if (name == QLatin1String("MODELLGRPBEZ")) {
                    field->SetAsString(kModels[i % kModels.size()]);
                } else if (name == QLatin1String("KBANR")) {
                    // The row index modulo 1000 is zero-padded to three digits, so row 1042 gives
                    // "0603042".
                    field->SetAsString(QStringLiteral("0603%1").arg(i % 1000, 3, 10, QLatin1Char('0')));
                } else {
                    field->SetAsString(kParts[static_cast<qsizetype>(rng.bounded(5))].left(field->Size()));
                }
                break;
            case FieldType::SmallInt:
                // LP_KFZ and EBAY get -1 or 0 with equal odds; every other small integer gets a
                // value from 0 to 299.
                field->SetAsInteger(name == QLatin1String("LP_KFZ") || name == QLatin1String("EBAY")
                                        ? (rng.bounded(2) == 0 ? -1 : 0)
                                        : static_cast<int>(rng.bounded(300)));
                break;
            case FieldType::Integer:
                field->SetAsInteger(100000 + i);
                break;
            case FieldType::Float:
                // bounded(50000) yields 0 to 49999, so prices run from 0.00 to 499.99.
                field->SetAsFloat(rng.bounded(50000) / 100.0);
                break;
            case FieldType::DateTime:
                // Year 1995 to 2022, month 1 to 12, day 1 to 28, so every date exists; row 30
                // gives 1997-07-03.
                field->SetAsDateTime(
                    QDateTime(QDate(1995 + i % 28, 1 + i % 12, 1 + i % 28), QTime(0, 0), QTimeZone::utc()));
                break;
            case FieldType::Memo:
                field->SetAsString(QStringLiteral("Farbe=schwarz\r\nZustand=gebraucht, gut"));
                break;
            default:
                break;
            }
        }
        t.Post();
    }
    t.EnableControls();
}

// Runs the walk once, hands its sum back through checksum and returns the elapsed time in
// milliseconds.
double millisecondsOf(const std::function<qint64()>& walk, qint64& checksum)
{
    QElapsedTimer timer;
    timer.start();
    checksum = walk();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, because the platform is chosen then; a platform already
    // named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // A missing argument gives 100000 rows; a non-number or a value below 1 gives 1 row, since
    // toInt() returns 0 for "abc".
    const int rows = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 100000;

    TMemTable table;
    DefineExportTable(table);
    QElapsedTimer fillTimer;
    fillTimer.start();
    table.Open();
    fill(table, rows);
    std::printf("rows: %d, filled in %.0f ms\n", rows, static_cast<double>(fillTimer.elapsed()));

    // The grid as the main window shows it: its model and its shown columns in order.
    TExportGrid grid;
    grid.SetTable(&table);
    grid.ApplyColumnState(DbFeatures(284), false, false);
    const QHeaderView* header = grid.view()->horizontalHeader();
    // Logical indexes of the shown sections in visual order, so both walks read the same cells in
    // the order the grid displays them.
    QList<int> columns;
    for (int v = 0; v < header->count(); ++v) {
        if (!header->isSectionHidden(header->logicalIndex(v))) {
            columns.append(header->logicalIndex(v));
        }
    }
    const QAbstractItemModel* model = grid.model();
    std::printf("shown columns: %lld, page: %d rows, pages: %d\n",
                static_cast<long long>(columns.size()),
                kPageRows,
                (rows + kPageRows - 1) / kPageRows);

    const std::function<qint64()> tableWalk = [&] {
        qint64 sum = 0;
        for (int top = 0; top < rows; top += kPageRows) {
            for (int r = top; r < std::min(rows, top + kPageRows); ++r) {
                // Records are counted from 1, model rows from 0, so row r is record r + 1.
                table.SetRecNo(r + 1);
                for (int c : columns) {
                    // Summing text lengths makes the reads count for something, and equal
                    // checksums show that both walks saw the same texts.
                    sum += table.Fields(c).DisplayText().size();
                }
            }
        }
        return sum;
    };
    const std::function<qint64()> modelWalk = [&] {
        qint64 sum = 0;
        for (int top = 0; top < rows; top += kPageRows) {
            for (int r = top; r < std::min(rows, top + kPageRows); ++r) {
                for (int c : columns) {
                    sum += model->data(model->index(r, c), Qt::DisplayRole).toString().size();
                }
            }
        }
        return sum;
    };

    // Alternating runs, best of each: the machine's load hits both alike.
    qint64 tableSum = 0;
    qint64 modelSum = 0;
    // Starting this high lets the first run's time always win the min().
    double tableMs = 1e300;
    double modelMs = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        tableMs = std::min(tableMs, millisecondsOf(tableWalk, tableSum));
        modelMs = std::min(modelMs, millisecondsOf(modelWalk, modelSum));
    }

    // Held as a double, so the product of rows and columns cannot overflow an int; 100000 rows by
    // 20 columns is 2,000,000 cells, and 400 ms then gives 200 ns per cell.
    const double cells = static_cast<double>(rows) * static_cast<double>(columns.size());
    std::printf("table walk (cursor + DisplayText): %8.1f ms  %6.0f ns/cell  (checksum %lld)\n",
                tableMs,
                tableMs * 1e6 / cells,
                static_cast<long long>(tableSum));
    std::printf("model walk (data, DisplayRole):    %8.1f ms  %6.0f ns/cell  (checksum %lld)\n",
                modelMs,
                modelMs * 1e6 / cells,
                static_cast<long long>(modelSum));
    // The goal is only printed; the exit code stays 0 whatever the ratio is.
    std::printf("ratio model / table: %.2f (goal <= 3.00)\n", modelMs / tableMs);
    return 0;
}
