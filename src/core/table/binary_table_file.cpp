// The binary layout of saved export lists:
//   "Ver", version (double 1.91), column count N (i32), N descriptors
//   { size (i32), type code (u16), name length + 1 (u16), name, 0 }, then rows
//   until the end of the file. All numbers little-endian.
// Values: text = flag byte, then (when set) i32 count and the bytes; fixed
// kinds = flag byte and always `size` bytes; memo/blob = i32 count and bytes.

#include "app/app_error.h"
#include "app/messages.h"
#include "app/unaligned.h"
#include "app/win1252.h"
#include "table/mem_table.h"
#include "table/row_buffer.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <cstring>

using namespace memtable;

namespace {

// Written after "Ver"; a reader accepts any version from 1.0 to 2.0.
constexpr double kVersion = 1.91;
constexpr int kMaxNameLength = 255;
// The Writer flushes when its buffer would grow past this 1 MiB limit, and the Reader reads blocks
// of at least this size.
constexpr qsizetype kChunk = 1 << 20;

// The column kinds as numbered in each descriptor; when a file is read, a code missing from this
// list is refused as unknown.
enum TypeCode : quint16
{
    CodeString = 1,
    CodeSmallInt = 2,
    CodeInteger = 3,
    CodeWord = 4,
    CodeBoolean = 5,
    CodeFloat = 6,
    CodeCurrency = 7,
    CodeDate = 9,
    CodeTime = 10,
    CodeDateTime = 11,
    CodeAutoInc = 12,
    CodeBlob = 13,
    CodeMemo = 14,
    CodeGraphic = 15,
    CodeFmtMemo = 16,
    CodeParadoxOle = 17,
    CodeDBaseOle = 18,
    CodeTypedBinary = 19,
    CodeLargeInt = 21,
    CodeWideMemo = 25
};

// Every format fault is thrown as an AppError, with msgListDamaged wrapping the detail message,
// which ends the load mid-file.
[[noreturn]] void damaged(const QString& detail)
{
    throw AppError(MessageText("msgListDamaged", detail));
}

[[noreturn]] void incorrect()
{
    // The message a column name of more than 255 bytes has always produced.
    throw AppError(MessageText("msgListDataIncorrect"));
}

// Buffered writer: the file gets large blocks, not one call per value.
class Writer
{
public:
    explicit Writer(QIODevice& device)
        : m_device(device)
    {
        // A chunk plus some slack, so appending up to the flush limit never reallocates.
        m_buffer.reserve(kChunk + 4096);
    }

    void bytes(const char* data, qsizetype size)
    {
        // Flushing first keeps the bytes in order: a value that would push the buffer past kChunk
        // starts a new block, and one larger than kChunk then goes straight to the device.
        if (m_buffer.size() + size > kChunk) {
            flush();
        }
        if (size > kChunk) {
            write(data, size);
            return;
        }
        m_buffer.append(data, size);
    }

    template <typename T> void value(T v)
    {
        // Copied byte for byte through memcpy, so no alignment of the source is assumed.
        char raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        bytes(raw, sizeof v);
    }

    void flush()
    {
        if (!m_buffer.isEmpty()) {
            write(m_buffer.constData(), m_buffer.size());
            m_buffer.resize(0);
        }
    }

private:
    void write(const char* data, qsizetype size)
    {
        // A short write throws msgListNotWritten with the device's error text; nothing is retried.
        if (m_device.write(data, size) != size) {
            throw AppError(MessageText("msgListNotWritten", m_device.errorString()));
        }
    }

    QIODevice& m_device;
    QByteArray m_buffer;
};

// Buffered reader that hands out contiguous byte runs; the end of the device
// in the middle of a value is reported as damage, never read past.
class Reader
{
public:
    explicit Reader(QIODevice& device)
        : m_device(device)
    {
    }

    // True only when not even one more byte is left in the buffer or on the device.
    bool atEnd() { return !fill(1); }

