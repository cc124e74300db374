/*
 * Builds the BMEcat article elements for three portals from the writer's current record. Each
 * portal writer first decides whether the record qualifies, through the category mapping and
 * priceAndShipping, and calls SkipRecord and returns when it does not. Otherwise it writes the
 * opening template, then the details, features, price and image entries, and finally </ARTICLE>.
 * Some writers also add an order block or a catalog-group map. TArticleSources bundles the
 * database-module lookups and property ids the writers share, and BmeCatArticleWriterFor maps a
 * format's writer kind to one of the three functions.
 */
#include "export/article_writers.h"

#include "app/settings_keys.h"
#include "db/data_mod.h"
#include "export/bmecat_features.h"
#include "export/bmecat_writer.h"
#include "export/export_functions.h"
#include "export/xml_text.h"
#include "images/image_files.h"
#include "table/dataset.h"
#include "table/display_format.h"
#include "table/mem_table.h"

namespace {

// This is the upper bound passed to the image-database lookup for each record.
constexpr int kMaxImages = 999;
// This KBANR value counts as having no KBA number. Motoso then sends maker, model and production
// years instead, and AutoteilePlus writes no KBA feature.
const QString kNoKba = QStringLiteral("0000000");

// The current record is always read through the writer's DatasetPtr, which must point at a dataset
// while an article is written.
const Dataset& record(const TBMECat& writer)
{
    return *writer.DatasetPtr;
}

QString text(const Dataset& d, const char* column)
{
    return d.FieldByName(QLatin1String(column)).AsString();
}

QString cdata(const char* element, const QString& value)
{
    // The value goes through CDataSafe before it is wrapped. For a value that CDataSafe leaves
    // unchanged, cdata("SUPPLIER_AID", "12") gives <SUPPLIER_AID><![CDATA[12]]></SUPPLIER_AID>.
    return QStringLiteral("<%1><![CDATA[%2]]></%1>").arg(QLatin1String(element), CDataSafe(value));
}

// When accepted is false, the record is skipped and the other fields are not used. vat is a
// fraction, not a percent: UST_SATZ 19 gives 0.19.
struct Money
{
    bool accepted = false;
    double shipping = 0;
    double netPrice = 0;
    double vat = 0;
};

// Price and shipping cost, the same for every portal; stepped chooses the shipping-cost step.
Money priceAndShipping(TBMECat& writer, TArticleSources& sources, bool stepped)
{
    const Dataset& d = record(writer);
    Money m;
    m.shipping = d.FieldByName(QStringLiteral("VERSANDKOSTEN")).AsFloat();
    double price = d.FieldByName(QStringLiteral("VKPREIS")).AsFloat();
    m.vat = d.FieldByName(QStringLiteral("UST_SATZ")).AsFloat() / 100.0;
    if (m.shipping <= 0 && !writer.IncludeWithoutShipping) {
        return m;
    }
    m.accepted = true;
    // This is set as soon as a price is accepted, before any line is written. Motoso checks its
    // category first, so a Motoso record without a category never sets it.
    writer.ArticleWritten = true;
    if (m.shipping == 0) {
        // A shipping cost of 0 is either kept, with the price raised instead, or derived from the
        // price. For example, with NoShippingCosts, price 100 and PriceUpdatePercent 10 give a
        // price of 110. Otherwise, a net price of 100 with vat 0.19 gives a base of 119, and
        // ShippingCostsPercent 5 gives an amount of 5.95. The stepped variant passes that amount
        // through shippingStep, and gives 0 without one.
        if (writer.NoShippingCosts) {
            price = price * (1 + writer.PriceUpdatePercent / 100.0);
        } else {
            const double base = writer.PricesAreNet ? price * (1 + m.vat) : price;
            const double amount = base * writer.ShippingCostsPercent / 100.0;
            m.shipping = stepped ? (sources.shippingStep ? sources.shippingStep(amount) : 0.0) : amount;
        }
    }
    // A gross price is turned into a net one: 119 with vat 0.19 gives 100.
    m.netPrice = writer.PricesAreNet ? price : price / (1 + m.vat);
    return m;
}

void writeImages(TBMECat& writer, TArticleSources& sources)
{
    if (!writer.WithImages) {
        return;
    }
    const QStringList names = RecordImageNames(record(writer), writer.ImagesFromDatabase, sources);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // ImageUrl is put directly in front of the name, with no separator added between them.
        const QString source = writer.ImagesOnWebServer ? writer.ImageUrl + names[i] : names[i];
        writer.WriteLine(QStringLiteral("<MIME_INFO>"));
        writer.WriteLine(QStringLiteral("<MIME>"));
        writer.WriteLine(QStringLiteral("<MIME_TYPE>image/jpeg</MIME_TYPE>"));
        writer.WriteLine(cdata("MIME_SOURCE", source));
        // MIME_ORDER counts from 1, in the order of the names list.
        writer.WriteLine(QStringLiteral("<MIME_ORDER>%1</MIME_ORDER>").arg(i + 1));
        writer.WriteLine(QStringLiteral("</MIME>"));
        writer.WriteLine(QStringLiteral("</MIME_INFO>"));
    }
}

