/*
 * Writes a delimited text file: the constructor reads the column names, and ReadSettings fills the
 * format options. Execute writes a header line, then walks the records and calls OnArticle for
 * each. WriteCsvRow is that row writer: ClearRow empties Row, priceAndShipping decides whether the
 * record is exported, and SetValue places each value by column name before WriteRow joins the
 * cells. Row is shared state across those three calls. The helpers compose the title, the HTML
 * description, OE and KBA numbers and image URLs; TCsvHtml::Standard supplies the HTML functions.
 */
#include "export/csv_writer.h"

#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/settings_keys.h"
#include "app/string_utils.h"
#include "app/text_lines.h"
#include "app/win1252.h"
#include "export/article_writers.h"
#include "export/export_functions.h"
#include "export/html_description.h"
#include "export/record_walk.h"
#include "images/image_files.h"
#include "table/dataset.h"
#include "table/display_format.h"

#include <QFile>

namespace {

// A title field that is no column of the stock: the OE numbers from the
// property list (the criterion configured under [Settings] OENr).
const QLatin1String kOeNumberTitleField("OENr");

constexpr int kMaxImages = 999;

// Text values are always quoted through CsvQuote, whatever they contain.
QString quoted(const QString& value)
{
    QString out;
    CsvQuote(value, out);
    return out;
}

QString text(const Dataset& d, const char* column)
{
    return d.FieldByName(QLatin1String(column)).AsString();
}

// Fixed-point, two decimals, the system's decimal separator (the CSV portals read prices as the user's system writes
// them).
QString csvAmount(double value)
{
    // Example: 12.5 becomes "12.50", and with a ',' system separator "12,50". Only the first '.'
    // is replaced.
    QString s = FormatAmount(value);
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        s[point] = SystemDecimalSeparator();
    }
    return s;
}

struct Money
{
    // False means the record gets no row and is tallied as skipped.
    bool accepted = false;
    double price = 0;
    double shipping = 0;
};

// Example: net price 100 at 19% VAT becomes 119. With shipping 5.90 plus FreeShipping and
// AddShippingCostToPrice, the price becomes 124.90 and shipping 0. Positive shipping without
// FreeShipping is kept as read.
Money priceAndShipping(const TthCSV& writer, const TArticleSources& sources, const Dataset& d)
{
    Money m;
    m.shipping = d.FieldByName(QStringLiteral("VERSANDKOSTEN")).AsFloat();
    m.price = d.FieldByName(QStringLiteral("VKPREIS")).AsFloat();
    const double vat = d.FieldByName(QStringLiteral("UST_SATZ")).AsFloat() / 100.0;
    if (writer.PricesAreNet) {
        m.price = m.price * (1 + vat); // the CSV portals receive gross prices
    }
    // Zero or negative shipping is treated as no shipping cost.
    if (m.shipping > 0) {
        m.accepted = true;
        if (writer.FreeShipping) {
            if (writer.AddShippingCostToPrice) {
                m.price += m.shipping;
            }
            m.shipping = 0;
        }
    } else if (writer.FreeShipping) {
        m.shipping = 0;
        // With free shipping but no cost to add, the record is taken unless adding shipping to the
        // price was asked for and records without shipping are excluded.
        m.accepted = !writer.AddShippingCostToPrice || writer.IncludeWithoutShipping;
    } else if (writer.IncludeWithoutShipping) {
        m.accepted = true;
        // Example: 119 with PriceUpdatePercent 10 becomes 130.9. Otherwise the shipping is derived
        // from ShippingCostsPercent of the price through shippingStep, and is 0 when no step
        // function is set.
        if (writer.NoShippingCosts) {
            m.price = m.price * (1 + writer.PriceUpdatePercent / 100.0);
            m.shipping = 0;
        } else {
            const double amount = m.price * writer.ShippingCostsPercent / 100.0;
            m.shipping = sources.shippingStep ? sources.shippingStep(amount) : 0.0;
        }
    }
    return m;
}