    // endKey: the message key naming the part of the file that the end cut off.
    const char* take(qint64 size, const char* endKey)
    {
        // A negative size (from a damaged count) or one beyond the remaining bytes throws. The
        // pointer returned stays valid only until the next take, because fill may move or
        // reallocate the buffer.
        if (size < 0 || !fill(size)) {
            damaged(MessageText(endKey));
        }
        const char* p = m_buffer.constData() + m_pos;
        m_pos += static_cast<qsizetype>(size);
        return p;
    }

    template <typename T> T value(const char* endKey)
    {
        T v;
        std::memcpy(&v, take(sizeof v, endKey), sizeof v);
        return v;
    }

    /** Bytes left in the device, for plausibility checks of counts. */
    qint64 remaining() const
    {
        // For a file this is its size minus the position; for a sequential device it is only what
        // is already available.
        const qint64 left = m_device.isSequential() ? m_device.bytesAvailable() : m_device.size() - m_device.pos();
        return (m_buffer.size() - m_pos) + std::max<qint64>(left, 0);
    }

private:
    bool fill(qint64 size)
    {
        if (m_buffer.size() - m_pos >= size) {
            return true;
        }
        // Checked before reading, so a damaged count never makes the buffer grow past what the
        // device holds.
        if (size > remaining()) {
            return false;
        }
        // Consumed bytes are dropped first, so the buffer holds only unread data and remaining()
        // minus its size is exactly what the device still has.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        // Read ahead in large blocks, but never more than the device still holds.
        const qint64 want = std::min<qint64>(std::max<qint64>(size, kChunk), remaining() - m_buffer.size());
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + static_cast<qsizetype>(want));
        const qint64 got = m_device.read(m_buffer.data() + old, want);
        m_buffer.resize(old + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        // A short read leaves fill false, and take turns that into damage.
        return m_buffer.size() >= size;
    }

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

struct Descriptor
{
    // For text this is the column width; counted kinds may have any size; fixed kinds must equal
    // fixedSize.
    qint32 size;
    quint16 code;
    QString name;
    int column = -1; // table column receiving the value, -1 to read past
};

// Kinds whose values are stored as an i32 count and the bytes, with no presence flag byte before
// them.
bool isCountedCode(quint16 code)
{
    switch (code) {
    case CodeBlob:
    case CodeMemo:
    case CodeGraphic:
    case CodeFmtMemo:
    case CodeParadoxOle:
    case CodeDBaseOle:
    case CodeTypedBinary:
    case CodeWideMemo:
        return true;
    default:
        return false;
    }
}

// Natural value size of a fixed kind; 0 for kinds this reader does not know.
int fixedSize(quint16 code)
{
    switch (code) {
    case CodeSmallInt:
    case CodeWord:
    case CodeBoolean:
        return 2;
    case CodeInteger:
    case CodeAutoInc:
    case CodeDate:
    case CodeTime:
        return 4;
    case CodeFloat:
    case CodeCurrency:
    case CodeDateTime:
    case CodeLargeInt:
        return 8;
    default:
        return 0;
    }
}

quint16 codeOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return CodeString;
    case FieldType::SmallInt:
        return CodeSmallInt;
    case FieldType::Integer:
        return CodeInteger;
    case FieldType::Float:
        return CodeFloat;
    case FieldType::DateTime:
    case FieldType::Date: // written as a date-time: nothing is lost
        return CodeDateTime;
    case FieldType::Memo:
        return CodeMemo;
    case FieldType::Blob:
        return CodeBlob;
    }
    // Reached only for a type value outside the listed ones; such a column is described as text.
    return CodeString;
}

// Whether a value of this code may be loaded into a column of this type; a value that fails is
// read past. Integer codes may go into Float columns, but float codes never go into integer
// columns. CodeTime and CodeWideMemo match no column.
bool canReceive(quint16 code, FieldType type)
{
    switch (code) {
    case CodeString:
        return isTextType(type);
    case CodeMemo:
    case CodeFmtMemo:
        return isTextType(type);
    case CodeBlob:
    case CodeGraphic:
    case CodeTypedBinary:
        return type == FieldType::Blob;
    case CodeSmallInt:
    case CodeInteger:
    case CodeWord:
    case CodeBoolean:
    case CodeAutoInc:
    case CodeLargeInt:
        return isIntegerType(type) || type == FieldType::Float;
    case CodeFloat:
    case CodeCurrency:
        return type == FieldType::Float;
    case CodeDate:
    case CodeDateTime:
        return isDateType(type);
    default:
        return false;
    }
}

} // namespace

