#pragma once

#include "app/setting_key.h"
#include "options/csv_options.h"
#include "options/format_registry.h"
#include "options/title_fields.h"
#include "table/mem_table.h"

#include <QList>
#include <QString>

#include <array>

class TAppMod;
class TIniBatch;
class UserInteraction;

// The listing settings of the eBay format. Its option page edits them; no
// writer of ours reads them yet. Keys that other formats share keep their
// entry in FormatKeys or CsvKeys.
namespace EbayKeys {

inline constexpr TextKey FieldDelimiter{CsvKeys::FieldDelimiter.name, ";"};
inline constexpr IntKey Site{"Site", 77};
inline constexpr IntKey Currency{"Currency", 7};
inline constexpr IntKey Format{"Format", 9};
inline constexpr TextKey Duration{"Duration", "7"};
inline constexpr IntKey Counter{"Counter", 0};
inline constexpr IntKey MaxImageCount{"MaxImageCount", 0};
/** OE numbers longer than 13 characters: 0 not exported, 1 cut after the 13th character. */
inline constexpr IntKey HandleUPCLength{"HandleUPCLength", 1};
inline constexpr FlagKey AllowEmptyCategory{"AllowEmptyCategory", false};
inline constexpr FlagKey WebImages = FormatKeys::WebImages;
inline constexpr TextKey ImageUrl = FormatKeys::ImageUrl;

inline constexpr TextKey LocationCountry{"LocationCountry", "DE"};
inline constexpr IntKey LocationRegion{"LocationRegion", 100001};
inline constexpr TextKey LocationCity{"LocationCity", ""};
inline constexpr TextKey LocationZip{"LocationZip", ""};
/** 0: the item location is given by the postcode, 1: by the city. */
inline constexpr IntKey LocationReference{"LocationReference", 0};

inline constexpr FlagKey AcceptPersonalCheck{"AcceptPersonalCheck", false};
inline constexpr FlagKey AcceptMoneyXfer{"AcceptMoneyXfer", true};
inline constexpr FlagKey AcceptCOD{"AcceptCOD", true};
inline constexpr FlagKey CCAccepted{"CCAccepted", false};
inline constexpr FlagKey MoneyXferAcceptedinCheckout{"MoneyXferAcceptedinCheckout", false};
inline constexpr FlagKey AcceptPayPal{"AcceptPayPal", false};
inline constexpr FlagKey CashOnPickUpAccepted{"CashOnPickUpAccepted", true};

inline constexpr FlagKey BestOfferEnabled{"BestOfferEnabled", false};
inline constexpr FlagKey AutoAccept{"AutoAccept", false};
inline constexpr FlagKey AutoDecline{"AutoDecline", false};

inline constexpr FlagKey AddShippingCostToPrice = CsvKeys::AddShippingCostToPrice;
inline constexpr FlagKey OnlyWithShippingCost{"OnlyWithShippingCost", true};

/** Who pays the return: the index of the radio group, 0 to 4. */
inline constexpr IntKey ShippingCostPaidBy{"ShippingCostPaidBy", 0};
inline constexpr TextKey ReturnsWithin{"ReturnsWithin", "Days_14"};
inline constexpr FlagKey Compatibility{"Compatibility", false};

inline constexpr TextKey TitleFields = CsvKeys::TitleFields;
/** OE numbers in the title: 0 all, 1 to 5 at most that many. */
inline constexpr IntKey CountOeNoInTitle{"CountOeNoInTitle", 1};
inline constexpr FlagKey UseHTMLFormat{"UseHTMLFormat", false};
inline constexpr TextKey HTMLTable{"HTMLTable", ""};
inline constexpr TextKey HTMLTableRow{"HTMLTableRow", ""};
inline constexpr TextKey HTMLFirstImgRow{"HTMLFirstImgRow", ""};
inline constexpr TextKey HTMLOtherImgRow{"HTMLOtherImgRow", ""};

/** How the writer spells true and false; stored on every save, edited by nobody. */
inline constexpr TextKey EbayTrue{"EbayTrue", "1"};
inline constexpr TextKey EbayFalse{"EbayFalse", "0"};

inline constexpr TextKey KritList = FormatKeys::KritList;

} // namespace EbayKeys

