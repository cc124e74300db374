#include "options/category_tree.h"

#include "table/table_text_file.h"

#include <algorithm>

namespace {

const QString kCategoryId = QStringLiteral("CategoryId");
const QString kParentId = QStringLiteral("ParentId");
const QString kDescr = QStringLiteral("Descr");
const QString kPath = QStringLiteral("PATH");
const QString kTopLevelParent = QStringLiteral("-1");

} // namespace

TCategoryTree::TCategoryTree()
{
    m_table.AddField(kCategoryId, FieldType::String, kIdWidth);
    m_parentColumn = m_table.AddField(kParentId, FieldType::String, kIdWidth).Index();
    m_descrColumn = m_table.AddField(kDescr, FieldType::String, 50).Index();
    m_pathColumn = m_table.AddField(kPath, FieldType::String, 255).Index();
    m_table.Open();
}

void TCategoryTree::LoadFromFile(const QString& fileName)
{
    Clear();
    try {
        LoadTableFromTextFile(m_table, fileName);
    } catch (...) {
        Rebuild(); // the rows read before the error are still a tree
        throw;
    }
    Rebuild();
}

void TCategoryTree::Clear()
{
    m_table.EmptyTable();
    m_nodes.clear();
    m_topLevel.clear();
    m_byId.clear();
}

const QList<int>& TCategoryTree::Children(int node) const
{
    return m_nodes[static_cast<size_t>(node)].children;
}

void TCategoryTree::Rebuild()
{
    m_nodes.clear();
    m_topLevel.clear();
    m_byId.clear();

    const int count = m_table.RecordCount();
    m_nodes.reserve(static_cast<size_t>(std::max(count, 0)));
    m_byId.reserve(count);
    const Field& id = m_table.FieldByName(kCategoryId);
    const Field& parentId = m_table.FieldByName(kParentId);
    std::vector<QString> parentIds;
    parentIds.reserve(static_cast<size_t>(std::max(count, 0)));
    for (m_table.First(); !m_table.Eof(); m_table.Next()) {
        Node node;
        node.id = id.AsString();
        m_nodes.push_back(std::move(node));
        parentIds.push_back(parentId.AsString());
    }
    m_table.First();
    // The first node of an id wins: walk backwards so earlier nodes overwrite later ones.
    for (int i = static_cast<int>(m_nodes.size()) - 1; i >= 0; --i) {
        m_byId.insert(m_nodes[static_cast<size_t>(i)].id, i);
    }

    const int n = static_cast<int>(m_nodes.size());
    for (int i = 0; i < n; ++i) {
        const QString& parent = parentIds[static_cast<size_t>(i)];
        m_nodes[static_cast<size_t>(i)].parent = parent == kTopLevelParent ? kNoNode : m_byId.value(parent, kNoNode);
    }

    // Loops in the parent links: every node is walked up once. A walk that
    // meets a node of its own path has found a loop; the nodes of that loop
    // lose their parent and become top-level nodes. Nodes hanging below a
    // loop keep their parent, which is now rooted.
    enum : char
    {
        Unvisited,
        OnPath,
        Done
    };
    std::vector<char> state(static_cast<size_t>(n), Unvisited);
    std::vector<int> walk;
    for (int start = 0; start < n; ++start) {
        walk.clear();
        int j = start;
        while (j != kNoNode && state[static_cast<size_t>(j)] == Unvisited) {
            state[static_cast<size_t>(j)] = OnPath;
            walk.push_back(j);
            j = m_nodes[static_cast<size_t>(j)].parent;
        }
        if (j != kNoNode && state[static_cast<size_t>(j)] == OnPath) {
            // j is on this walk: the nodes from j to the walk's end form the loop.
            const auto loopStart = std::find(walk.begin(), walk.end(), j);
            for (auto it = loopStart; it != walk.end(); ++it) {
                m_nodes[static_cast<size_t>(*it)].parent = kNoNode;
            }
        }
        for (const int k : walk) {
            state[static_cast<size_t>(k)] = Done;
        }
    }

    for (int i = 0; i < n; ++i) {
        Node& node = m_nodes[static_cast<size_t>(i)];
        QList<int>& siblings = node.parent == kNoNode ? m_topLevel : m_nodes[static_cast<size_t>(node.parent)].children;
        node.indexInParent = static_cast<int>(siblings.size());
        siblings.append(i);
    }
}

QString TCategoryTree::ParentId(int node) const
{
    return m_table.CellText(node, m_parentColumn);
}

QString TCategoryTree::Descr(int node) const
{
    return m_table.CellText(node, m_descrColumn);
}

QString TCategoryTree::Path(int node) const
{
    return m_table.CellText(node, m_pathColumn);
}

int TCategoryTree::FindById(const QString& id) const
{
    return m_byId.value(id, kNoNode);
}

QList<int> TCategoryTree::Ancestors(int node) const
{
    QList<int> chain;
    // Rebuild() leaves no loop, so the walk ends; the bound is a second safeguard.
    for (int p = Parent(node); p != kNoNode && chain.size() < Count(); p = Parent(p)) {
        chain.prepend(p);
    }
    return chain;
}