namespace {

void writeRecord(Writer& out, const std::vector<TableImage::Column>& columns, const char* row)
{
    // Written in place of a null fixed-size value, so every fixed value still takes its full size
    // in the file.
    static const char zeros[8] = {};
    for (const TableImage::Column& c : columns) {
        // The null bits follow the row header, eight to a byte: nullBit 10 is bit 2 of byte
        // kHeaderSize + 1.
        const bool isNull = (static_cast<uchar>(row[kHeaderSize + c.nullBit / 8]) >> (c.nullBit % 8)) & 1;
        const char* slot = row + c.slot;
        switch (c.type) {
        case FieldType::String:
            out.value<char>(isNull ? 0 : 1);
            if (!isNull) {
                // A text slot holds the value's offset from the start of the row and, four bytes
                // further on, its length.
                const auto length = loadUnaligned<quint32>(slot + 4);
                out.value<qint32>(static_cast<qint32>(length));
                out.bytes(row + loadUnaligned<quint32>(slot), length);
            }
            break;
        case FieldType::Memo:
        case FieldType::Blob: {
            // A null memo or blob is written as count 0, which the reader takes back as no value.
            const quint32 length = isNull ? 0 : loadUnaligned<quint32>(slot + 4);
            out.value<qint32>(static_cast<qint32>(length));
            out.bytes(row + loadUnaligned<quint32>(slot), length);
            break;
        }
        case FieldType::SmallInt:
            out.value<char>(isNull ? 0 : 1);
            out.bytes(isNull ? zeros : slot, 2);
            break;
        case FieldType::Integer:
            out.value<char>(isNull ? 0 : 1);
            out.bytes(isNull ? zeros : slot, 4);
            break;
        case FieldType::Float:
            out.value<char>(isNull ? 0 : 1);
            out.bytes(isNull ? zeros : slot, 8);
            break;
        case FieldType::DateTime:
        case FieldType::Date:
            out.value<char>(isNull ? 0 : 1);
            // The stored qint64 stamp, which is in milliseconds (as the reader's day factor
            // shows), is written as a double.
            out.value<double>(isNull ? 0.0 : static_cast<double>(loadUnaligned<qint64>(slot)));
            break;
        }
    }
}

} // namespace

// Builds the header (marker, version, column count and descriptors) in memory. For writeRecord it
// collects, in the same order, the slot and null bit of each stored column. Columns of any other
// kind are left out of both the header and the list.
void TMemTable::binaryLayout(QByteArray& header, std::vector<TableImage::Column>& columns) const
{
    columns.clear();
    QBuffer buffer(&header);
    buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
    Writer out(buffer);
    out.bytes("Ver", 3);
    out.value<double>(kVersion);
    qint32 stored = 0;
    for (const Column& c : m_columns) {
        stored += c.kind == Stored ? 1 : 0;
    }
    out.value<qint32>(stored);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        if (c.kind != Stored) {
            continue;
        }
        columns.push_back({c.type, c.slot, m_nullBit[i]});
        // Names are stored as Windows-1252 bytes with a trailing zero; the length field counts
        // that zero, so "EZL" is written as 4.
        const QByteArray name = encodeWin1252(Fields(static_cast<int>(i)).FieldName());
        qint32 size = 0;
        switch (c.type) {
        case FieldType::String:
            size = c.size;
            break;
        case FieldType::Memo:
        case FieldType::Blob:
            size = 0;
            break;
        default:
            // Fixed kinds declare their natural size: Integer 4; Float and the date kinds 8.
            size = fixedSize(codeOf(c.type));
        }
        out.value<qint32>(size);
        out.value<quint16>(codeOf(c.type));
        out.value<quint16>(static_cast<quint16>(name.size() + 1));
        out.bytes(name.constData(), name.size());
        out.value<char>(0);
    }
    out.flush();
}