void writePriceBlock(TBMECat& writer, const Money& m)
{
    writer.WriteLine(QStringLiteral("<ARTICLE_PRICE_DETAILS>"));
    writer.WriteLine(QStringLiteral("<ARTICLE_PRICE price_type=\"net_list\">"));
    writer.WriteLine(QStringLiteral("<PRICE_AMOUNT>%1</PRICE_AMOUNT>").arg(FormatPrice(m.netPrice)));
    writer.WriteLine(QStringLiteral("<PRICE_CURRENCY>EUR</PRICE_CURRENCY>"));
    // TAX receives the fraction m.vat, such as 0.19, formatted like a price.
    writer.WriteLine(QStringLiteral("<TAX>%1</TAX>").arg(FormatPrice(m.vat)));
    writer.WriteLine(QStringLiteral("</ARTICLE_PRICE>"));
    writer.WriteLine(QStringLiteral("</ARTICLE_PRICE_DETAILS>"));
}

void writeOrderBlock(TBMECat& writer)
{
    writer.WriteLine(QStringLiteral("<ARTICLE_ORDER_DETAILS>"));
    writer.WriteLine(QStringLiteral("<ORDER_UNIT>PK</ORDER_UNIT>"));
    writer.WriteLine(QStringLiteral("<CONTENT_UNIT>C62</CONTENT_UNIT>"));
    writer.WriteLine(QStringLiteral("<NO_CU_PER_OU>1</NO_CU_PER_OU>"));
    writer.WriteLine(QStringLiteral("</ARTICLE_ORDER_DETAILS>"));
}

void writeArticleStart(TBMECat& writer)
{
    // Every article writer pairs this opening with its own final </ARTICLE> line.
    writer.WriteTemplate(writer.ArticleKey());
    writer.WriteLine(cdata("SUPPLIER_AID", text(record(writer), "LAGER_NR")));
}

QString shortDescription(const Dataset& d)
{
    const QString title = PartTitle(d, QStringLiteral("ETEIL_BEZ"), QStringLiteral("UGRPTEXT"));
    QString car;
    // CarDescription fills car and reports whether it wrote one. With a description, the result is
    // the title, one space, then the car text; without one, it is the title alone.
    return CarDescription(car, d, false) ? title + QLatin1Char(' ') + car : title;
}

void writeShipping(TBMECat& writer, const Money& m)
{
    WriteFeature(writer, QStringLiteral("SHIPPING"), QStringLiteral("true"));
    WriteFeature(writer, QStringLiteral("SHIPPING_COSTS"), FormatPrice(m.shipping));
}