QString oeNumbers(const Dataset& d, const TArticleSources& sources)
{
    QString values;
    PropertyValues(text(d, "PART_PROPERTIES"), sources.oeNr, values);
    // Without OE values the maker is not written either.
    if (values.isEmpty()) {
        return values;
    }
    const QString maker = text(d, "FABBEZ");
    QString out;
    const QStringList pieces = values.split(QLatin1Char(','));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            out += QLatin1Char(',');
        }
        // Example: values "A1, B2" and maker "VW" give "VW,A1,VW, B2".
        out += maker + QLatin1Char(',') + pieces[i]; // later pieces keep their leading blank
    }
    return out;
}

QString title(const TthCSV& writer, const TArticleSources& sources, const Dataset& d)
{
    QString out;
    // A name that is a dataset field wins; "OENr" is used only when no field carries that name;
    // any other unknown name is dropped.
    for (const QString& name : writer.TitleFields.split(QLatin1Char(';'))) {
        if (const Field* field = d.FindField(name)) {
            const QString prefix = writer.Html.titlePrefix ? writer.Html.titlePrefix(name) : QString();
            const QString suffix = writer.Html.titleSuffix ? writer.Html.titleSuffix(name) : QString();
            out += prefix + field->AsString() + suffix + QLatin1Char(' ');
        } else if (name.compare(kOeNumberTitleField, Qt::CaseInsensitive) == 0) {
            QString value;
            PropertyValue(text(d, "PART_PROPERTIES"), sources.oeNr, value);
            out += value + QLatin1Char(' ');
        }
    }
    out = out.trimmed();
    // When no configured name yields text, the part title built from the two columns is used
    // instead.
    if (out.isEmpty()) {
        out = PartTitle(d, QStringLiteral("ETEIL_BEZ"), QStringLiteral("UGRPTEXT"));
    }
    return CapitalizeWords(out, 3);
}

QString description(const TthCSV& writer, const Dataset& d)
{
    // Both table functions must be set; the title functions may be missing, which just leaves out
    // prefix and suffix.
    if (!writer.Html.partPropertyTable || !writer.Html.carDataTable) {
        // A run that forgot to hand in the HTML functions must not upload rows without descriptions.
        throw AppError(MessageText("msgCsvHtmlMissing"));
    }
    const QString properties = writer.Html.partPropertyTable(d, writer.PropertyFilter);
    const QString car = writer.Html.carDataTable(d, QStringLiteral("Fahrzeugdaten"));
    // An empty property table leaves only the vehicle table, without a leading "<br>".
    return properties.isEmpty() ? car : properties + QStringLiteral("<br>") + car;
}

QString kbaNumbers(const TthCSV& writer, TArticleSources& sources, const Dataset& d)
{
    if (writer.CarReference && sources.kbaReferences) {
        QStringList list;
        // The reference list replaces the record's own KBANR only when it yields at least one
        // entry; otherwise the column is used.
        if (sources.kbaReferences(d.FieldByName(QStringLiteral("LAGER_NR")).AsInteger(), &list) && !list.isEmpty()) {
            return list.join(QLatin1Char(','));
        }
    }
    return text(d, "KBANR");
}

QString usedCondition(const Dataset& d)
{
    const QString quality = text(d, "QUALITY");
    // Only the exact uppercase letters A, B and C map to a condition; anything else leaves the
    // cell empty.
    if (quality == QLatin1String("A")) {
        return QStringLiteral("1");
    }
    if (quality == QLatin1String("B")) {
        return QStringLiteral("2");
    }
    if (quality == QLatin1String("C")) {
        return QStringLiteral("3");
    }
    return {};
}

void setImages(TthCSV& writer, TArticleSources& sources, const Dataset& d)
{
    const QStringList names = RecordImageNames(d, writer.ImagesFromDatabase, sources);
    // The loop is bounded by both the names found and ImageCount, so an ImageCount of 0 writes no
    // images. Columns BILD_n that fields.dat lacks are ignored by SetValue.
    for (qsizetype i = 0; i < names.size() && i < writer.ImageCount; ++i) {
        writer.SetValue(quoted(writer.ImageUrl + names[i]), QStringLiteral("BILD_%1").arg(i + 1));
    }
}

} // namespace

