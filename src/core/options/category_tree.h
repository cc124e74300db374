#pragma once

#include "table/mem_table.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

/**
 * The marketplace's category tree from the category file ("category.dat"):
 * the category table (CategoryId, ParentId, Descr, PATH) and the tree over
 * it. A node is a row of the table in file order (0-based); ids are compared
 * exactly.
 *
 * The parent of a node is the first node whose CategoryId equals its
 * ParentId. A node is at the top level when its ParentId is "-1", when no
 * node has its ParentId (a missing parent), or when it sits in a ParentId
 * loop (A → B → A, or a node that names itself): a damaged file therefore
 * shows every node once and never makes a walk up the tree go round in
 * circles. Children keep the order of the file.
 */
class TCategoryTree
{
public:
    static constexpr int kNoNode = -1;
    /** Width of CategoryId and ParentId in the file's table. */
    static constexpr int kIdWidth = 10;

    TCategoryTree();

    /** Reads the category file (AppError when it cannot be read) and builds the tree. */
    void LoadFromFile(const QString& fileName);
    /** Builds the tree anew over the rows the table holds now. */
    void Rebuild();
    /** Empties table and tree. */
    void Clear();

    /** The category table; after changing its rows call Rebuild(). */
    TMemTable& Table() { return m_table; }
    const TMemTable& Table() const { return m_table; }

    int Count() const { return static_cast<int>(m_nodes.size()); }
    /** The top-level nodes in file order. */
    const QList<int>& TopLevel() const { return m_topLevel; }
    const QList<int>& Children(int node) const;
    /** The node's parent in the tree; kNoNode for a top-level node. */
    int Parent(int node) const { return m_nodes[static_cast<size_t>(node)].parent; }
    bool IsLeaf(int node) const { return Children(node).isEmpty(); }
    /** Position of node among its parent's children (or among the top-level nodes). */
    int IndexInParent(int node) const { return m_nodes[static_cast<size_t>(node)].indexInParent; }

    /** The first node with that CategoryId; kNoNode when there is none. */
    int FindById(const QString& id) const;
    /** The ancestors of node, from its top-level node down to its parent (empty for a top-level node). */
    QList<int> Ancestors(int node) const;

    const QString& Id(int node) const { return m_nodes[static_cast<size_t>(node)].id; }
    // Read from the table when asked: a tree of tens of thousands of nodes
    // shows a few dozen names at a time and looks up one path per part.
    QString ParentId(int node) const;
    QString Descr(int node) const;
    QString Path(int node) const;

private:
    struct Node
    {
        QString id;
        int parent = kNoNode;
        int indexInParent = 0;
        QList<int> children;
    };

    TMemTable m_table;
    std::vector<Node> m_nodes;
    QList<int> m_topLevel;
    QHash<QString, int> m_byId; // CategoryId → first node
    int m_parentColumn = 0;
    int m_descrColumn = 0;
    int m_pathColumn = 0;
};
