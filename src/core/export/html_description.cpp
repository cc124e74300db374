/*
 * Builds the HTML of article descriptions. It provides the character encoding applied to every
 * value, tables of car data and part properties, and the filling of a template file. The template
 * is filled from a record's fields, its part properties and the configured criteria.
 * PlaceholderValues turns a record into "$name" to encoded-value pairs, and FillHtmlTemplate
 * substitutes them; HtmlDescription chains template loading with both. LoadPlaceholderTable fills
 * a memory table with each criterion, its placeholder name and whether that name differs from the
 * criterion's.
 */
#include "export/html_description.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/paths.h"
#include "app/string_utils.h"
#include "app/win1252.h"
#include "db/data_mod.h"
#include "export/property_memo.h"
#include "options/part_properties.h"
#include "table/dataset.h"
#include "table/mem_table.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

constexpr int LabelWidth = 30;

// The named references by Latin-1 code; null where the character is copied.
const std::array<const char*, 256>& encodingTable()
{
    // Built on first use and then kept. The index is the character code, and a null entry means
    // the character is copied as it is.
    static const std::array<const char*, 256> table = [] {
        std::array<const char*, 256> t{};
        t[u'"'] = "quot";
        t[u'<'] = "lt";
        t[u'>'] = "gt";
        t[u'&'] = "amp";
        t[u'^'] = "circ";
        t[u'~'] = "tilde";
        t[u'`'] = "grave";
        t[0xB4] = "acute";
        t[0xA3] = "pound";
        t[0xA7] = "sect";
        t[0xB0] = "deg";
        t[0xB2] = "sup2";
        t[0xB3] = "sup3";
        t[0xB5] = "micro";
        t[0xB7] = "middot";
        t[0xBC] = "frac14";
        t[0xBD] = "frac12";
        t[0xBF] = "iquest";
        // À to Ï, Ñ to Ö, Ù to Ý and the lower-case letters 0x20 above them.
        static constexpr const char* upper[] = {
            "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",  "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute",
            "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc", "Iuml",   nullptr,  "Ntilde", "Ograve", "Oacute",
            "Ocirc",  "Otilde", "Ouml",   nullptr,  nullptr, "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute"};
        static constexpr const char* lower[] = {
            "agrave", "aacute", "acirc",  "atilde", "auml",  "aring",  "aelig",  "ccedil", "egrave", "eacute",
            "ecirc",  "euml",   "igrave", "iacute", "icirc", "iuml",   nullptr,  "ntilde", "ograve", "oacute",
            "ocirc",  "otilde", "ouml",   "divide", nullptr, "ugrave", "uacute", "ucirc",  "uuml",   "yacute"};
        // Thirty codes from each starting point are filled; slots whose array entry is null stay
        // null and are copied unchanged.
        for (int i = 0; i < 30; ++i) {
            t[static_cast<size_t>(0xC0 + i)] = upper[i];
            t[static_cast<size_t>(0xE0 + i)] = lower[i];
        }
        // Set after the loop, which stops short of these two codes.
        t[0xDF] = "szlig";
        t[0xFF] = "yuml";
        return t;
    }();
    return table;
}

QString textOf(const Dataset& dataset, const char* column)
{
    return dataset.FieldByName(QLatin1String(column)).AsString();
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QStringList trimmedIds(const QStringList& filter)
{
    QStringList ids;
    for (const QString& id : filter) {
        const QString trimmed = trimText(id);
        if (!trimmed.isEmpty()) {
            ids.append(trimmed);
        }
    }
    return ids;
}

} // namespace

namespace {

void appendHtmlEncoded(QString& out, QStringView text)
{
    const auto& table = encodingTable();
    for (const QChar c : text) {
        // Characters with codes above 255 are never encoded and pass through.
        const char* name = c.unicode() < 256 ? table[c.unicode()] : nullptr;
        if (name) {
            out += u'&';
            out += QLatin1String(name);
            out += u';';
        } else {
            out += c;
        }
    }
}

} // namespace

QString HtmlEncode(const QString& text)
{
    QString out;
    // A quarter more room is reserved up front, since an encoded character grows into several.
    out.reserve(text.size() + text.size() / 4);
    appendHtmlEncoded(out, text);
    return out;
}

