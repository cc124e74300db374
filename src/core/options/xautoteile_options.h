#pragma once

#include "app/setting_key.h"
#include "options/csv_options.h"

#include <QString>

class TAppMod;
class TIniBatch;
class UserInteraction;

// The settings of the 3x-Autoteile format: a text file of three kinds of
// record (user data, vehicle data, part data), each with its field count and
// the identifier that starts its lines. No writer of ours reads them yet.
namespace XAutoteileKeys {

inline constexpr TextKey FieldDelimiter{CsvKeys::FieldDelimiter.name, ";"};
inline constexpr TextKey FieldQualifier{"FieldQualifier", "\""};
inline constexpr IntKey HeaderFieldCount{"HeaderFieldCount", 15};
inline constexpr IntKey CarFieldCount{"CarFieldCount", 21};
inline constexpr IntKey PartFieldCount{"PartFieldCount", 12};
inline constexpr TextKey LineIndifierA{"LineIndifierA", "A"};
inline constexpr TextKey LineIndifierB{"LineIndifierB", "B"};
inline constexpr TextKey LineIndifierC{"LineIndifierC", "C"};

} // namespace XAutoteileKeys

struct TXAutoteileOptions
{
    QString fieldDelimiter = XAutoteileKeys::FieldDelimiter.Default();
    QString fieldQualifier = XAutoteileKeys::FieldQualifier.Default();
    int headerFieldCount = XAutoteileKeys::HeaderFieldCount.defaultValue;
    int carFieldCount = XAutoteileKeys::CarFieldCount.defaultValue;
    int partFieldCount = XAutoteileKeys::PartFieldCount.defaultValue;
    QString lineIndifierA = XAutoteileKeys::LineIndifierA.Default();
    QString lineIndifierB = XAutoteileKeys::LineIndifierB.Default();
    QString lineIndifierC = XAutoteileKeys::LineIndifierC.Default();
    QString exportPath;
};

/** Line identifiers are upper case, whatever was stored or typed. */
QString NormalizeLineIdentifier(const QString& text);

/**
 * The keys in their order, each with its default, the identifiers upper-cased;
 * the export folder last, a missing one reported and replaced by the default.
 */
TXAutoteileOptions LoadXAutoteileOptions(const TAppMod& app, const QString& section, UserInteraction& ui);

/**
 * Secures the export folder first: when the default folder has to be made
 * and cannot be, AppError says so and nothing is put into the batch. Then
 * the keys in their order, the identifiers upper-cased.
 */
void SaveXAutoteileOptions(TIniBatch& batch,
                           const TAppMod& app,
                           const QString& section,
                           const TXAutoteileOptions& options);
