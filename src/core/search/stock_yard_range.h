#pragma once

#include "db/data_mod.h"

#include <QList>
#include <QString>
#include <QStringList>

/** The captions of the stock-yard panel, which depend on the kind of place listed. */
struct TStockYardLabels
{
    QString place;  // above the locations
    QString place2; // above the places
    QString no;     // before the first number
    QString to;     // between the numbers
};

/**
 * What the stock-yard panel of the search page offers and what the user chose:
 * the storage locations (LP_BEZ1 of LAGER_PLAETZE), the places of the chosen
 * location (LP_ID with LP_BEZ2), the chosen place and its number range
 * LP_MIN to LP_MAX. Place kind -1 lists the part storage places and leaves
 * out the vehicle places (LP_KFZ -1); kind 0 lists only the vehicle places.
 *
 * Nothing is read before SetPlaceKind, so the object can be made before the
 * database is connected. Place id 0 means that no place is chosen yet.
 */
class TStockYardRange
{
public:
    explicit TStockYardRange(TDataMod& data);

    /** Stores the kind and reads the locations of that kind; DbError when that fails (the list is then empty). */
    void SetPlaceKind(int kind);
    int PlaceKind() const { return m_placeKind; }
    static TStockYardLabels LabelsFor(int kind);

    /**
     * Stores the location and reads its places (DbError when that fails);
     * then chooses the first place. True when a place was chosen: an empty
     * list, or a failure while choosing, keeps the earlier place silently.
     */
    bool SetStorageLocation(const QString& location);
    const QString& StorageLocation() const { return m_storageLocation; }

    /**
     * Reads the place's number range and stores place and range; a place
     * that does not exist has the range 0 to 0 and limits no number. When
     * the read fails (DbError) the earlier place and range stay.
     */
    void SetStockYardID(int id);
    int StockYardID() const { return m_stockYardId; }
    int Lowest() const { return m_lowest; }
    int Highest() const { return m_highest; }

    /**
     * A place number as the user entered it: inside the chosen place's range
     * it is valid and kept; below it becomes the lowest, above it the highest
     * number (valid false). Before a place with a range is chosen every
     * number is valid.
     */
    int ClampPlaceNumber(int value, bool& valid) const;

    const QStringList& Locations() const { return m_locations; }
    const QList<TzdLookUp>& Places() const { return m_places; }
    /** Forgets the places of the location (the panel's list entries go with them). */
    void ReleaseStockYards() { m_places.clear(); }

private:
    TDataMod& m_data;
    int m_placeKind = -1;
    QString m_storageLocation;
    QStringList m_locations;
    QList<TzdLookUp> m_places;
    int m_stockYardId = 0;
    int m_lowest = 0;
    int m_highest = 0;
    bool m_hasRange = false;
};
