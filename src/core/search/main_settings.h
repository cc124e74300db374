#pragma once

#include <QString>

class TAppMod;
class UserInteraction;

/** The main window's values from section [Settings] of the settings file. */
struct MainSettings
{
    QString dataPath;  // folder of the export lists, ends in "/"
    QString imagePath; // folder of the part pictures, ends in "/"
    int minPrice = 0;
    bool bruttoPrice = false;
    bool inStockOnly = false;
    bool imagesFromDb = false;
    bool forceWrite = false;
    bool showImageInfo = false;
};

/**
 * Reads the main window's settings. A data or image folder that does not
 * exist is replaced by its default under the data folder, which is created
 * and written back; the user is told (msgFolderNotFound + msgFolderToDefault)
 * unless the stored value was empty. When a default folder cannot be created
 * or written back, one message names every such folder and the values are
 * used anyway: nothing here stops the program. Unreadable values give their
 * defaults.
 */
MainSettings ReadMainSettings(const TAppMod& app, UserInteraction& ui);
