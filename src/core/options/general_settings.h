#pragma once

#include "app/confirm_keys.h"

#include <QList>
#include <QString>

#include <array>

class TAppMod;
class TDataMod;
class TIniBatch;
class UserInteraction;

/** One part criterion of the parts database, as the criterion choices offer it. */
struct Criterion
{
    int id = 0;
    QString name;

    bool operator==(const Criterion&) const = default;
};

/**
 * What the "Programm" page of the settings dialog shows: the keys of
 * [Settings] and [Confirm] as the fields hold them.
 */
struct GeneralSettings
{
    // Anschrift
    QString name;
    QString zusatz;
    QString street; // street and house number
    QString country;
    QString zip;
    QString city;
    QString tel;
    QString fax;
    QString mail;

    // Vorgaben
    QString exportFormat;              // caption of the default format, chosen or typed
    std::array<QString, 5> criteria{}; // KRIT_ID as text per SettingsKey::kCriterionKeys, empty for none
    QString language;
    QString currency;
    int minPrice = 0;
    bool bruttoPrice = false;
    bool inStockOnly = false;
    bool imagesFromDb = false;
    bool showImageInfo = false;
    bool forceWrite = false;
    QString deepLink;

    // Internet
    bool proxy = false;
    QString proxyServer;
    QString proxyPort; // the field's text; see SaveGeneralSettings
    QString proxyUserName;
    QString proxyPassword; // in clear: scrambled only in the file

    // Ordner
    QString dataPath;
    QString imagePath;

    // Bestätigen, in the order of kConfirmSwitches
    std::array<bool, kConfirmSwitches.size()> confirm{};
};

/** The part criteria by name: "select * from view_part_krit order by krit_bez". */
QList<Criterion> LoadCriteria(TDataMod& data);

/**
 * The page's values from the settings file. While FirstStart is set (a fresh
 * installation) the address comes from row 1 of the parts database's
 * "mandant" table instead; without that row it stays empty. A criterion id
 * that is no entry of criteria shows no choice. A stored folder that does not
 * exist is reported (msgFolderNotFound + msgFolderToDefault) and replaced by
 * the default folder (ApplyDefaultFolders), which is written back only on Ok.
 * Database errors throw.
 */
GeneralSettings
LoadGeneralSettings(const TAppMod& app, TDataMod& data, UserInteraction& ui, const QList<Criterion>& criteria);

/**
 * An empty data or image folder becomes its default under the data folder
 * ("Daten/", "Daten/Bilder/"), created with its parents; a folder that cannot
 * be created is set all the same (the user learns of it when it is used).
 */
void ApplyDefaultFolders(const TAppMod& app, GeneralSettings& settings);

/** The proxy port a field text stands for: an integer 1..65535, else 21. */
int ProxyPortOf(const QString& text);

/**
 * Puts every key of the page into the batch: FirstStart off, the default
 * folders applied first, the proxy port as ProxyPortOf (the field takes that
 * text back), the proxy password scrambled, the six [Confirm] switches.
 */
void SaveGeneralSettings(const TAppMod& app, GeneralSettings& settings, TIniBatch& batch);

/**
 * The error text for a folder typed into a folder field (msgFolderNotFound
 * with the folder and a trailing separator), empty when the field is empty or
 * the folder exists.
 */
QString FolderFieldError(const TAppMod& app, const QString& folder);
