// Feeds arbitrary bytes to the export-list reader: it must either load or
// throw AppError, never crash, hang or read out of bounds.

#include "app/app_error.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMemTable* table = [] {
        auto* t = new TMemTable;
        DefineExportTable(*t);
        t->Open();
        return t;
    }();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        table->LoadFromBinaryStream(buffer);
    } catch (const AppError&) {
    }
    // Whatever was loaded must be readable.
    for (table->First(); !table->Eof(); table->Next()) {
        for (int i = 0; i < table->FieldCount(); ++i) {
            (void)table->Fields(i).AsString();
        }
    }
    return 0;
}