QString FormatKbaNumber(const QString& kbaNumber)
{
    if (kbaNumber.isEmpty()) {
        return {};
    }
    // The result is the first four characters, a space, and the next three: 1234567890 gives "1234
    // 567", and anything past the seventh character is left out.
    return kbaNumber.left(4) + u' ' + kbaNumber.mid(4, 3);
}

// Appends one two-cell row. Label and value are both HTML-encoded, so callers pass plain text.
void AddTableRow(QString& html, const QString& label, const QString& value, int widthPercent)
{
    // Appended piece by piece: a description has a dozen rows, and every article one.
    html += QLatin1String("<tr><td width=\"");
    html += QString::number(widthPercent);
    html += QLatin1String("%\">");
    appendHtmlEncoded(html, label);
    html += QLatin1String("</td><td>");
    appendHtmlEncoded(html, value);
    html += QLatin1String("</td></tr>");
}

void CarPropertyRows(const Dataset& dataset, const QStringList& /*propertyFilter*/, QString& rows)
{
    QString lastName;
    for (const CarProperty& property : ParseCarProperties(textOf(dataset, "CAR_PROPERTIES"))) {
        // A name that repeats the previous row's gets an empty label, so Farbe/rot followed by
        // Farbe/blau shows Farbe once.
        AddTableRow(rows, property.name != lastName ? property.name : QString(), property.value, LabelWidth);
        lastName = property.name;
    }
}

QString CarDataTable(const Dataset& dataset, const QString& heading, const QStringList& propertyFilter)
{
    QString html = QStringLiteral("<table width=\"80%\">");
    if (!heading.isEmpty()) {
        html += QStringLiteral("<tr><th align=\"left\">%1</th></tr>").arg(HtmlEncode(heading));
    }
    // These nine rows are written even when their values are empty; Leistung shows "/" when both
    // KW and PS are empty.
    AddTableRow(html, QStringLiteral("Hersteller"), textOf(dataset, "FABBEZ"), LabelWidth);
    AddTableRow(html, QStringLiteral("Baureihe"), textOf(dataset, "TYPBEZ"), LabelWidth);
    AddTableRow(html, QStringLiteral("Kraftstoff"), textOf(dataset, "MOTARTBEZ"), LabelWidth);
    AddTableRow(html, QStringLiteral("Aufbau"), CapitalizeWords(textOf(dataset, "AUFBAU"), 3), LabelWidth);
    AddTableRow(html, QStringLiteral("Türen"), textOf(dataset, "TUEREN"), LabelWidth);
    AddTableRow(
        html, QStringLiteral("Leistung (KW/PS)"), textOf(dataset, "KW") + u'/' + textOf(dataset, "PS"), LabelWidth);
    AddTableRow(html, QStringLiteral("Hubraum in ccm"), textOf(dataset, "HUBRAUM"), LabelWidth);
    AddTableRow(html, QStringLiteral("Bauzeitraum"), textOf(dataset, "BAUZEIT"), LabelWidth);
    AddTableRow(html, QStringLiteral("Typschlüssel-Nr."), FormatKbaNumber(textOf(dataset, "KBANR")), LabelWidth);
    // Only a record with a KFZ_ID gets first registration and mileage, and a colour only when it
    // is not blank.
    if (!dataset.FieldByName(QStringLiteral("KFZ_ID")).IsNull()) {
        AddTableRow(html, QStringLiteral("Erstzulassung"), textOf(dataset, "EZL"), LabelWidth);
        AddTableRow(html, QStringLiteral("Laufleistung"), textOf(dataset, "LAUFLEISTUNG"), LabelWidth);
        const Field& colour = dataset.FieldByName(QStringLiteral("FARBE"));
        if (!colour.IsNull() && !colour.AsString().trimmed().isEmpty()) {
            AddTableRow(html, QStringLiteral("Farbe"), colour.AsString(), LabelWidth);
        }
    }
    CarPropertyRows(dataset, propertyFilter, html);
    html += QLatin1String("</table>");
    return html;
}

