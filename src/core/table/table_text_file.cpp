/*
 * Reads and writes tab-separated table files against a TMemTable. Loading reads the whole device,
 * splits it into lines, maps each header name to a column through FindField, and appends one
 * record per later line, posting it or cancelling and rethrowing with the line number. Saving
 * collects the whole file in a TTableTextWriter, which encodes each value to Windows-1252 and
 * blanks TABs and line breaks. writeFileAtomically then writes it through QSaveFile, so a failed
 * write leaves the old file in place.
 */
#include "table/table_text_file.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/text_lines.h"
#include "app/win1252.h"
#include "table/mem_table.h"

#include <QFile>
#include <QSaveFile>

#include <functional>

namespace {

// Cuts at every TAB and at the end of the line, so "a\t\tb" gives "a", "", "b"; for "a\tb\t" the
// trailing empty value is then dropped, leaving "a", "b". An empty line gives no values, so its
// record is appended with every column empty.
QList<QByteArrayView> splitValues(QByteArrayView line)
{
    QList<QByteArrayView> values;
    if (line.isEmpty()) {
        return values;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            values.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (line.endsWith('\t')) {
        values.removeLast(); // a TAB at the end of a line adds no value
    }
    return values;
}

} // namespace

void LoadTableFromText(TMemTable& table, QIODevice& device, const QString& sourceName)
{
    const QByteArray data = device.readAll();
    const QList<TextLine> lines = SplitTextLines(SkipByteOrderMark(data));
    if (lines.isEmpty()) {
        return;
    }
    if (!table.Active()) {
        table.Open();
    }
    table.DisableControls();
    // Runs on every way out, a throw included: it cancels an insert left open by a failed line,
    // moves to the first record and turns the controls back on.
    struct Enable
    {
        TMemTable& t;
        ~Enable()
        {
            if (t.CurrentState() == TMemTable::State::Insert) {
                t.Cancel();
            }
            t.First();
            t.EnableControls();
        }
    } enableAtEnd{table};
    table.EmptyTable();

    // Header: which column receives the n-th value (nullptr: skipped).
    QList<Field*> targets;
    for (const QByteArrayView name : splitValues(lines.front().text)) {
        Field* field = table.FindField(decodeWin1252(name).trimmed());
        // Columns that must not be loaded become nullptr rather than being removed, so targets
        // keeps one entry per header value and later values stay aligned with their names.
        if (field != nullptr
            && (field->Calculated() || field->Internal() || field->DataType() == FieldType::Memo
                || field->DataType() == FieldType::Blob)) {
            field = nullptr;
        }
        targets.append(field);
    }

    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QList<QByteArrayView> values = splitValues(lines[n].text);
        // Checked before Append, so no record is started for such a line; records posted from
        // earlier lines stay.
        if (values.size() > targets.size()) {
            throw AppError(MessageText("msgTextFileTooManyValues",
                                       QVariantList{QString::number(n + 1),
                                                    sourceName,
                                                    QString::number(values.size()),
                                                    QString::number(targets.size())}));
        }
        table.Append();
        try {
            for (qsizetype i = 0; i < values.size(); ++i) {
                // An empty value is not set, so the column keeps what Append gave it.
                if (targets[i] != nullptr && !values[i].isEmpty()) {
                    targets[i]->SetAsBytes(values[i]);
                }
            }
            table.Post();
        } catch (const AppError& e) {
            table.Cancel();
            throw AppError(
                MessageText("msgTextFileLineError", QVariantList{QString::number(n + 1), sourceName, e.message()}));
        }
    }
}

void LoadTableFromTextFile(TMemTable& table, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(MessageText("msgFileNotOpened", QVariantList{fileName, file.errorString()}));
    }
    LoadTableFromText(table, file, fileName);
}

TTableTextWriter::TTableTextWriter(const QStringList& columns)
{
    for (const QString& column : columns) {
        AppendValue(column);
    }
    EndRow();
}

void TTableTextWriter::AppendValue(QStringView value)
{
    if (m_rowStarted) {
        m_out += '\t';
    }
    m_rowStarted = true;
    // A TAB or line break inside a value would break the file: it becomes a blank.
    const qsizetype start = m_out.size();
    appendWin1252(m_out, value);
    // Scans only the bytes just appended. Testing the encoded bytes works because TAB, CR and LF
    // are single bytes in Windows-1252 that no other character encodes to.
    for (qsizetype i = start; i < m_out.size(); ++i) {
        char& c = m_out[i];
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
}

void TTableTextWriter::EndRow()
{
    m_out += "\r\n";
    m_rowStarted = false;
}

namespace {

void writeFileAtomically(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    // QSaveFile writes to a temporary file and replaces fileName only on commit; if write throws,
    // the uncommitted file is discarded and the old one stays.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppError(MessageText("msgCannotWriteIn", fileName));
    }
    write(file);
    if (!file.commit()) {
        throw AppError(MessageText("msgCannotWriteIn", fileName));
    }
}

void writeBytes(QIODevice& device, const QByteArray& bytes)
{
    // A short write counts as a failure, not only -1.
    if (device.write(bytes) != bytes.size()) {
        throw AppError(MessageText("msgTableNotWritten", device.errorString()));
    }
}

} // namespace

void TTableTextWriter::Commit(const QString& fileName) const
{
    writeFileAtomically(fileName, [this](QIODevice& device) { writeBytes(device, m_out); });
}

void SaveTableToText(TMemTable& table, QIODevice& device)
{
    const QList<Field*> fields = table.StoredFields();
    QStringList names;
    for (const Field* field : fields) {
        names.append(field->FieldName());
    }
    TTableTextWriter out(names);
    // An inactive table still gets its header line, giving a file without records.
    if (table.Active()) {
        table.First();
        while (!table.Eof()) {
            for (const Field* field : fields) {
                out.AppendValue(field->DisplayText());
            }
            out.EndRow();
            table.Next();
        }
        table.First();
    }
    writeBytes(device, out.Bytes());
}

void SaveTableToTextFile(TMemTable& table, const QString& fileName)
{
    writeFileAtomically(fileName, [&table](QIODevice& device) { SaveTableToText(table, device); });
}