QString CsvPlain(const QString& value, QChar delimiter)
{
    for (const QChar c : value) {
        // Example: with delimiter '|', "a|b" comes back quoted, while "ab" is returned unchanged.
        if (c == delimiter || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            return quoted(value);
        }
    }
    return value;
}

TthCSV::TthCSV(const QString& fieldsFile)
{
    QFile file(fieldsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(MessageText("msgFileNotFound", fieldsFile));
    }
    const QByteArray data = file.readAll();
    for (const TextLine& line : SplitTextLines(SkipByteOrderMark(data))) {
        // Only empty lines are dropped; a line of blanks becomes a column name.
        if (!line.text.isEmpty()) {
            Columns.append(decodeWin1252(line.text));
        }
    }
    // Fixed here; ClearRow sizes every row to this count.
    ColumnCount = static_cast<int>(Columns.size());
}

TthCSV::~TthCSV() = default;

void TthCSV::ReadSettings(const QString& settingsFile, const QString& section)
{
    const TIniFile ini(settingsFile);
    ImageCount = ReadKey(ini, section, CsvKeys::ImageCount);
    TraderId = ReadKey(ini, section, CsvKeys::TraderId);
    const QString delimiter = ReadKey(ini, section, CsvKeys::FieldDelimiter);
    if (delimiter.isEmpty()) {
        throw AppError(MessageText("msgNoFieldDelimiter", section));
    }
    if (delimiter.at(0) == QLatin1Char('"')) {
        throw AppError(MessageText("msgQuoteAsDelimiter", section));
    }
    // Only the first character counts, so ";;" gives ';'.
    Delimiter = delimiter.at(0);
    CarReference = ReadKey(ini, section, CsvKeys::CarReference);
    TitleFields = ReadKey(ini, section, CsvKeys::TitleFields);
    PartMakerId = ReadPropertyId(settingsFile, SettingsKey::Ersatzteilhersteller);
}

void TthCSV::ClearRow()
{
    Row.clear();
    // Every cell starts empty, so columns no value is set for come out as nothing between two
    // delimiters.
    Row.resize(ColumnCount);
}

void TthCSV::SetValue(const QString& value, const QString& column)
{
    // The first column with a matching name wins. Because Row bounds the loop, nothing is set
    // before ClearRow has sized it.
    for (qsizetype i = 0; i < Columns.size() && i < Row.size(); ++i) {
        if (Columns[i].compare(column, Qt::CaseInsensitive) == 0) {
            Row[i] = value;
            return;
        }
    }
}

void TthCSV::WriteRow()
{
    // No quoting happens here; callers pass values through quoted or CsvPlain.
    writeLine(Row.join(Delimiter));
}

void TthCSV::writeLine(const QString& text)
{
    m_output.WriteLine(text);
}

bool TthCSV::Execute(const QString& outputFile)
{
    m_output.Open(outputFile, DirectWrite);
    bool cancel = false;
    try {
        Row.clear();
        for (const QString& column : Columns) {
            // Column names go through CsvPlain so a name holding the delimiter cannot split the
            // header.
            Row.append(CsvPlain(column, Delimiter));
        }
        WriteRow();
        // Row must be sized again after the header, or SetValue would find no cells.
        ClearRow();
        m_tally.SetSummary(Summary);
        cancel = WalkRecords(
            DatasetPtr,
            RecordCount,
            [this] {
                m_tally.Begin();
                if (OnArticle) {
                    OnArticle(*this);
                } else {
                    SkipRecord(SkipReason::NoArticleWriter);
                }
                m_tally.End();
            },
            [this](int percentage, bool& stop) {
                if (OnProgress) {
                    OnProgress(*this, percentage, stop);
                }
            });
    } catch (...) {
        // Any exception, including one from the row writer, discards the partial output before it
        // propagates.
        m_output.Abort();
        throw;
    }
    // A cancelled run keeps the previous file; a run without rows leaves an empty one.
    if (cancel) {
        m_output.Abort();
        return false;
    }
    // ArticleWritten comes from the row writer; it decides both Finish's handling and the result.
    m_output.Finish(ArticleWritten, OnWaiting);
    return ArticleWritten;
}

