/*
 * Holds the fixed table of format traits, one row per format number, and the lookups over it. Rows
 * use designated initializers, so any field a row leaves out keeps its FormatTraits default. The
 * static_asserts tie the row count and order to FormatNumber at compile time. That lets
 * FormatTraitsOf find a row by subtracting the first number from the format number.
 */
#include "options/format_table.h"

#include "options/format_registry.h"

namespace {

// The numbers of FormatNumber, each with what it has.
constexpr std::array<FormatTraits, 9> kTable = {{
    {.number = FormatAutoScout,
     .family = FormatFamily::BmeCat,
     .optionPage = OptionPageKind::AutoScout,
     .bmeCatPage = {.shipping = false, .partProperties = false, .clearsKritList = true},
     .helpOffset = 1},
    {.number = FormatMotoso,
     .family = FormatFamily::BmeCat,
     .articleWriter = ArticleWriterKind::Motoso,
     .optionPage = OptionPageKind::Motoso,
     .helpOffset = 3},
    {.number = FormatXAutoteile, .optionPage = OptionPageKind::XAutoteile, .helpOffset = 4},
    {.number = FormatRenet, .helpOffset = 2},
    {.number = FormatEBay,
     .optionPage = OptionPageKind::EBay,
     .helpOffset = 5,
     .offersPreview = true,
     .ownMappingTexts = true},
    {.number = FormatZedor,
     .family = FormatFamily::BmeCat,
     .articleWriter = ArticleWriterKind::Zedor,
     .optionPage = OptionPageKind::Zedor,
     .bmeCatPage = {.registration = false},
     .helpOffset = 6,
     .needsVehicleTypes = true},
    {.number = FormatAutoteilePlus,
     .family = FormatFamily::BmeCat,
     .articleWriter = ArticleWriterKind::AutoteilePlus,
     .optionPage = OptionPageKind::AutoteilePlus,
     .bmeCatPage = {.partProperties = false, .clearsKritList = true},
     .helpOffset = 7},
    {.number = FormatTeilehaber,
     .family = FormatFamily::Csv,
     .articleWriter = ArticleWriterKind::CsvRow,
     .optionPage = OptionPageKind::Teilehaber,
     .helpOffset = 8},
    // ATM always buffers its rows.
    {.number = FormatATM,
     .family = FormatFamily::Csv,
     .articleWriter = ArticleWriterKind::CsvRow,
     .optionPage = OptionPageKind::ATM,
     .helpOffset = 9,
     .writesDirectly = false},
}};

// Fails the build when the enum range grows without a new row, or a row is added without its
// number.
static_assert(kTable.size() == kLastFormatNumber - kFirstFormatNumber + 1);

// Checks each row's number against its position, so a swapped or skipped row is caught even when
// the count is right.
constexpr bool numbersInOrder()
{
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (kTable[i].number != static_cast<int>(i) + kFirstFormatNumber) {
            return false;
        }
    }
    return true;
}
static_assert(numbersInOrder(), "row i holds format number i + 1");

// Returned for numbers outside the table, so FormatTraitsOf returns a reference to a live object
// in every case. Its family None makes HasWriter false, and its page None offers no options page.
const FormatTraits kNoFormat{};

} // namespace

const std::array<FormatTraits, 9>& FormatTable()
{
    return kTable;
}

const FormatTraits& FormatTraitsOf(int formatNumber)
{
    if (formatNumber < kFirstFormatNumber || formatNumber > kLastFormatNumber) {
        return kNoFormat;
    }
    // Example: FormatZedor (6) minus kFirstFormatNumber (1) selects row 5.
    return kTable[static_cast<std::size_t>(formatNumber - kFirstFormatNumber)];
}

bool HasFileWriter(int formatNumber)
{
    return FormatTraitsOf(formatNumber).HasWriter();
}
