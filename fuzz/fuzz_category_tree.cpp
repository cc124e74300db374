// Feeds arbitrary bytes to the category-file reader (TCategoryTree): it must
// load or throw AppError, never crash, hang or read out of bounds, and the
// tree it builds must keep its promises on any file: every node shows once,
// parents and children agree, and no walk up the tree goes round in circles.

#include "app/app_error.h"
#include "fuzz_support.h"
#include "options/category_tree.h"

#include <vector>

namespace {

void visit(const TCategoryTree& tree, int node, std::vector<int>& seen)
{
    Fuzz::Expect(node >= 0 && node < tree.Count(), "a child is a node");
    Fuzz::Expect(++seen[static_cast<size_t>(node)] == 1, "every node shows once");
    const QList<int>& children = tree.Children(node);
    for (qsizetype i = 0; i < children.size(); ++i) {
        const int child = children[i];
        Fuzz::Expect(tree.Parent(child) == node, "a child's parent is the node");
        Fuzz::Expect(tree.IndexInParent(child) == i, "a child knows its position");
        visit(tree, child, seen);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString categoryFile = Fuzz::FilePath(QStringLiteral("category.dat"));
    Fuzz::WriteFile(categoryFile, Fuzz::Bytes(data, size));

    TCategoryTree tree;
    try {
        tree.LoadFromFile(categoryFile);
    } catch (const AppError&) {
    }
    std::vector<int> seen(static_cast<size_t>(tree.Count()), 0);
    const QList<int>& top = tree.TopLevel();
    for (qsizetype i = 0; i < top.size(); ++i) {
        Fuzz::Expect(tree.Parent(top[i]) == TCategoryTree::kNoNode, "a top-level node has no parent");
        Fuzz::Expect(tree.IndexInParent(top[i]) == i, "a top-level node knows its position");
        visit(tree, top[i], seen);
    }
    for (int node = 0; node < tree.Count(); ++node) {
        Fuzz::Expect(seen[static_cast<size_t>(node)] == 1, "every node shows once");
        const QList<int> ancestors = tree.Ancestors(node);
        Fuzz::Expect(ancestors.size() < tree.Count(), "a walk up the tree ends");
        const int found = tree.FindById(tree.Id(node));
        Fuzz::Expect(found >= 0 && found <= node, "an id finds its first node");
        (void)tree.ParentId(node);
        (void)tree.Descr(node);
        (void)tree.Path(node);
        (void)tree.IsLeaf(node);
    }
    return 0;
}
