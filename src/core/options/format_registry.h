#pragma once

#include "app/setting_key.h"

#include <QList>
#include <QString>

// The registry of export formats: section [ExportFormat] of the settings file
// names every format's own section and its format number, in the order in which
// every format chooser offers them. Installed with the program, never written.

/** The section of the settings file that lists the export formats. */
inline constexpr char kExportFormatSection[] = "ExportFormat";

/**
 * The format numbers. A number selects the page of the settings dialog (the
 * page index equals the number), the option frame and the file writer; 0 is
 * the answer for a section that is not registered.
 */
enum FormatNumber : int
{
    FormatNone = 0,
    FormatAutoScout = 1,
    FormatMotoso = 2,
    FormatXAutoteile = 3,
    FormatRenet = 4,
    FormatEBay = 5,
    FormatZedor = 6,
    FormatAutoteilePlus = 7,
    FormatTeilehaber = 8,
    FormatATM = 9,
};

inline constexpr int kFirstFormatNumber = FormatAutoScout;
inline constexpr int kLastFormatNumber = FormatATM;

/** One registered export format. */
struct ExportFormatEntry
{
    QString section; // the format's own section of the settings file
    int number = FormatNone;

    bool operator==(const ExportFormatEntry&) const = default;
};

/**
 * The formats of [ExportFormat] in file order. A key holding ";" names the
 * section up to the first ";"; its number is the value of the key named exactly
 * like that section, not the value of the key itself.
 */
QList<ExportFormatEntry> readExportFormats(const QString& settingsFile);

/** The format number of a section name: [ExportFormat] / section, 0 when missing or no number. */
int readFormatNumber(const QString& settingsFile, const QString& section);

/**
 * The format support folder: sysFolder + section + "/", each component looked
 * up without regard to case ("SYS/motoso" finds "Sys/Motoso/"). When no such
 * folder exists the path is returned as composed.
 */
QString FormatSupportFolder(const QString& sysFolder, const QString& section);

/**
 * The path of a support file in folder, folder and name matched without regard
 * to case ("partref.txt" finds "PARTREF.TXT"). When there is no such file the
 * parts that cannot be found stay as given, so callers can name the path in a
 * message or create the file there.
 */
QString findSupportFile(const QString& folder, const QString& fileName);

// The keys that every format section understands, each with its name and the
// default that every reader uses. ExportPath has no fixed default: see
// defaultExportFolder(). The FTP keys, ftpAutoStart among them, are
// read and written as one FtpSettings (options/ftp_settings.h).
namespace FormatKeys {

using Text = TextKey;
using Flag = FlagKey;

inline constexpr Text Caption{"Caption", ""};
inline constexpr Text Image{"IMAGE", ""};
inline constexpr Text DefaultExt{"DefaultExt", "xml"};
inline constexpr Text FileFilter{"FileFilter", "XML-Dateien (*.XML)|*.XML"};
inline constexpr char ExportPath[] = "ExportPath";
inline constexpr Flag Zip{"Zip", false};
inline constexpr Flag Transfer{"Transfer", false};
inline constexpr Text ImageUrl{"ImageUrl", ""};
inline constexpr Flag WebImages{"WebImages", false};
inline constexpr Text KritList{"KritList", ""};

} // namespace FormatKeys

/** The default export folder of a format: dataFolder + "Export/" + section + "/". */
QString defaultExportFolder(const QString& dataFolder, const QString& section);

QString readFormatKey(const QString& settingsFile, const QString& section, const FormatKeys::Text& key);
/** A stored integer other than 0 is true; a missing value or one that is no integer gives the default. */
bool readFormatKey(const QString& settingsFile, const QString& section, const FormatKeys::Flag& key);
/** The stored ExportPath as it stands, or the default export folder when the key is missing. */
QString readStoredExportPath(const QString& settingsFile, const QString& dataFolder, const QString& section);

/** The keys common to all formats, as one format section holds them (defaults where missing). */
struct FormatSettings
{
    QString caption;
    QString image;
    QString defaultExt;
    QString fileFilter;
    QString exportPath; // as stored; LoadExportFolder() decides whether it can be used
    bool zip = false;
    bool transfer = false;
    QString imageUrl;
    bool webImages = false;
    QString kritList;
};

FormatSettings readFormatSettings(const QString& settingsFile, const QString& dataFolder, const QString& section);
