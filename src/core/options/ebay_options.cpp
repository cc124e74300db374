/*
 * Loads and saves the eBay page's settings and the choice lists behind its drop-downs. TEbayLists
 * defines one in-memory table per list in its constructor and fills them from the support folder
 * in Load. Items and Durations serve those tables as key/text pairs until Release closes them.
 * LoadEbayOptions loads the lists before reading any key, and SaveEbayOptions writes every key and
 * both free-text files through one batch. readFreeText and freeTextBytes convert those files
 * between Windows-1252 bytes with any line ends and strings whose lines end in "\n".
 */
#include "options/ebay_options.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/win1252.h"
#include "options/export_folder.h"
#include "table/binary_copy.h"
#include "table/table_text_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

// One list's file name in the support folder and the names of its key and text columns.
struct ListLayout
{
    const char* file;
    const char* keyColumn;
    const char* textColumn;
};

// In the order of EbayList.
constexpr std::array<ListLayout, kEbayChoiceListCount> kLists = {{
    {"site.dat", "Id", "Wert"},
    {"format.dat", "Id", "Wert"},
    {"currency.dat", "Id", "Wert"},
    {"counter.dat", "Id", "Wert"},
    {"region.dat", "Id", "Wert"},
    {"duration.dat", "Id", "Wert"},
    {"returnswithin.dat", "ReturnValue", "DisplayValue"},
}};

// Column indexes in the order the constructor adds the fields: key, text, and for Duration only,
// Format.
constexpr int kKeyColumn = 0;
constexpr int kTextColumn = 1;
constexpr int kDurationFormatColumn = 2;

// Indexes kLists by the enum value, so kLists must stay in the order of EbayList.
const ListLayout& layoutOf(EbayList list)
{
    return kLists[static_cast<std::size_t>(list)];
}

// A missing file counts as an empty text; only an existing file that cannot be opened or read
// throws.
QString readFreeText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists()) {
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(MessageText("msgFileNotRead", QVariantList{fileName, file.errorString()}));
    }
    const QByteArray data = file.readAll();
    // readAll gives no failure of its own, so the device error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        throw AppError(MessageText("msgFileNotRead", QVariantList{fileName, file.errorString()}));
    }
    QString text = decodeWin1252(data);
    // CR LF is replaced before lone CR; the other way round would turn each CR LF into two line
    // breaks. For example, "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The text is first brought to plain "\n" so that existing CR LF pairs do not become "\r\r\n". For
// example, "a\r\nb\nc" ends as "a\r\nb\r\nc" before it is encoded.
QByteArray freeTextBytes(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return encodeWin1252(text);
}

} // namespace

// For example, dataFolder "D/", section "Ebay" and suffix "payment.txt" give "D/Ebaypayment.txt".
QString EbayFreeTextFile(const QString& dataFolder, const QString& section, const char* fileSuffix)
{
    return dataFolder + section + QLatin1String(fileSuffix);
}

// Only the table structure is built here, and it must exist before Load opens and fills the
// tables.
TEbayLists::TEbayLists()
{
    for (int i = 0; i < kEbayChoiceListCount; ++i) {
        const auto list = static_cast<EbayList>(i);
        TMemTable& table = Table(list);
        const ListLayout& layout = layoutOf(list);
        // Width 10 for every string column of Duration and 50 for the other lists' string columns.
        const int keySize = list == EbayList::Duration ? 10 : 50;
        // Duration and ReturnsWithin have text keys, as their settings "7" and "Days_14" are text.
        // The other lists have integer keys, matching the IntKey settings Site, Format, Currency
        // and Counter.
        if (list == EbayList::Duration || list == EbayList::ReturnsWithin) {
            table.AddField(QLatin1String(layout.keyColumn), FieldType::String, keySize);
        } else {
            table.AddField(QLatin1String(layout.keyColumn), FieldType::Integer);
        }
        table.AddField(QLatin1String(layout.textColumn), FieldType::String, keySize);
        // This third column is the one Durations reads as kDurationFormatColumn.
        if (list == EbayList::Duration) {
            table.AddField(QStringLiteral("Format"), FieldType::SmallInt);
        }
    }
}

QString TEbayLists::FileName(EbayList list)
{
    return QLatin1String(layoutOf(list).file);
}

