// Feeds arbitrary bytes to the tab-separated table reader, into the tables
// the program reads such files into (the eBay choice lists, the title fields,
// the vehicle-type list) and into one with a column of every type: it must
// load or throw AppError, never crash, hang or read out of bounds; whatever
// was loaded must read and write back.

#include "app/app_error.h"
#include "fuzz_support.h"
#include "options/ebay_options.h"
#include "table/mem_table.h"
#include "table/table_text_file.h"

#include <QBuffer>

#include <vector>

namespace {

std::vector<TMemTable*> tables()
{
    static TEbayLists* lists = new TEbayLists;
    static TMemTable* typeList = [] {
        // As the export reads "ktypnr.dat".
        auto* t = new TMemTable;
        t->AddField(QStringLiteral("KTypNr"), FieldType::Integer);
        t->AddField(QStringLiteral("KBANr"), FieldType::String, 7);
        t->SetSortField(QStringLiteral("KBANr"));
        return t;
    }();
    static TMemTable* everyType = [] {
        auto* t = new TMemTable;
        t->AddField(QStringLiteral("S"), FieldType::String, 5);
        t->AddField(QStringLiteral("SI"), FieldType::SmallInt);
        t->AddField(QStringLiteral("I"), FieldType::Integer);
        t->AddField(QStringLiteral("F"), FieldType::Float);
        t->AddField(QStringLiteral("DT"), FieldType::DateTime);
        t->AddField(QStringLiteral("D"), FieldType::Date);
        t->AddField(QStringLiteral("M"), FieldType::Memo);
        t->AddField(QStringLiteral("B"), FieldType::Blob);
        t->AddCalculatedField(QStringLiteral("C"), FieldType::String, 10);
        t->SetSortField(QStringLiteral("I"));
        return t;
    }();
    std::vector<TMemTable*> all;
    for (int i = 0; i < kEbayChoiceListCount; ++i) {
        all.push_back(&lists->Table(static_cast<EbayList>(i)));
    }
    all.push_back(&lists->Titles().Available());
    all.push_back(typeList);
    all.push_back(everyType);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<TMemTable*> all = tables();
    QByteArray bytes = Fuzz::Bytes(data, size);
    for (TMemTable* table : all) {
        table->Close();
        table->Open();
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        try {
            LoadTableFromText(*table, in, QStringLiteral("fuzz.dat"));
        } catch (const AppError&) {
        }
        // Whatever was loaded must be readable and writable.
        for (table->First(); !table->Eof(); table->Next()) {
            for (int i = 0; i < table->FieldCount(); ++i) {
                (void)table->Fields(i).AsString();
            }
        }
        for (int row = 0; row < table->RecordCount(); ++row) {
            for (int column = 0; column < table->FieldCount(); ++column) {
                (void)table->CellText(row, column);
            }
        }
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        SaveTableToText(*table, out);
    }
    return 0;
}
