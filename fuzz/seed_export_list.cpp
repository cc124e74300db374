// Writes a few valid export lists as the fuzzer's starting corpus.

#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = app.arguments().value(1, QStringLiteral("."));
    QDir().mkpath(dir);
    for (int rows : {0, 1, 3}) {
        TMemTable t;
        // The one-row seed has the columns of an old database: no EBAY, no SONDERVERSAND, MOTARTBEZ 15 wide.
        DefineExportTable(t, rows == 1 ? DbFeatures(212) : DbFeatures());
        t.Open();
        for (int i = 0; i < rows; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(4711 + i);
            t.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("Außenspiegel €"));
            t.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(92.44);
            t.FieldByName(QStringLiteral("ANZAHL")).SetAsInteger(1);
            t.FieldByName(QStringLiteral("EZL")).SetAsDateTime(QDateTime(QDate(2001, 2, 3), QTime(), QTimeZone::utc()));
            t.FieldByName(QStringLiteral("PART_PROPERTIES")).SetAsString(QStringLiteral("Farbe=rot"));
            t.Post();
        }
        t.SaveToBinaryFile(QStringLiteral("%1/seed_%2.dat").arg(dir).arg(rows));
    }
    return 0;
}