void TEbayLists::Load(const QString& supportFolder)
{
    // Closes every table and the title list, so a repeated Load starts from empty tables.
    Release();
    for (int i = 0; i < kEbayChoiceListCount; ++i) {
        const auto list = static_cast<EbayList>(i);
        TMemTable& table = Table(list);
        const QString file = findSupportFile(supportFolder, FileName(list));
        if (!QFileInfo(file).isFile()) {
            throw AppError(MessageText("msgChoiceListMissing", file));
        }
        // The table is opened before it is filled. A failed read closes it again, so Items and
        // Durations return nothing for that list.
        table.Open();
        try {
            LoadTableFromTextFile(table, file);
        } catch (const AppError& e) {
            table.Close();
            // The reader's message is wrapped with the file name into msgChoiceListNotRead.
            throw AppError(MessageText("msgChoiceListNotRead", QVariantList{file, e.message()}));
        }
        // The copy is for other tools only; a support folder without write access is normal.
        SaveBinaryCopy(table, file);
    }
    // The title fields are loaded after all seven lists. LoadEbayOptions later applies the stored
    // TitleFields to this list.
    m_titles.LoadAvailable(supportFolder);
}

// After this call, Items and Durations return empty lists until the next Load.
void TEbayLists::Release()
{
    for (TMemTable& table : m_tables) {
        table.Close();
    }
    m_titles.Release();
}

QList<TChoiceItem> TEbayLists::Items(EbayList list) const
{
    QList<TChoiceItem> items;
    const TMemTable& table = m_tables[static_cast<std::size_t>(list)];
    // A table that is not active, whether before Load, after Release or after a failed read, gives
    // an empty list.
    if (!table.Active()) {
        return items;
    }
    items.reserve(table.RecordCount());
    for (int row = 0; row < table.RecordCount(); ++row) {
        items.append({table.CellText(row, kKeyColumn), table.CellText(row, kTextColumn)});
    }
    return items;
}

QList<TChoiceItem> TEbayLists::Durations(int listingFormat) const
{
    QList<TChoiceItem> items;
    const TMemTable& table = m_tables[static_cast<std::size_t>(EbayList::Duration)];
    if (!table.Active()) {
        return items;
    }
    for (int row = 0; row < table.RecordCount(); ++row) {
        // A row whose Format cell holds no valid value is never offered. With listingFormat 9,
        // only rows whose Format is 9 are returned.
        const QVariant format = table.CellValue(row, kDurationFormatColumn);
        if (format.isValid() && format.toInt() == listingFormat) {
            items.append({table.CellText(row, kKeyColumn), table.CellText(row, kTextColumn)});
        }
    }
    return items;
}

TDurationCheck CheckDuration(const QList<TChoiceItem>& offered, const QString& chosen, bool loading)
{
    // While loading, the offered list is not consulted at all.
    if (loading) {
        return {chosen, false};
    }
    for (const TChoiceItem& item : offered) {
        if (item.key == chosen) {
            return {chosen, false};
        }
    }
    // With offered "3" and "5" and chosen "7", the result is "3" with the message shown. With
    // nothing offered, the result is an empty duration with the message shown.
    return {offered.isEmpty() ? QString() : offered.first().key, true};
}

// The two switches pass straight through: the first enables OnlyWithShippingCost, the second
// AutoAccept and AutoDecline.
TEbayControlStates EbayControlsFor(bool addShippingCostToPrice, bool bestOfferEnabled)
{
    return {addShippingCostToPrice, bestOfferEnabled};
}