void WriteCsvRow(TthCSV& writer, TArticleSources& sources)
{
    const Dataset& d = *writer.DatasetPtr;
    writer.ClearRow();
    const Money m = priceAndShipping(writer, sources, d);
    // A rejected record is counted as skipped and leaves ArticleWritten unchanged.
    if (!m.accepted) {
        writer.SkipRecord(SkipReason::NoShippingCosts);
        return;
    }
    writer.ArticleWritten = true;
    const QChar delimiter = writer.Delimiter;
    auto plain = [delimiter](const QString& value) { return CsvPlain(value, delimiter); };

    writer.SetValue(quoted(writer.TraderId), QStringLiteral("id_haendler"));
    writer.SetValue(quoted(text(d, "PART_CODE")), QStringLiteral("id_kat_extern"));
    writer.SetValue(quoted(text(d, "LAGER_NR")), QStringLiteral("artikelnr"));
    // These columns are always written empty.
    writer.SetValue(QString(), QStringLiteral("mpn"));
    writer.SetValue(QString(), QStringLiteral("cpn"));
    writer.SetValue(quoted(oeNumbers(d, sources)), QStringLiteral("oe"));
    writer.SetValue(QString(), QStringLiteral("ean"));
    writer.SetValue(quoted(title(writer, sources, d)), QStringLiteral("titel"));
    writer.SetValue(quoted(description(writer, d)), QStringLiteral("beschreibung"));
    QString maker;
    PropertyValue(text(d, "PART_PROPERTIES"), writer.PartMakerId, maker);
    // The part maker from the property memo wins; FABBEZ is used only when it is empty.
    if (maker.isEmpty()) {
        maker = text(d, "FABBEZ");
    }
    writer.SetValue(quoted(maker), QStringLiteral("hersteller"));
    writer.SetValue(quoted(kbaNumbers(writer, sources, d)), QStringLiteral("kba"));
    writer.SetValue(plain(QStringLiteral("2")), QStringLiteral("zustand"));
    writer.SetValue(plain(usedCondition(d)), QStringLiteral("zustand_gebraucht"));
    writer.SetValue(plain(text(d, "ANZAHL")), QStringLiteral("menge"));
    writer.SetValue(plain(csvAmount(m.price)), QStringLiteral("preis"));
    writer.SetValue(plain(QStringLiteral("0")), QStringLiteral("pfandwert"));
    // A special-shipping flag stored as -1 selects group "2"; every other value selects "1".
    const bool special = d.FieldByName(QStringLiteral("SONDERVERSAND")).AsInteger() == -1;
    writer.SetValue(plain(special ? QStringLiteral("2") : QStringLiteral("1")), QStringLiteral("versandgruppe"));
    writer.SetValue(plain(csvAmount(m.shipping)), QStringLiteral("Versandkosten"));
    setImages(writer, sources, d);
    writer.WriteRow();
}

TCsvHtml TCsvHtml::Standard()
{
    TCsvHtml html;
    // These lambdas only forward to the HTML description functions.
    html.partPropertyTable = [](const Dataset& d, const QStringList& filter) { return PartPropertyTable(d, filter); };
    // The vehicle table takes no property filter (it lists the vehicle's properties whole).
    html.carDataTable = [](const Dataset& d, const QString& heading) {
        // The vehicle table is always given an empty filter, so only the part table uses
        // PropertyFilter.
        return CarDataTable(d, heading, QStringList());
    };
    html.titlePrefix = [](const QString& column) { return TitlePrefix(column); };
    html.titleSuffix = [](const QString& column) { return TitleSuffix(column); };
    return html;
}