/** The free texts of the eBay page live in files of the data folder, named section + suffix. */
inline constexpr char kEbayPaymentTextFile[] = "payment.txt";
inline constexpr char kEbayReturnTextFile[] = "return.txt";

/** dataFolder + section + fileSuffix: the section and the suffix are joined with no separator. */
QString EbayFreeTextFile(const QString& dataFolder, const QString& section, const char* fileSuffix);

/** One row of a choice list: the value stored and the text shown. */
struct TChoiceItem
{
    QString key;
    QString text;

    bool operator==(const TChoiceItem&) const = default;
};

/** The choice lists of the eBay page, in the order of their files. */
enum class EbayList : int
{
    Site,
    Format,
    Currency,
    Counter,
    Region,
    Duration,
    ReturnsWithin,
};
inline constexpr int kEbayChoiceListCount = 7;

/**
 * The choice lists of the eBay support folder: "site.dat", "format.dat",
 * "currency.dat", "counter.dat", "region.dat" (Id, Wert), "duration.dat"
 * (Id, Wert, Format: the listing format the duration belongs to),
 * "returnswithin.dat" (ReturnValue, DisplayValue), and the title fields of
 * "titlefields.dat". Held from Load to Release.
 */
class TEbayLists
{
public:
    TEbayLists();

    /** The file name of a list in the support folder. */
    static QString FileName(EbayList list);

    /**
     * Reads every list of the support folder (file names matched without
     * regard to case) and writes each one's binary copy beside it where the
     * folder allows. A missing or unreadable list throws AppError naming the
     * file; the lists read before stay loaded, the others are closed.
     */
    void Load(const QString& supportFolder);
    void Release();

    TMemTable& Table(EbayList list) { return m_tables[static_cast<std::size_t>(list)]; }
    TTitleFieldList& Titles() { return m_titles; }
    const TTitleFieldList& Titles() const { return m_titles; }

    /** The rows of a list in file order; the key is Id (ReturnValue), the text Wert (DisplayValue). */
    QList<TChoiceItem> Items(EbayList list) const;
    /** The durations that belong to a listing format, in file order. */
    QList<TChoiceItem> Durations(int listingFormat) const;

private:
    std::array<TMemTable, kEbayChoiceListCount> m_tables;
    TTitleFieldList m_titles;
};

/** What becomes of the chosen duration when the durations offered change. */
struct TDurationCheck
{
    QString duration;         ///< the duration chosen afterwards
    bool showMessage = false; ///< msgDurationNotInList is to be shown
};

/**
 * The duration rule of the listing format: a chosen duration that the
 * offered ones do not hold gives way to the first one offered (empty when
 * none is) and the user is told (msgDurationNotInList). While the page loads
 * the stored duration stays as it is and nothing is said: a stored duration
 * of another listing format just shows an empty choice.
 */
TDurationCheck CheckDuration(const QList<TChoiceItem>& offered, const QString& chosen, bool loading);

/** What the eBay page shows. */
struct TEbayOptions
{
    QString exportPath;
    QString fieldDelimiter = EbayKeys::FieldDelimiter.Default();
    int site = EbayKeys::Site.defaultValue;
    int currency = EbayKeys::Currency.defaultValue;
    int format = EbayKeys::Format.defaultValue;
    QString duration = EbayKeys::Duration.Default();
    int counter = EbayKeys::Counter.defaultValue;
    int maxImageCount = EbayKeys::MaxImageCount.defaultValue;
    int handleUPCLength = EbayKeys::HandleUPCLength.defaultValue;
    bool allowEmptyCategory = EbayKeys::AllowEmptyCategory.defaultValue;
    bool webImages = EbayKeys::WebImages.defaultValue;
    QString imageUrl;