void writeGroupMap(TBMECat& writer, const QString& group)
{
    // The opening line comes from GroupMapTag, while the closing tag is fixed. ART_ID and
    // CATALOG_GROUP_ID are XML-escaped, not wrapped in CDATA.
    writer.WriteLine(writer.GroupMapTag);
    writer.WriteLine(QStringLiteral("<ART_ID>%1</ART_ID>").arg(XmlEscape(text(record(writer), "LAGER_NR"))));
    writer.WriteLine(QStringLiteral("<CATALOG_GROUP_ID>%1</CATALOG_GROUP_ID>").arg(XmlEscape(group)));
    writer.WriteLine(QStringLiteral("</ARTICLE_TO_CATALOGGROUP_MAP>"));
}

} // namespace

QStringList RecordImageNames(const Dataset& record, bool imagesFromDatabase, TArticleSources& sources)
{
    QString names;
    if (imagesFromDatabase) {
        // Database names arrive as one ';'-separated text, like the ImageFileName cell. Without a
        // dbImageNames lookup, the text stays empty and no image is listed.
        if (sources.dbImageNames) {
            names = sources.dbImageNames(record.FieldByName(QStringLiteral("LAGER_NR")).AsInteger(), kMaxImages);
        }
    } else {
        names = record.FieldByName(QStringLiteral("ImageFileName")).AsString();
    }
    QStringList out;
    // Returning early keeps an empty text from reaching split at all.
    if (names.isEmpty()) {
        return out;
    }
    // The order of the text is kept, so MIME_ORDER follows it. Each token, including an empty one
    // between two ';', is judged by IsBareFileName.
    for (const QString& name : names.split(QLatin1Char(';'))) {
        if (IsBareFileName(name)) {
            out.append(name);
        }
    }
    return out;
}

// The lambdas capture data by reference, and mapping points into it, so the returned sources must
// not be used after the TDataMod is gone. The four property ids are read from the settings file
// once, here.
TArticleSources TArticleSources::FromDataMod(TDataMod& data, const QString& settingsFile)
{
    TArticleSources s;
    s.mapping = &data.PartCodeRef();
    s.shippingStep = [&data](double amount) { return data.GetShippingCostStep(amount); };
    s.dbImageNames = [&data](int stockNo, int max) { return data.GetDbImageFileNames(stockNo, max); };
    s.kbaReferences = [&data](int stockNo, QStringList* list) { return data.GetKbaReferences(stockNo, list); };
    s.ebayNumber = [&data](int stockNo) { return data.GetEbayArticleNumber(stockNo); };
    s.motorCode = ReadPropertyId(settingsFile, SettingsKey::MotorCode);
    s.getriebeCode = ReadPropertyId(settingsFile, SettingsKey::GetriebeCode);
    s.steuergeraeteCode = ReadPropertyId(settingsFile, SettingsKey::SteuergeraeteCode);
    s.oeNr = ReadPropertyId(settingsFile, SettingsKey::OENr);
    return s;
}