void TMemTable::SaveToBinaryStream(QIODevice& device, const std::function<void()>& eachRow)
{
    // checkBrowseMode runs before anything is written; the header is then built separately and
    // written ahead of the rows.
    checkBrowseMode();
    QByteArray header;
    std::vector<TableImage::Column> columns;
    binaryLayout(header, columns);
    Writer out(device);
    out.bytes(header.constData(), header.size());
    for (const RowPtr& row : m_rows) {
        writeRecord(out, columns, row.get());
        // Called once after each record has been handed to the writer.
        if (eachRow) {
            eachRow();
        }
    }
    out.flush();
}

size_t TMemTable::ImageBytes() const
{
    size_t total = 0;
    for (const RowPtr& row : m_rows) {
        // Each packed row begins with its own total length as a quint32, so the sum is the number
        // of bytes a flat copy needs.
        total += loadUnaligned<quint32>(row.get());
    }
    return total;
}

void TMemTable::TakeImage(TableImage& image) const
{
    checkActive();
    binaryLayout(image.m_header, image.m_columns);
    const size_t total = ImageBytes();
    if (!image.Fits(total)) {
        // Room to grow, so a list that grows a little does not need fresh memory each time.
        image.m_capacity = total + total / 4;
        image.m_rows.reset(new char[image.m_capacity]);
    }
    // Rows are copied back to back with their length prefixes, which
    // TableImage::SaveToBinaryStream follows to find each next row.
    char* to = image.m_rows.get();
    for (const RowPtr& row : m_rows) {
        const auto size = loadUnaligned<quint32>(row.get());
        std::memcpy(to, row.get(), size);
        to += size;
    }
    image.m_size = total;
    image.m_count = static_cast<int>(m_rows.size());
}

TableImage::TableImage() = default;
TableImage::~TableImage() = default;

void TableImage::SaveToBinaryStream(QIODevice& device) const
{
    Writer out(device);
    out.bytes(m_header.constData(), m_header.size());
    // Walks the flat rows by their length prefixes; the output is what the table would have
    // written at the moment the image was taken.
    for (size_t at = 0; at < m_size;) {
        const char* row = m_rows.get() + at;
        writeRecord(out, m_columns, row);
        at += loadUnaligned<quint32>(row);
    }
    out.flush();
}

void TableImage::Reserve(size_t bytes)
{
    // The buffer only grows. A request within the capacity keeps everything; a larger one
    // allocates the bytes plus a quarter (4,000 gives 5,000), zeroes them and drops the rows held
    // so far.
    if (bytes <= m_capacity) {
        return;
    }
    m_capacity = bytes + bytes / 4;
    m_rows.reset(new char[m_capacity]);
    std::memset(m_rows.get(), 0, m_capacity);
    m_size = 0;
    m_count = 0;
}

void TableImage::Release()
{
    m_rows.reset();
    m_size = 0;
    m_capacity = 0;
    m_count = 0;
}

void TMemTable::SaveToBinaryFile(const QString& fileName, const std::function<void()>& eachRow)
{
    // Written beside the old file and renamed over it: a failure never leaves half a list.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppError(MessageText("msgFileNotCreatedReason", QVariantList{fileName, file.errorString()}));
    }
    SaveToBinaryStream(file, eachRow);
    // An error thrown while writing comes before commit, so the old file stays; commit itself
    // failing throws msgFileNotWritten.
    if (!file.commit()) {
        throw AppError(MessageText("msgFileNotWritten", QVariantList{fileName, file.errorString()}));
    }
}

void TMemTable::LoadFromBinaryFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(MessageText("msgFileNotOpened", QVariantList{fileName, file.errorString()}));
    }
    LoadFromBinaryStream(file);
}

