#pragma once

#include "db/data_mod.h"

#include <QList>
#include <QString>
#include <QStringList>

class TMemTable;

/**
 * The selection lists of the search criteria and the values chosen from them:
 * car makers and their model ranges, car numbers in stock, part main groups
 * with their sub groups and parts, the free-text part search and the
 * construction groups. A choice clears and refills the lists that depend on
 * it. Values chosen by the user reach the database only as bound parameters.
 */
class TSearchSelection
{
public:
    explicit TSearchSelection(TDataMod& data);

    /** Fills the car makers and the main groups, each with an empty first entry. */
    void FillStartLists();
    /** Refills the car numbers (no empty entry); the in-stock setting does not restrict them. */
    void FillCarNumbers(int minPrice, bool bruttoPrice);
    /** Loads tblPartGroup (defined by DefinePartGroupTable) with every construction group, by name. */
    void LoadPartGroups(TMemTable& tblPartGroup);

    const QList<TzdLookUp>& CarMakers() const { return m_carMakers; }
    const QList<TzdLookUp>& CarModels() const { return m_carModels; }
    const QList<TzdLookUp>& MainGroups() const { return m_mainGroups; }
    const QList<TzdLookUp>& SubGroups() const { return m_subGroups; }
    const QList<TzdLookUp>& Parts() const { return m_parts; }
    const QStringList& CarNumbers() const { return m_carNumbers; }

    // The dependent choices. Each is offered the key (as text) of the entry
    // chosen in its list. Those with dependent lists return true when they
    // changed them: the window then refills those lists' combos and clears
    // their texts. SetCarModel and SetPartCode have no dependent list and
    // return false.

    /** A new maker clears the model and refills the model list (left empty for the empty entry). */
    bool SetCarMaker(const QString& code);
    bool SetCarModel(const QString& code);
    /**
     * A new main group clears sub group and part with their lists, then
     * refills the sub groups (not for the empty entry, nor for a value that is
     * not an integer).
     */
    bool SetMainGroup(const QString& number);
    /** A new sub group clears the part and refills the part list (left empty for the empty entry). */
    bool SetSubGroup(const QString& code);
    bool SetPartCode(const QString& code);

    const QString& CarMaker() const { return m_carMaker; }
    const QString& CarModel() const { return m_carModel; }
    const QString& MainGroup() const { return m_mainGroup; }
    const QString& SubGroup() const { return m_subGroup; }
    const QString& PartCode() const { return m_partCode; }

    /**
     * Loads tblPartSearch (defined by DefinePartSearchTable) with the parts
     * whose name starts with the text, upper-cased here. The text is cut to
     * kMaxSearchText characters: the search procedure takes 60 including the
     * "%" appended to make the prefix pattern.
     */
    void SearchParts(const QString& text, TMemTable& tblPartSearch);
    static constexpr int kMaxSearchText = 59;

private:
    TDataMod& m_data;
    QList<TzdLookUp> m_carMakers, m_carModels, m_mainGroups, m_subGroups, m_parts;
    QStringList m_carNumbers;
    QString m_carMaker, m_carModel, m_mainGroup, m_subGroup, m_partCode;
};

/** The columns of tblPartSearch: PART_CODE, UGRPTEXT, UGRPCODE, HPTGRPNR, PART_TEXT; left open and empty. */
void DefinePartSearchTable(TMemTable& table);
/** The columns of tblPartGroup: BAUGRP_ID, BAUGRP_BEZ; left open and empty. */
void DefinePartGroupTable(TMemTable& table);