void WriteMotosoArticle(TBMECat& writer, TArticleSources& sources)
{
    const Dataset& d = record(writer);
    QString category;
    // The category is checked before the price, so a part code with no mapping, or no mapping
    // table at all, skips the record with NoCategory.
    if (sources.mapping == nullptr || !FindCategory(*sources.mapping, text(d, "PART_CODE"), category)) {
        writer.SkipRecord(SkipReason::NoCategory); // a part code without mapping is not offered on this portal
        return;
    }
    const Money m = priceAndShipping(writer, sources, true);
    if (!m.accepted) {
        writer.SkipRecord(SkipReason::NoShippingCosts);
        return;
    }
    writeArticleStart(writer);
    writer.WriteLine(QStringLiteral("<ARTICLE_DETAILS>"));
    writer.WriteLine(cdata("MANUFACTURER_NAME", text(d, "FABBEZ")));
    writer.WriteLine(QStringLiteral("<ARTICLE_STATUS type=\"used\">1</ARTICLE_STATUS>"));
    writer.WriteLine(cdata("DESCRIPTION_SHORT", shortDescription(d)));
    QString properties;
    PropertyLines(d, QStringLiteral(":"), QStringLiteral("<br>"), properties, writer.PropertyFilter);
    // The two-argument arg fills %1 and %2, and the integer then fills %3. For example, TYPBEZ
    // "Golf", AUFBAU "Kombi" and TUEREN 5 give "Golf Kombi 5 TÜREN<br>", followed by the property
    // lines.
    const QString remarks = QStringLiteral("%1 %2 %3 TÜREN<br>")
                                .arg(text(d, "TYPBEZ"), text(d, "AUFBAU"))
                                .arg(d.FieldByName(QStringLiteral("TUEREN")).AsInteger());
    writer.WriteLine(cdata("REMARKS", remarks + properties));
    writer.WriteLine(QStringLiteral("</ARTICLE_DETAILS>"));
    writer.WriteLine(QStringLiteral("<ARTICLE_FEATURES>"));
    // With TransactionType 2, no CATEGORY feature is written; every other type gets one.
    if (writer.TransactionType() != 2) {
        WriteFeature(writer, QStringLiteral("CATEGORY"), category);
    }
    const QString kba = text(d, "KBANR");
    // A real KBA number is sent on its own. With the placeholder, maker, model group and
    // production begin and end are sent instead.
    if (kba != kNoKba) {
        WriteFeature(writer, QStringLiteral("KBA"), kba);
    } else {
        WriteFeature(writer, QStringLiteral("MNFCT_ALAIS_1"), text(d, "FABBEZ"));
        WriteFeature(writer, QStringLiteral("AR_REF_CAPT_MOD1"), text(d, "MODELLGRPBEZ"));
        WriteFeature(writer, QStringLiteral("AR_REF_CAPT_BJV1"), text(d, "PROD_BEGIN"));
        WriteFeature(writer, QStringLiteral("AR_REF_CAPT_BJB1"), text(d, "PROD_END"));
    }
    WriteFeature(writer, QStringLiteral("MOTOR_LITER_SIZE"), text(d, "HUBRAUM"));
    WriteFeature(writer, QStringLiteral("KW"), text(d, "KW"));
    WritePropertyFeature(writer, d, sources.motorCode, QStringLiteral("MOTOR_CODE"));
    WritePropertyFeature(writer, d, sources.getriebeCode, QStringLiteral("TRANSMITTION_CODE"));
    WritePropertyFeature(writer, d, sources.steuergeraeteCode, QStringLiteral("STEUERGERATE_CODE"));
    WriteFeature(writer, QStringLiteral("MILEAGE"), text(d, "LAUFLEISTUNG"));
    // Each "%s" in DeepLink becomes the stock number; for example, "item/%s" with LAGER_NR 4711
    // gives "item/4711".
    if (!writer.DeepLink.isEmpty()) {
        QString link = writer.DeepLink;
        link.replace(QLatin1String("%s"), text(d, "LAGER_NR"));
        WriteFeature(writer, QStringLiteral("DEEPLINK"), link);
    }
    writeShipping(writer, m);
    writer.WriteLine(QStringLiteral("</ARTICLE_FEATURES>"));
    writeOrderBlock(writer);
    writePriceBlock(writer, m);
    writeImages(writer, sources);
    writer.WriteLine(QStringLiteral("</ARTICLE>"));
}