void TMemTable::LoadFromBinaryStream(QIODevice& device, const std::function<void()>& eachRow)
{
    // The table is opened when closed and is emptied below, so the file's rows replace whatever it
    // held.
    if (!Active()) {
        Open();
    }
    checkBrowseMode();
    DisableControls();
    // This guard runs on every exit, errors included: it makes the first row current and turns
    // display updates back on. Rows loaded before a damage error stay in the table.
    struct Enable
    {
        TMemTable& t;
        ~Enable()
        {
            t.First();
            t.EnableControls();
        }
    } enableAtEnd{*this};
    EmptyTable();

    Reader in(device);
    if (std::memcmp(in.take(3, "msgListEndInId"), "Ver", 3) != 0) {
        damaged(MessageText("msgListNotAList"));
    }
    const auto version = in.value<double>("msgListEndInVersion");
    // The negated test also refuses NaN, which compares false both ways.
    if (!(version >= 1.0 && version <= 2.0)) {
        damaged(MessageText("msgListUnknownVersion"));
    }
    const auto count = in.value<qint32>("msgListEndInColumnCount");
    // Each descriptor takes at least 10 bytes, which bounds a damaged count.
    if (count < 0 || static_cast<qint64>(count) * 10 > in.remaining()) {
        damaged(MessageText("msgListBadColumnCount"));
    }

    std::vector<Descriptor> descriptors;
    descriptors.reserve(static_cast<size_t>(count));
    for (qint32 i = 0; i < count; ++i) {
        Descriptor d;
        d.size = in.value<qint32>("msgListEndInColumn");
        d.code = in.value<quint16>("msgListEndInColumn");
        const auto nameField = in.value<quint16>("msgListEndInColumn");
        // The length field counts the trailing zero, so 0 can never describe a valid name.
        if (nameField == 0) {
            damaged(MessageText("msgListBadColumnName"));
        }
        const int nameLength = nameField - 1;
        if (nameLength > kMaxNameLength) {
            incorrect();
        }
        d.name = decodeWin1252(QByteArrayView(in.take(nameLength, "msgListEndInColumnName"), nameLength));
        // Skips the name's trailing zero byte without looking at its value.
        in.take(1, "msgListEndInColumnName");
        const bool known = d.code == CodeString || isCountedCode(d.code) || fixedSize(d.code) > 0;
        if (!known) {
            damaged(MessageText("msgListUnknownColumnType", QString::number(d.code)));
        }
        // Example: an Integer column must declare size 4 and a DateTime column 8; a text column
        // may declare any size from 0, and counted kinds any size.
        if (d.code == CodeString ? d.size < 0 : (!isCountedCode(d.code) && d.size != fixedSize(d.code))) {
            damaged(MessageText("msgListBadColumnSize", d.name));
        }
        // Columns are matched by name. A file column that the table lacks, one that is not stored,
        // or one of an incompatible kind keeps column -1, and its values are read past so the
        // position in the file stays right.
        if (const Field* field = FindField(d.name)) {
            const Column& c = m_columns[static_cast<size_t>(field->Index())];
            if (c.kind == Stored && canReceive(d.code, c.type)) {
                d.column = field->Index();
            }
        }
        descriptors.push_back(std::move(d));
    }
    // A file with no columns may not hold any row bytes; if it holds none, nothing is loaded.
    if (descriptors.empty()) {
        if (!in.atEnd()) {
            damaged(MessageText("msgListRowsWithoutColumns"));
        }
        return;
    }

    while (!in.atEnd()) {
        m_buffer->reset(m_columns.size());
        for (const Descriptor& d : descriptors) {
            const int col = d.column;
            const FieldType type = col >= 0 ? m_columns[static_cast<size_t>(col)].type : FieldType::Blob;
            if (d.code == CodeString || isCountedCode(d.code)) {
                // Only text has the presence byte; a zero flag means no value, and no count
                // follows it.
                if (d.code == CodeString && in.value<char>("msgListEndInValue") == 0) {
                    continue; // no value
                }
                const auto length = in.value<qint32>("msgListEndInValue");
                if (length < 0) {
                    damaged(MessageText("msgListNegativeLength", d.name));
                }
                const char* bytes = in.take(length, "msgListEndInValue");
                if (col < 0) {
                    continue;
                }
                QByteArrayView value(bytes, length);
                if (type == FieldType::String) {
                    // Text longer than the column is cut to the column's width: 40 bytes going
                    // into a 30-wide column keep the first 30.
                    value = value.first(std::min<qsizetype>(value.size(), m_columns[static_cast<size_t>(col)].size));
                } else if (value.isEmpty()) {
                    continue; // an empty memo is no value
                }
                m_buffer->setBytes(col, value);
                continue;
            }
            const bool present = in.value<char>("msgListEndInValue") != 0;
            // Fixed values always take their declared size whether present or not, so an absent
            // value is still read past.
            const char* raw = in.take(d.size, "msgListEndInValue");
            if (!present || col < 0) {
                continue;
            }
            switch (d.code) {
            case CodeSmallInt:
            case CodeBoolean:
                m_buffer->setInteger(col, loadUnaligned<qint16>(raw));
                break;
            case CodeWord:
                m_buffer->setInteger(col, loadUnaligned<quint16>(raw));
                break;
            case CodeInteger:
            case CodeAutoInc:
                m_buffer->setInteger(col, loadUnaligned<qint32>(raw));
                break;
            case CodeLargeInt:
                m_buffer->setInteger(col, loadUnaligned<qint64>(raw));
                break;
            case CodeFloat:
            case CodeCurrency: {
                const auto v = loadUnaligned<double>(raw);
                if (!std::isfinite(v)) {
                    damaged(MessageText("msgListBadNumber", d.name));
                }
                m_buffer->setFloat(col, v);
                break;
            }
            case CodeDate: {
                // Days become milliseconds: day 3 gives 259,200,000.
                const qint64 stamp = static_cast<qint64>(loadUnaligned<qint32>(raw)) * 86'400'000;
                if (!isValidTimeStamp(stamp)) {
                    damaged(MessageText("msgListBadDate", d.name));
                }
                m_buffer->setInteger(col, stamp);
                break;
            }
            case CodeDateTime: {
                const auto v = loadUnaligned<double>(raw);
                // Far beyond every valid date, and within qint64, whose conversion of a larger number is undefined.
                constexpr double kBeyondEveryDate = 0x1p62;
                if (!std::isfinite(v) || std::fabs(v) >= kBeyondEveryDate
                    || !isValidTimeStamp(static_cast<qint64>(v))) {
                    damaged(MessageText("msgListBadDate", d.name));
                }
                // Rounded to whole milliseconds; a Date column then drops the time of day, so
                // 90,000,000 becomes 86,400,000.
                qint64 stamp = std::llround(v);
                if (type == FieldType::Date) {
                    stamp -= stamp % 86'400'000;
                }
                m_buffer->setInteger(col, stamp);
                break;
            }
            default:
                break;
            }
            // An integer that does not fit the receiving column is damage, not a silent wrap.
            if (isIntegerType(type) && d.code != CodeFloat && d.code != CodeCurrency) {
                const qint64 v = m_buffer->integer(col);
                // SmallInt columns take −32768 to 32767 and other integer columns the int range; a
                // CodeLargeInt value of 70000 going into a SmallInt column is damage.
                const qint64 low = type == FieldType::SmallInt ? -32768 : INT_MIN;
                const qint64 high = type == FieldType::SmallInt ? 32767 : INT_MAX;
                if (v < low || v > high) {
                    damaged(MessageText("msgListValueOutOfRange", d.name));
                }
            } else if (type == FieldType::Float && d.code != CodeFloat && d.code != CodeCurrency) {
                // An integer code going into a Float column: the value set as an integer becomes a
                // float, so CodeInteger 5 becomes 5.0.
                m_buffer->setFloat(col, static_cast<double>(m_buffer->integer(col)));
            }
        }
        // Each loaded row counts as a change and gets the next RecId, so the ids carry on from
        // those already given.
        ++m_changeCount;
        insertRow(packBuffer(m_nextRecId++), true);
        if (eachRow) {
            eachRow();
        }
    }
}