TEbayOptions LoadEbayOptions(const TAppMod& app, const QString& section, TEbayLists& lists, UserInteraction& ui)
{
    // The lists come first: a missing list throws before any key is read, and the title list must
    // be loaded before TitleFields is applied to it further down.
    lists.Load(FormatSupportFolder(app.SysFolder(), section));

    const TIniFile ini(app.SettingsFile());
    TEbayOptions o;
    o.fieldDelimiter = ReadKey(ini, section, EbayKeys::FieldDelimiter);
    o.site = ReadKey(ini, section, EbayKeys::Site);
    o.format = ReadKey(ini, section, EbayKeys::Format);
    o.currency = ReadKey(ini, section, EbayKeys::Currency);
    o.counter = ReadKey(ini, section, EbayKeys::Counter);
    o.duration = ReadKey(ini, section, EbayKeys::Duration);
    // This read may show an info message through ui when the stored folder is gone.
    o.exportPath = LoadExportFolder(app.SettingsFile(), app.DataFolder(), section, ui, app.MessageFile());
    o.maxImageCount = ReadKey(ini, section, EbayKeys::MaxImageCount);
    o.webImages = ReadKey(ini, section, EbayKeys::WebImages);
    o.imageUrl = ReadKey(ini, section, EbayKeys::ImageUrl);
    o.acceptPersonalCheck = ReadKey(ini, section, EbayKeys::AcceptPersonalCheck);
    o.acceptMoneyXfer = ReadKey(ini, section, EbayKeys::AcceptMoneyXfer);
    o.acceptCOD = ReadKey(ini, section, EbayKeys::AcceptCOD);
    o.ccAccepted = ReadKey(ini, section, EbayKeys::CCAccepted);
    o.moneyXferAcceptedinCheckout = ReadKey(ini, section, EbayKeys::MoneyXferAcceptedinCheckout);
    o.acceptPayPal = ReadKey(ini, section, EbayKeys::AcceptPayPal);
    o.cashOnPickUpAccepted = ReadKey(ini, section, EbayKeys::CashOnPickUpAccepted);
    o.addShippingCostToPrice = ReadKey(ini, section, EbayKeys::AddShippingCostToPrice);
    o.onlyWithShippingCost = ReadKey(ini, section, EbayKeys::OnlyWithShippingCost);
    o.returnsWithin = ReadKey(ini, section, EbayKeys::ReturnsWithin);
    o.shippingCostPaidBy = ReadKey(ini, section, EbayKeys::ShippingCostPaidBy);
    o.locationCountry = ReadKey(ini, section, EbayKeys::LocationCountry);
    o.locationRegion = ReadKey(ini, section, EbayKeys::LocationRegion);
    o.locationZip = ReadKey(ini, section, EbayKeys::LocationZip);
    o.locationCity = ReadKey(ini, section, EbayKeys::LocationCity);
    o.locationReference = ReadKey(ini, section, EbayKeys::LocationReference);
    o.handleUPCLength = ReadKey(ini, section, EbayKeys::HandleUPCLength);
    o.allowEmptyCategory = ReadKey(ini, section, EbayKeys::AllowEmptyCategory);

    // Both texts come from the data folder, named section plus suffix. A missing file yields an
    // empty text.
    o.paymentText = readFreeText(EbayFreeTextFile(app.DataFolder(), section, kEbayPaymentTextFile));
    o.returnText = readFreeText(EbayFreeTextFile(app.DataFolder(), section, kEbayReturnTextFile));

    lists.Titles().SetFromString(ReadKey(ini, section, EbayKeys::TitleFields));
    // As on the CSV page, titleFields holds the string after filtering against the available
    // fields.
    o.titleFields = lists.Titles().ToString();
    o.useHTMLFormat = ReadKey(ini, section, EbayKeys::UseHTMLFormat);
    o.htmlTable = ReadKey(ini, section, EbayKeys::HTMLTable);
    o.htmlTableRow = ReadKey(ini, section, EbayKeys::HTMLTableRow);
    o.htmlFirstImgRow = ReadKey(ini, section, EbayKeys::HTMLFirstImgRow);
    o.htmlOtherImgRow = ReadKey(ini, section, EbayKeys::HTMLOtherImgRow);
    o.compatibility = ReadKey(ini, section, EbayKeys::Compatibility);
    o.bestOfferEnabled = ReadKey(ini, section, EbayKeys::BestOfferEnabled);
    o.autoAccept = ReadKey(ini, section, EbayKeys::AutoAccept);
    o.autoDecline = ReadKey(ini, section, EbayKeys::AutoDecline);
    o.countOeNoInTitle = ReadKey(ini, section, EbayKeys::CountOeNoInTitle);
    return o;
}

