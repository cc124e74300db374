#pragma once

#include "table/mem_table.h"

#include <QList>
#include <QString>

struct Criterion;
class TDataMod;
class TIniBatch;
class TIniFile;

/**
 * The criteria choice of one format: which part criteria of the parts
 * database are exported as part properties. The choice is stored under
 * KritList (FormatKeys) as the KRIT_ID values of the chosen criteria,
 * separated by ",", in the order of the criteria table (by name).
 *
 * The criteria table has the columns KRIT_ID, KRIT_BEZ and MARKIERT (1 chosen,
 * 0 not). It is filled on Load and kept until Release, so saving twice (after
 * a save whose batch could not be written) stores the same choice again.
 */
class TPartProperties
{
public:
    /** The criteria, by name. */
    static const QString kCriteriaSql;

    TPartProperties();

    /**
     * Fills the criteria table from the parts database, every row unchosen,
     * then chooses the criteria that KritList of section names. Pieces that
     * name no criterion are dropped. Database errors pass on (DbError).
     */
    void Load(TDataMod& data, const TIniFile& ini, const QString& section);
    /** The same from criteria read before (LoadCriteria), so that pages shown together ask the database once. */
    void Load(const QList<Criterion>& criteria, const TIniFile& ini, const QString& section);
    /** Puts KritList into the batch (empty when nothing is chosen); nothing while the table is not loaded. */
    void Save(TIniBatch& batch, const QString& section) const;
    /** Lets go of the criteria table. */
    void Release();

    bool Loaded() const { return m_criteria.Active(); }
    TMemTable& Criteria() { return m_criteria; }
    const TMemTable& Criteria() const { return m_criteria; }

    int Count() const;
    QString Name(int row) const;
    int Id(int row) const;
    bool Chosen(int row) const;
    void SetChosen(int row, bool chosen);
    /** Chooses every criterion ("alle markieren") or none ("keine markieren"); the first row is current afterwards. */
    void SetAllChosen(bool chosen);

    /** The KritList of the current choice. */
    QString KritList() const;

private:
    TMemTable m_criteria;
};

/** Sets MARKIERT of every row of criteria: 1 where KRIT_ID is one of the ids of kritList, else 0. */
void MarkKritList(TMemTable& criteria, const QString& kritList);

/** The KRIT_ID of every chosen row of criteria in table order, separated by ",". */
QString ComposeKritList(const TMemTable& criteria);
