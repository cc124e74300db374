#pragma once

#include <array>

// What the program knows of each format number, in one place: the family of
// its file, the writer of its articles, the options page it is set up on, its
// help page. The export run, the export dialog, the settings dialog, the option
// pages and the command line read this table instead of deciding by number.
// A new marketplace of a known family is one more row (and its number in
// format_registry.h) plus its data: the settings section, the support folder.

/** The kind of file a format's export makes. */
enum class FormatFamily
{
    None,   // set up in the settings, but no export file yet
    BmeCat, // BMEcat 1.2 XML
    Csv,    // pipe-delimited text
};

/** The function that writes one article's format-specific part. */
enum class ArticleWriterKind
{
    None,          // the BMEcat frame alone (the templates hold everything)
    Motoso,        // WriteMotosoArticle
    Zedor,         // WriteZedorArticle
    AutoteilePlus, // WriteAutoteilePlusArticle
    CsvRow,        // WriteCsvRow
};

/** The options page a format is set up on in the settings dialog. */
enum class OptionPageKind
{
    None,
    AutoScout,
    Motoso,
    XAutoteile,
    EBay,
    Zedor,
    AutoteilePlus,
    Teilehaber,
    ATM,
};

/** The pages and groups a BMEcat format's options page has. */
struct BmeCatFrameKind
{
    bool registration = true;    // SupplierId and SupplierName (group " Registrierdaten")
    bool shipping = true;        // page "Versandkosten"
    bool partProperties = true;  // page "Kriterien"
    bool clearsKritList = false; // the format exports no criteria: every save empties KritList

    bool operator==(const BmeCatFrameKind&) const = default;
};

/** One row of the format table. */
struct FormatTraits
{
    int number = 0;
    FormatFamily family = FormatFamily::None;
    ArticleWriterKind articleWriter = ArticleWriterKind::None;
    OptionPageKind optionPage = OptionPageKind::None;
    BmeCatFrameKind bmeCatPage;     // for the BMEcat family
    int helpOffset = 0;             // the settings page's help topic: the dialog's context plus this
    bool offersPreview = false;     // the export dialog offers a preview (when the support folder has its template)
    bool needsVehicleTypes = false; // the run loads the vehicle-type table ktypnr.dat of the support folder
    bool writesDirectly = true;     // the CSV writer may write rows straight to the file ("ForceWrite")
    bool ownMappingTexts = false;   // the mapping editor keeps its own texts instead of the marketplace caption

    /** Whether an export file can be made for the format. */
    bool HasWriter() const { return family != FormatFamily::None; }
};

/** Every format number with its row, in number order; row i holds number i + 1. */
const std::array<FormatTraits, 9>& FormatTable();

/** The row of a format number; an empty row (no writer, no page) for a number not in the table. */
const FormatTraits& FormatTraitsOf(int formatNumber);

/** Whether a format number has a file writer (the others can be set up but not exported). */
bool HasFileWriter(int formatNumber);