QString PartPropertyTable(const Dataset& dataset, const QStringList& propertyFilter)
{
    const QList<PartProperty> properties = ParsePartProperties(textOf(dataset, "PART_PROPERTIES"));
    // With no properties the result is an empty string, not a bare table.
    if (properties.isEmpty()) {
        return {};
    }
    const QStringList ids = trimmedIds(propertyFilter);
    QString html = QStringLiteral("<table width=\"80%\">");
    QString lastName;
    for (const PartProperty& property : properties) {
        // A property is shown only when its id is in the trimmed filter, ignoring case. A property
        // without an id is left out, and an empty filter leaves out every one, so the table can be
        // empty.
        if (property.idText.isEmpty() || !ids.contains(property.idText, Qt::CaseInsensitive)) {
            continue;
        }
        // The same label rule as for car properties: a repeated name gets an empty label.
        AddTableRow(html, property.name != lastName ? property.name : QString(), property.value, LabelWidth);
        lastName = property.name;
    }
    html += QLatin1String("</table>");
    return html;
}

QString TitlePrefix(const QString& columnName)
{
    // Column names match ignoring case; any other column gets no prefix.
    if (columnName.compare(QLatin1String("EZL"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("Ezl ");
    }
    if (columnName.compare(QLatin1String("FARBE"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("Farbe ");
    }
    if (columnName.compare(QLatin1String("KBANR"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("KbaNr ");
    }
    return {};
}

QString TitleSuffix(const QString& columnName)
{
    // Matching ignores case; every other column gets no suffix.
    if (columnName.compare(QLatin1String("LAUFLEISTUNG"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral(" Km");
    }
    return {};
}

QString PlaceholderName(const QString& criterionName)
{
    // The name goes through MakeVarName after the dollar. A name it turns into nothing gives just
    // "$", which PlaceholderValues skips for criteria and properties.
    return u'$' + MakeVarName(criterionName);
}

bool PlaceholderChanged(const QString& criterionName)
{
    // True when MakeVarName altered the name in more than letter case.
    return MakeVarName(criterionName).compare(criterionName, Qt::CaseInsensitive) != 0;
}

void LoadPlaceholderTable(TMemTable& table, Dataset& criteria)
{
    // The table is closed and its fields cleared first, so it can be loaded again with this
    // layout.
    table.Close();
    table.ClearFields();
    table.AddField(QStringLiteral("KRIT_ID"), FieldType::Integer);
    table.AddField(QStringLiteral("KRIT_BEZ"), FieldType::String, 50);
    // "$" and up to two characters per character of a 50-character name (ß → ss).
    table.AddField(QStringLiteral("VAR_NAME"), FieldType::String, 101);
    table.AddField(QStringLiteral("CHANGED"), FieldType::SmallInt);
    table.Open();

    const Field& id = criteria.FieldByName(QStringLiteral("KRIT_ID"));
    const Field& name = criteria.FieldByName(QStringLiteral("KRIT_BEZ"));
    // One row is added per criterion, in the query's order, and CHANGED is stored as 1 or 0.
    for (criteria.First(); !criteria.Eof(); criteria.Next()) {
        const QString criterion = name.AsString();
        table.AppendRecord(
            {id.Value(), criterion, PlaceholderName(criterion), QVariant(PlaceholderChanged(criterion) ? 1 : 0)});
    }
    // Leaves the cursor on the first row.
    table.First();
}

QString HtmlTemplateFile(const QString& supportFolder)
{
    // The template's name is matched ignoring case, and a directory of that name counts as no
    // template.
    const QString file = findEntryCaseInsensitive(supportFolder, QLatin1String(HtmlTemplateName));
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

bool LoadHtmlTemplate(const QString& supportFolder, QString& templateText)
{
    templateText.clear();
    const QString fileName = HtmlTemplateFile(supportFolder);
    // A missing template is not an error: the caller gets false and an empty text.
    if (fileName.isEmpty()) {
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A template that exists but cannot be opened or read throws, unlike a missing one.
        throw AppError(MessageText("msgTemplateNotOpened", QVariantList{fileName, file.errorString()}));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw AppError(MessageText("msgTemplateNotRead", QVariantList{fileName, file.errorString()}));
    }
    // The file's bytes are read as Windows-1252.
    templateText = decodeWin1252(bytes);
    return true;
}

QHash<QString, QString> PlaceholderValues(const Dataset& record, const QStringList& criteria)
{
    QHash<QString, QString> values;
    for (int i = 0; i < record.FieldCount(); ++i) {
        const Field& field = record.Fields(i);
        const QString& name = field.FieldName();
        // Blobs and the two property memos get no placeholder of their own; the part properties
        // are expanded below.
        if (field.DataType() == FieldType::Blob
            || name.compare(QLatin1String("PART_PROPERTIES"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("CAR_PROPERTIES"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        // Every other field's value goes in HTML-encoded, under "$" plus its converted name.
        values.insert(PlaceholderName(name), HtmlEncode(field.AsString()));
    }
    // Each criterion gets an empty value, so a criterion placeholder the record lacks vanishes
    // instead of staying in the text. This also blanks a field placeholder of the same name,
    // unless a property sets it below.
    for (const QString& criterion : criteria) {
        const QString placeholder = PlaceholderName(criterion);
        if (placeholder.size() > 1) {
            values.insert(placeholder, QString());
        }
    }
    // Several entries of one property (two colours) become one list.
    QHash<QString, QStringList> properties;
    QStringList order;
    const Field* memo = record.FindField(QStringLiteral("PART_PROPERTIES"));
    // Without the PART_PROPERTIES field this parses an empty text.
    for (const PartProperty& property : ParsePartProperties(memo ? memo->AsString() : QString())) {
        const QString placeholder = PlaceholderName(property.name);
        if (placeholder.size() <= 1) {
            continue;
        }
        if (!properties.contains(placeholder)) {
            order.append(placeholder);
        }
        properties[placeholder].append(property.value);
    }
    // Values are joined in memo order and then encoded, so rot and blau under one name give "rot,
    // blau". The result overrides a field or criterion with the same placeholder.
    for (const QString& placeholder : order) {
        values.insert(placeholder, HtmlEncode(properties.value(placeholder).join(QLatin1String(", "))));
    }
    return values;
}

QString FillHtmlTemplate(const QString& templateText, const QHash<QString, QString>& values)
{
    QStringList names = values.keys();
    // Longest names come first, so where one placeholder begins another, the longer is tried
    // first; names of equal length go in alphabetical order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });

    QString out;
    out.reserve(templateText.size() * 2);
    const QStringView text(templateText);
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype dollar = text.indexOf(u'$', pos);
        if (dollar < 0) {
            out += text.mid(pos);
            break;
        }
        out += text.mid(pos, dollar - pos);
        const QStringView rest = text.mid(dollar);
        const QString* found = nullptr;
        for (const QString& name : names) {
            // A match must not run on into a letter, digit or underscore: with only $KW known,
            // "$KWh" is not replaced.
            if (rest.startsWith(name) && (rest.size() == name.size() || !isNameChar(rest[name.size()]))) {
                found = &name;
                break;
            }
        }
        if (found) {
            // The value is copied in and scanning resumes after the placeholder, so a "$" inside a
            // value is never replaced in turn.
            out += values.value(*found);
            pos = dollar + found->size();
        } else {
            // An unknown "$..." is kept, and the scan moves one character on.
            out += u'$';
            pos = dollar + 1;
        }
    }
    return out;
}

bool HtmlDescription(const QString& supportFolder, const Dataset& record, const QStringList& criteria, QString& html)
{
    // html is cleared first, so a false return leaves it empty.
    html.clear();
    QString templateText;
    if (!LoadHtmlTemplate(supportFolder, templateText)) {
        return false;
    }
    html = FillHtmlTemplate(templateText, PlaceholderValues(record, criteria));
    return true;
}

void LoadPlaceholderTable(TMemTable& table, TDataMod& data)
{
    // The query lives only for this call; its rows are appended to table before it is freed.
    std::unique_ptr<TFbQuery> criteria = data.NewQuery(TPartProperties::kCriteriaSql);
    criteria->Open();
    LoadPlaceholderTable(table, *criteria);
}
