/*
 * Fills a memory table with repeatable rows for benchmarks and reads the process's resident memory
 * on Linux. fillStockRows fills each stored field by its type, with a fixed seed so every run gets
 * the same values; rssKb parses the proc status file.
 */
#pragma once

#include "table/mem_table.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimeZone>

// Believable full stock rows for the benchmarks of export lists, filled
// straight into a table (no database): the same rows in every run.

inline const QStringList kParts = {QStringLiteral("Außenspiegel links elektrisch"),
                            QStringLiteral("Scheinwerfer rechts Xenon"),
                            QStringLiteral("Tür hinten links"),
                            QStringLiteral("Lichtmaschine 90A"),
                            QStringLiteral("Getriebe 5-Gang Schaltgetriebe")};
inline const QStringList kMakers = {QStringLiteral("Volkswagen"), QStringLiteral("Opel"), QStringLiteral("Mercedes-Benz")};

/** Appends rows stock rows to the open table t (one reset for its listeners). */
inline void fillStockRows(TMemTable& t, int rows)
{
    // The constant seed makes the SmallInt and Float values repeat across runs.
    QRandomGenerator rng(42);
    const QList<Field*> f = t.StoredFields();
    // Paired with EnableControls after the loop, so listeners hear nothing per row.
    t.DisableControls();
    for (int i = 0; i < rows; ++i) {
        t.Append();
        for (Field* field : f) {
            switch (field->DataType()) {
            case FieldType::String: {
                // Fields of 30 characters or more get a part name, shorter ones a maker cut to
                // size: a 5-character field gets "Volks".
                const QString& base = field->Size() >= 30 ? kParts[i % kParts.size()] : kMakers[i % kMakers.size()];
                // Row 0 gives 100000_001.jpg;100000_002.jpg;100000_003.jpg.
                field->SetAsString(field->FieldName() == QLatin1String("ImageFileName")
                                       ? QStringLiteral("%1_001.jpg;%1_002.jpg;%1_003.jpg").arg(100000 + i)
                                       : base.left(field->Size()));
                break;
            }
            case FieldType::SmallInt:
                field->SetAsInteger(static_cast<int>(rng.bounded(300)));
                break;
            case FieldType::Integer:
                field->SetAsInteger(100000 + i);
                break;
            case FieldType::Float:
                // bounded(50000) yields 0 to 49999, so prices run from 0.00 to 499.99.
                field->SetAsFloat(rng.bounded(50000) / 100.0);
                break;
            case FieldType::DateTime:
                field->SetAsDateTime(
                    QDateTime(QDate(2000 + i % 24, 1 + i % 12, 1 + i % 28), QTime(10, 0), QTimeZone::utc()));
                break;
            case FieldType::Memo:
                field->SetAsString(
                    QStringLiteral("Farbe=schwarz;silber\r\nZustand=gebraucht, gut\r\nEinbauort=vorne links\r\n"
                                   "Hersteller-Nr.=1K0 959 %1\r\nGewicht=%2 kg")
                        .arg(i % 1000)
                        .arg(i % 40));
                break;
            default:
                break;
            }
        }
        t.Post();
    }
    t.EnableControls();
}

/** The resident memory of this process in KiB; -1 when unknown. */
inline long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        // After the six-character label, trimming and taking the first token leaves the number, as
        // in "VmRSS:   1234 kB".
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}