void WriteAutoteilePlusArticle(TBMECat& writer, TArticleSources& sources)
{
    const Dataset& d = record(writer);
    // Here the price is checked first, and a missing category does not skip the record. The
    // article is still written, and only the group map at the end is left out.
    const Money m = priceAndShipping(writer, sources, true);
    if (!m.accepted) {
        writer.SkipRecord(SkipReason::NoShippingCosts);
        return;
    }
    QString category;
    bool found = false;
    if (sources.mapping != nullptr) {
        // A filled EINBAU_SEITE looks the category up by part code and side; otherwise it is
        // looked up by part code alone.
        found = FieldHasValue(d, QStringLiteral("EINBAU_SEITE"))
                    ? FindCategoryBySide(*sources.mapping, text(d, "PART_CODE"), text(d, "EINBAU_SEITE"), category)
                    : FindCategory(*sources.mapping, text(d, "PART_CODE"), category);
    }
    writeArticleStart(writer);
    writer.WriteLine(QStringLiteral("<ARTICLE_DETAILS>"));
    writer.WriteLine(cdata("MANUFACTURER_NAME", text(d, "FABBEZ")));
    writer.WriteLine(QStringLiteral("<ARTICLE_STATUS type=\"used\">1</ARTICLE_STATUS>"));
    writer.WriteLine(cdata("DESCRIPTION_SHORT", shortDescription(d)));
    QString longText;
    if (CarDescription(longText, d, true)) {
        writer.WriteLine(cdata("DESCRIPTION_LONG", longText));
    }
    writer.WriteLine(QStringLiteral("<ARTICLE_STATUS type=\"used\">1</ARTICLE_STATUS>"));
    writer.WriteLine(QStringLiteral("</ARTICLE_DETAILS>"));
    writer.WriteLine(QStringLiteral("<ARTICLE_FEATURES>"));
    const QString kba = text(d, "KBANR");
    if (kba != kNoKba) {
        WriteFeature(writer, QStringLiteral("KBA"), kba);
    }
    WritePropertyFeature(writer, d, sources.motorCode, QStringLiteral("MOTORCODE"));
    WritePropertyFeature(writer, d, sources.getriebeCode, QStringLiteral("GEARBOXCODE"));
    WritePropertyFeature(writer, d, sources.oeNr, QStringLiteral("OE_NUMBER"));
    WriteFeature(writer, QStringLiteral("MILEAGE"), text(d, "LAUFLEISTUNG"));
    writeShipping(writer, m);
    const Field& side = d.FieldByName(QStringLiteral("EINBAU_SEITE"));
    // Only "L" or "R", after trimming and in either case, gives a Position feature. Any other side
    // value writes none.
    if (!side.IsNull()) {
        const QString s = side.AsString().trimmed();
        if (s.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0) {
            WriteFeature(writer, QStringLiteral("Position"), QStringLiteral("links"));
        } else if (s.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0) {
            WriteFeature(writer, QStringLiteral("Position"), QStringLiteral("rechts"));
        }
    }
    writer.WriteLine(QStringLiteral("</ARTICLE_FEATURES>"));
    writeOrderBlock(writer);
    writePriceBlock(writer, m);
    writeImages(writer, sources);
    writer.WriteLine(QStringLiteral("</ARTICLE>"));
    // The group map is written only when a category was found and TransactionType is not 2.
    if (writer.TransactionType() != 2 && found) {
        writeGroupMap(writer, category);
    }
}