    QString locationCountry = EbayKeys::LocationCountry.Default();
    int locationRegion = EbayKeys::LocationRegion.defaultValue;
    QString locationCity;
    QString locationZip;
    int locationReference = EbayKeys::LocationReference.defaultValue;

    bool acceptPersonalCheck = EbayKeys::AcceptPersonalCheck.defaultValue;
    bool acceptMoneyXfer = EbayKeys::AcceptMoneyXfer.defaultValue;
    bool acceptCOD = EbayKeys::AcceptCOD.defaultValue;
    bool ccAccepted = EbayKeys::CCAccepted.defaultValue;
    bool moneyXferAcceptedinCheckout = EbayKeys::MoneyXferAcceptedinCheckout.defaultValue;
    bool acceptPayPal = EbayKeys::AcceptPayPal.defaultValue;
    bool cashOnPickUpAccepted = EbayKeys::CashOnPickUpAccepted.defaultValue;

    bool bestOfferEnabled = EbayKeys::BestOfferEnabled.defaultValue;
    bool autoAccept = EbayKeys::AutoAccept.defaultValue;
    bool autoDecline = EbayKeys::AutoDecline.defaultValue;

    bool addShippingCostToPrice = EbayKeys::AddShippingCostToPrice.defaultValue;
    bool onlyWithShippingCost = EbayKeys::OnlyWithShippingCost.defaultValue;

    int shippingCostPaidBy = EbayKeys::ShippingCostPaidBy.defaultValue;
    QString returnsWithin = EbayKeys::ReturnsWithin.Default();
    bool compatibility = EbayKeys::Compatibility.defaultValue;

    /** The title-field string; empty stands for the default. */
    QString titleFields;
    int countOeNoInTitle = EbayKeys::CountOeNoInTitle.defaultValue;
    bool useHTMLFormat = EbayKeys::UseHTMLFormat.defaultValue;
    QString htmlTable;
    QString htmlTableRow;
    QString htmlFirstImgRow;
    QString htmlOtherImgRow;

    /** The free texts, lines separated by "\n". */
    QString paymentText;
    QString returnText;

    bool operator==(const TEbayOptions&) const = default;
};

/** Which controls of the eBay page take input. */
struct TEbayControlStates
{
    bool onlyWithShippingCost = true; ///< only while the shipping costs are added to the price
    bool autoAcceptDecline = false;   ///< only while best offers are accepted
};

TEbayControlStates EbayControlsFor(bool addShippingCostToPrice, bool bestOfferEnabled);

/**
 * Loads the eBay page: the lists of the support folder into lists (AppError
 * naming a missing or damaged file), then the keys (the export folder as
 * every page reads it: a stored one that is gone is reported and replaced by
 * the default), the free texts from their files (empty when a file is
 * missing; AppError when one exists but cannot be read), TitleFields into
 * the title list (pieces naming no available field are dropped).
 *
 * OnlyWithShippingCost, AutoAccept and AutoDecline are read whatever the
 * switches above them hold, so a save stores what was stored unless the user
 * changed it.
 */
TEbayOptions LoadEbayOptions(const TAppMod& app, const QString& section, TEbayLists& lists, UserInteraction& ui);

/**
 * Secures the export folder (the default is created when the stored one is
 * missing; a failure to create it is passed over), puts every key into the
 * batch, EbayTrue "1" and EbayFalse "0" among them, and hands the two free
 * texts to the batch, which replaces their files when it is committed and
 * not before. An empty title-field string stores the default. The texts are
 * written as Windows-1252 with CR LF line ends.
 */
void SaveEbayOptions(TIniBatch& batch, const TAppMod& app, const QString& section, const TEbayOptions& options);
