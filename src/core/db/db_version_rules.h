#pragma once

/**
 * What a parts database offers, decided by its version (the configuration
 * entry 10100) and its installation variant (SYS_APPNAME's APP_ID). This is
 * the one place that compares version numbers: everything else asks here.
 * A default-made value stands for a current database of the usual variant.
 */
class DbFeatures
{
public:
    /** The newest version whose rules the program knows; every later one behaves like it. */
    static constexpr int NewestKnownVersion = 284;

    constexpr DbFeatures() = default;
    explicit constexpr DbFeatures(int version, int appId = 0)
        : m_version(version)
        , m_appId(appId)
    {
    }

    int Version() const { return m_version; }
    int AppId() const { return m_appId; }

    /** A version below 0 marks a database the program cannot work with. */
    bool Usable() const;
    /** The stock procedure takes the filter as its parameter; older ones take none and deliver the whole stock. */
    bool StockProcedureTakesFilter() const;
    /** Variant 3 reads the stock through its own procedure portelo_ec. */
    bool UsesEcStockProcedure() const;
    /** The stock records carry eBay numbers (EBAY). */
    bool HasEBay() const;
    /** Stock yards exist, and with them the search page by storage-place range. */
    bool HasStockYards() const;
    /** The engine name MOTARTBEZ is 30 characters wide instead of 15. */
    bool LongModelName() const;
    /** The width of MOTARTBEZ in the stock tables. */
    int ModelNameWidth() const;
    /** The stock records carry the special-shipping flag (SONDERVERSAND). */
    bool HasSpecialShipping() const;
    /** A part's list of fitting vehicles can be read (the eBay options' compatibility page). */
    bool HasVehicleList() const;
    /** The stock records carry their insertion and change dates (INS_DATE, UPD_DATE). */
    bool HasChangeDates() const;

private:
    int m_version = NewestKnownVersion;
    int m_appId = 0;
};
