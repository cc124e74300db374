#pragma once

#include <QAbstractItemModel>
#include <QDialog>
#include <QElapsedTimer>

#include <memory>
#include <vector>

class TCategoryTree;

namespace Ui {
class TEbayCatDlg;
}

/** The category tree as an item model: one column, the category's name (Descr). */
class TCategoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TCategoryTreeModel(const TCategoryTree& tree, QObject* parent = nullptr);

    /** The node an index stands for; -1 for the root. */
    int NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(int node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TCategoryTree& m_tree;
};

/**
 * The choice of one marketplace category ("Ebay-Kategorien"): the category
 * tree, read-only, searched by typing the start of a name (in closed
 * branches too, which it opens). Enter and
 * "Übernehmen" take the focused category, whether it has sub-categories or
 * not; a double click takes only a category without sub-categories (on
 * others it opens or closes the branch).
 */
class TEbayCatDlg : public QDialog
{
    Q_OBJECT

public:
    TEbayCatDlg(const TCategoryTree& tree, QWidget* parent = nullptr);
    ~TEbayCatDlg() override;

    /** Focuses the first category with that id and opens the branches above it; false when there is none. */
    bool StartAt(const QString& categoryId);
    /** The id of the focused category; empty when none is focused. */
    QString CurrentCategoryId() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tlCategoriesDblClick(const QModelIndex& index);
    /** Focuses node and opens the branches above it. */
    void focusNode(int node);
    /** Incremental search: the next category whose name starts with what was typed, anywhere in the tree. */
    void searchTyped(const QString& text);

    std::unique_ptr<Ui::TEbayCatDlg> m_ui;
    const TCategoryTree& m_tree;
    TCategoryTreeModel* m_model = nullptr;
    QString m_search;
    QElapsedTimer m_searchTime;
    std::vector<int> m_order;    // every node in the order of the fully opened tree
    std::vector<int> m_orderPos; // node → its place in m_order
};

/**
 * Shows the category choice over an already read category tree, starting at
 * categoryId. True and the chosen id in categoryId when the user accepts a
 * category; false and categoryId unchanged otherwise. caption names the
 * window when the tree is not eBay's.
 */
bool SelectEbayCategory(const TCategoryTree& tree,
                        QString& categoryId,
                        QWidget* parent = nullptr,
                        const QString& caption = QString());