void SaveEbayOptions(TIniBatch& batch, const TAppMod& app, const QString& section, const TEbayOptions& o)
{
    // The folder is secured before any key is written, so the batch holds the folder that will
    // actually be used.
    const QString folder = SecureExportFolder(o.exportPath, app.DataFolder(), section);
    // These two keys are always written with their defaults, whatever the settings file held.
    WriteKey(batch, section, EbayKeys::EbayTrue, EbayKeys::EbayTrue.Default());
    WriteKey(batch, section, EbayKeys::EbayFalse, EbayKeys::EbayFalse.Default());

    WriteKey(batch, section, EbayKeys::FieldDelimiter, o.fieldDelimiter);
    WriteKey(batch, section, EbayKeys::Site, o.site);
    WriteKey(batch, section, EbayKeys::Format, o.format);
    WriteKey(batch, section, EbayKeys::Currency, o.currency);
    WriteKey(batch, section, EbayKeys::Duration, o.duration);
    WriteKey(batch, section, EbayKeys::Counter, o.counter);
    batch.WriteString(section, QLatin1String(FormatKeys::ExportPath), folder);
    WriteKey(batch, section, EbayKeys::MaxImageCount, o.maxImageCount);
    WriteKey(batch, section, EbayKeys::WebImages, o.webImages);
    WriteKey(batch, section, EbayKeys::ImageUrl, o.imageUrl);
    WriteKey(batch, section, EbayKeys::AcceptPersonalCheck, o.acceptPersonalCheck);
    WriteKey(batch, section, EbayKeys::AcceptMoneyXfer, o.acceptMoneyXfer);
    WriteKey(batch, section, EbayKeys::AcceptCOD, o.acceptCOD);
    WriteKey(batch, section, EbayKeys::CCAccepted, o.ccAccepted);
    WriteKey(batch, section, EbayKeys::MoneyXferAcceptedinCheckout, o.moneyXferAcceptedinCheckout);
    WriteKey(batch, section, EbayKeys::AcceptPayPal, o.acceptPayPal);
    WriteKey(batch, section, EbayKeys::CashOnPickUpAccepted, o.cashOnPickUpAccepted);
    WriteKey(batch, section, EbayKeys::AddShippingCostToPrice, o.addShippingCostToPrice);
    WriteKey(batch, section, EbayKeys::OnlyWithShippingCost, o.onlyWithShippingCost);
    WriteKey(batch, section, EbayKeys::LocationCountry, o.locationCountry);
    WriteKey(batch, section, EbayKeys::LocationRegion, o.locationRegion);
    WriteKey(batch, section, EbayKeys::LocationZip, o.locationZip);
    WriteKey(batch, section, EbayKeys::LocationCity, o.locationCity);
    WriteKey(batch, section, EbayKeys::LocationReference, o.locationReference);

    // An empty string stores the default title fields instead of an empty key.
    WriteKey(batch,
             section,
             EbayKeys::TitleFields,
             o.titleFields.isEmpty() ? EbayKeys::TitleFields.Default() : o.titleFields);
    WriteKey(batch, section, EbayKeys::HandleUPCLength, o.handleUPCLength);
    WriteKey(batch, section, EbayKeys::AllowEmptyCategory, o.allowEmptyCategory);

    // The texts go with the batch: their files change only when the settings do.
    batch.ReplaceFile(EbayFreeTextFile(app.DataFolder(), section, kEbayPaymentTextFile), freeTextBytes(o.paymentText));
    batch.ReplaceFile(EbayFreeTextFile(app.DataFolder(), section, kEbayReturnTextFile), freeTextBytes(o.returnText));

    WriteKey(batch, section, EbayKeys::ReturnsWithin, o.returnsWithin);
    WriteKey(batch, section, EbayKeys::ShippingCostPaidBy, o.shippingCostPaidBy);
    WriteKey(batch, section, EbayKeys::UseHTMLFormat, o.useHTMLFormat);
    WriteKey(batch, section, EbayKeys::HTMLTable, o.htmlTable);
    WriteKey(batch, section, EbayKeys::HTMLTableRow, o.htmlTableRow);
    WriteKey(batch, section, EbayKeys::HTMLFirstImgRow, o.htmlFirstImgRow);
    WriteKey(batch, section, EbayKeys::HTMLOtherImgRow, o.htmlOtherImgRow);
    WriteKey(batch, section, EbayKeys::Compatibility, o.compatibility);
    WriteKey(batch, section, EbayKeys::BestOfferEnabled, o.bestOfferEnabled);
    WriteKey(batch, section, EbayKeys::AutoAccept, o.autoAccept);
    WriteKey(batch, section, EbayKeys::AutoDecline, o.autoDecline);
    WriteKey(batch, section, EbayKeys::CountOeNoInTitle, o.countOeNoInTitle);
}
