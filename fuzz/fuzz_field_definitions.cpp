// Feeds arbitrary bytes to the readers of a CSV format's field definitions:
// the column file "fields.dat" (TthCSV) and the title-field list
// "titlefields.dat" (TTitleFieldList::LoadAvailable). Each must load or
// refuse with AppError, never crash, hang or read out of bounds; the columns
// and fields loaded are then used as an export and the options page use them.

#include "app/app_error.h"
#include "export/csv_writer.h"
#include "fuzz_support.h"
#include "options/title_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString fieldsFile = Fuzz::FilePath(QStringLiteral("fields.dat"));
    static const QString titleFieldsFile = Fuzz::FilePath(QString::fromLatin1(kTitleFieldsFile));
    const QByteArray bytes = Fuzz::Bytes(data, size);
    Fuzz::WriteFile(fieldsFile, bytes);
    Fuzz::WriteFile(titleFieldsFile, bytes);

    try {
        TthCSV writer(fieldsFile);
        Fuzz::Expect(writer.ColumnCount == writer.Columns.size(), "the column count is the columns'");
        writer.ClearRow();
        for (const QString& column : std::as_const(writer.Columns)) {
            writer.SetValue(QStringLiteral("x;\"y\""), column);
            (void)CsvPlain(column, QLatin1Char(';'));
        }
        (void)writer.Row.join(QLatin1Char(';'));
    } catch (const AppError&) {
    }

    TTitleFieldList titles;
    try {
        titles.LoadAvailable(Fuzz::Folder());
        const QStringList names = titles.AvailableDisplayNames();
        for (const QString& name : names) {
            if (name.isEmpty()) {
                continue; // a row without a display name can be listed, never chosen
            }
            const auto field = titles.FindByDisplayName(name);
            Fuzz::Expect(field.has_value(), "a listed field is found by its name");
            (void)titles.FindByFieldName(field->FieldName);
        }
        titles.SetFromString(names.join(QLatin1Char(';')));
        (void)titles.ToString();
        (void)titles.Example();
    } catch (const AppError&) {
    }
    return 0;
}