void WriteZedorArticle(TBMECat& writer, TArticleSources& sources)
{
    const Dataset& d = record(writer);
    // The unstepped variant uses the percentage amount directly as the shipping cost.
    const Money m = priceAndShipping(writer, sources, false);
    if (!m.accepted) {
        writer.SkipRecord(SkipReason::NoShippingCosts);
        return;
    }
    const int stockNo = d.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
    writeArticleStart(writer);
    writer.WriteLine(QStringLiteral("<ARTICLE_DETAILS>"));
    writer.WriteLine(cdata("MANUFACTURER_NAME", text(d, "FABBEZ")));
    writer.WriteLine(QStringLiteral("<ARTICLE_STATUS type=\"used\">1</ARTICLE_STATUS>"));
    writer.WriteLine(cdata("DESCRIPTION_SHORT", text(d, "ETEIL_BEZ")));
    writer.WriteLine(QStringLiteral("</ARTICLE_DETAILS>"));
    writer.WriteLine(QStringLiteral("<ARTICLE_FEATURES>"));
    // Each non-null field tagged 1, as SetCarFieldLabels marks the vehicle columns, is written
    // under its display label, in the dataset's field order.
    for (int i = 0; i < d.FieldCount(); ++i) {
        const Field& f = d.Fields(i);
        if (f.Tag() == 1 && !f.IsNull()) {
            WriteFeature(writer, f.DisplayLabel(), f.AsString());
        }
    }
    // A non-null KFZ_ID decides whether first registration, mileage, colour, car properties and
    // KFZ_NR are written. EZL and FARBE additionally need a value.
    const bool vehicle = !d.FieldByName(QStringLiteral("KFZ_ID")).IsNull();
    if (vehicle) {
        if (FieldHasValue(d, QStringLiteral("EZL"))) {
            WriteFeature(writer, QStringLiteral("Erstzulassung"), text(d, "EZL"));
        }
        WriteFeature(writer, QStringLiteral("Laufleistung"), text(d, "LAUFLEISTUNG"));
        if (FieldHasValue(d, QStringLiteral("FARBE"))) {
            WriteFeature(writer, QStringLiteral("Farbe"), text(d, "FARBE"));
        }
        WriteCarPropertyFeatures(writer, d);
    }
    WritePartPropertyFeatures(writer, d);
    writeShipping(writer, m);
    WriteFeature(writer, QStringLiteral("PART_CODE"), text(d, "PART_CODE"));
    WriteFeature(
        writer, QStringLiteral("EBAY_ARTICLE_NO"), sources.ebayNumber ? sources.ebayNumber(stockNo) : QString());
    QStringList kbaList;
    // Without a KBA lookup, or when it returns false, the record's own KBANR becomes the single
    // reference, even when it is the placeholder.
    if (!sources.kbaReferences || !sources.kbaReferences(stockNo, &kbaList)) {
        kbaList = QStringList{text(d, "KBANR")};
    }
    QStringList types;
    // CollectKTypes reads the KBA list and fills types. KType is written only when it returns
    // true.
    if (writer.CollectKTypes(&kbaList, &types)) {
        WriteFeature(writer, QStringLiteral("KType"), types);
    }
    // FindField lets a dataset without LAST_MODIFIED, one of the client-computed columns, simply
    // write no feature here.
    if (const Field* modified = d.FindField(QStringLiteral("LAST_MODIFIED"))) {
        WriteFeature(writer, QStringLiteral("LAST_MODIFIED"), DateTimeToText(modified->AsDateTime(), true));
    }
    // KBA_REF is always written, with the list from the lookup or from the fallback above.
    WriteFeature(writer, QStringLiteral("KBA_REF"), kbaList);
    if (vehicle) {
        WriteFeature(writer, QStringLiteral("KFZ_NR"), text(d, "FAHRZEUG_NR"));
    }
    writer.WriteLine(QStringLiteral("</ARTICLE_FEATURES>"));
    writePriceBlock(writer, m);
    writeImages(writer, sources);
    writer.WriteLine(QStringLiteral("</ARTICLE>"));
    if (writer.TransactionType() != 2) {
        // For this portal, the catalog group is the UGRPTEXT text itself, not a category from the
        // mapping.
        writeGroupMap(writer, text(d, "UGRPTEXT"));
    }
}

BmeCatArticleWriter BmeCatArticleWriterFor(ArticleWriterKind kind)
{
    // None and CsvRow have no writer and give nullptr. A value outside the listed cases falls out
    // of the switch to nullptr as well.
    switch (kind) {
    case ArticleWriterKind::Motoso:
        return WriteMotosoArticle;
    case ArticleWriterKind::Zedor:
        return WriteZedorArticle;
    case ArticleWriterKind::AutoteilePlus:
        return WriteAutoteilePlusArticle;
    case ArticleWriterKind::None:
    case ArticleWriterKind::CsvRow:
        break;
    }
    return nullptr;
}
