/*
 * Provides a category picker built on a TCategoryTree. TCategoryTreeModel exposes the tree as a
 * one-column Qt model, and TEbayCatDlg shows it in a tree view. StartAt expands a preselected
 * category's ancestors and centres it. Typed text searches category names by prefix over a
 * depth-first order that is built on first use. Enter accepts any category, while a double click
 * accepts only leaves. SelectEbayCategory runs the dialog and writes the chosen id back only when
 * the dialog is accepted and a category is current.
 */
#include "options/ebay_cat_dlg.h"

#include "ui_ebay_cat_dlg.h"

#include "app/enter_key.h"
#include "options/category_tree.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

// Indexes carry node + 1 as their id, so that 0 never names a node.

TCategoryTreeModel::TCategoryTreeModel(const TCategoryTree& tree, QObject* parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
{
}

// An invalid index stands for the root. Example: an index whose id is 1 names node 0.
int TCategoryTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<int>(index.internalId()) - 1 : TCategoryTree::kNoNode;
}

// Any node outside 0..Count()-1 yields the invalid index, which is the root. The row comes from
// the node's place among its siblings.
QModelIndex TCategoryTreeModel::IndexOf(int node) const
{
    if (node < 0 || node >= m_tree.Count()) {
        return {};
    }
    return createIndex(m_tree.IndexInParent(node), 0, static_cast<quintptr>(node + 1));
}

// Only column 0 exists. The row picks from the parent's children, or from the top-level list when
// the parent is the root.
QModelIndex TCategoryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) {
        return {};
    }
    const int parentNode = NodeOf(parent);
    const QList<int>& siblings = parentNode == TCategoryTree::kNoNode ? m_tree.TopLevel() : m_tree.Children(parentNode);
    if (row >= siblings.size()) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(siblings[row] + 1));
}

// A top-level node gets the invalid root index whenever its Parent value lies outside the node
// range, which IndexOf turns into an empty index.
QModelIndex TCategoryTreeModel::parent(const QModelIndex& child) const
{
    const int node = NodeOf(child);
    return node == TCategoryTree::kNoNode ? QModelIndex() : IndexOf(m_tree.Parent(node));
}

int TCategoryTreeModel::rowCount(const QModelIndex& parent) const
{
    // Following Qt's convention, only column-0 items have children.
    if (parent.column() > 0) {
        return 0;
    }
    const int node = NodeOf(parent);
    return static_cast<int>(node == TCategoryTree::kNoNode ? m_tree.TopLevel().size() : m_tree.Children(node).size());
}

int TCategoryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TCategoryTreeModel::data(const QModelIndex& index, int role) const
{
    const int node = NodeOf(index);
    // Only the display and edit roles carry the description; every other role, and the root, gives
    // an empty value.
    if (node == TCategoryTree::kNoNode || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    return m_tree.Descr(node);
}

QVariant TCategoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QStringLiteral("Bezeichnung");
    }
    return {};
}

TEbayCatDlg::TEbayCatDlg(const TCategoryTree& tree, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TEbayCatDlg>())
    , m_tree(tree)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_ui->ItemOk->setIcon(
        QIcon::fromTheme(QStringLiteral("dialog-ok"), style()->standardIcon(QStyle::SP_DialogOkButton)));
    m_ui->ItemCancel->setIcon(
        QIcon::fromTheme(QStringLiteral("dialog-cancel"), style()->standardIcon(QStyle::SP_DialogCancelButton)));
    // The buttons are driven by the actions. Adding the actions to the dialog makes any shortcuts
    // they carry work while the dialog has focus.
    m_ui->btnOk->setDefaultAction(m_ui->ItemOk);
    m_ui->btnCancel->setDefaultAction(m_ui->ItemCancel);
    addAction(m_ui->ItemOk);
    addAction(m_ui->ItemCancel);
    connect(m_ui->ItemOk, &QAction::triggered, this, &QDialog::accept);
    connect(m_ui->ItemCancel, &QAction::triggered, this, &QDialog::reject);

    m_model = new TCategoryTreeModel(m_tree, this);
    QTreeView* view = m_ui->tlCategories;
    view->setModel(m_model);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionsMovable(false);
    // Typing the start of a name moves to the next category that starts so, also inside
    // closed branches; Enter is taken here, before the tree would use it.
    view->installEventFilter(this);
    connect(view, &QTreeView::doubleClicked, this, &TEbayCatDlg::tlCategoriesDblClick);
    // The first top-level category is made current when the tree is not empty, so Enter has
    // something to accept.
    if (m_model->rowCount() > 0) {
        view->setCurrentIndex(m_model->index(0, 0));
    }
    view->setFocus();
}

TEbayCatDlg::~TEbayCatDlg() = default;

// An empty or unknown id returns false and leaves the current index where the constructor put it.
bool TEbayCatDlg::StartAt(const QString& categoryId)
{
    const int node = categoryId.isEmpty() ? TCategoryTree::kNoNode : m_tree.FindById(categoryId);
    if (node == TCategoryTree::kNoNode) {
        return false;
    }
    focusNode(node);
    return true;
}

void TEbayCatDlg::focusNode(int node)
{
    QTreeView* view = m_ui->tlCategories;
    // Every ancestor is expanded so the node is visible before it becomes current.
    for (const int ancestor : m_tree.Ancestors(node)) {
        view->expand(m_model->IndexOf(ancestor));
    }
    const QModelIndex index = m_model->IndexOf(node);
    view->setCurrentIndex(index);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TEbayCatDlg::searchTyped(const QString& text)
{
    // Keys typed in quick succession make one name start; a pause begins a new one.
    const bool goOn = m_searchTime.isValid() && m_searchTime.elapsed() <= QApplication::keyboardInputInterval();
    m_search = goOn ? m_search + text : text;
    m_searchTime.restart();
    // The order is built once per dialog. Children are pushed in reverse so the first child is
    // popped first. Example: top level A, B with A having A1, A2 gives A, A1, A2, B, and
    // m_orderPos maps each node to its position.
    if (m_order.empty()) {
        // Every category in the order the tree shows them when all is open (no recursion: deep trees).
        m_orderPos.assign(static_cast<size_t>(m_tree.Count()), 0);
        std::vector<int> stack(m_tree.TopLevel().rbegin(), m_tree.TopLevel().rend());
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            m_orderPos[static_cast<size_t>(node)] = static_cast<int>(m_order.size());
            m_order.push_back(node);
            const QList<int>& children = m_tree.Children(node);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    const int count = static_cast<int>(m_order.size());
    // An empty tree has nothing to search.
    if (count == 0) {
        return;
    }
    // A longer start may still fit the focused category; a new one looks from the next on.
    const int current = m_model->NodeOf(m_ui->tlCategories->currentIndex());
    // When continuing, the search starts at the focused node so "b" to "br" can stay on the same
    // name; a new search starts after it. The modulo wraps: with 5 nodes and the current one at
    // position 4, a new search starts at position 0.
    const int start = current == TCategoryTree::kNoNode ? 0 : m_orderPos[static_cast<size_t>(current)] + (goOn ? 0 : 1);
    for (int i = 0; i < count; ++i) {
        const int node = m_order[static_cast<size_t>((start + i) % count)];
        // The match is a case-insensitive prefix test against the accumulated text.
        if (m_tree.Descr(node).startsWith(m_search, Qt::CaseInsensitive)) {
            focusNode(node);
            return;
        }
    }
}

QString TEbayCatDlg::CurrentCategoryId() const
{
    const int node = m_model->NodeOf(m_ui->tlCategories->currentIndex());
    // Empty when no category is current, which SelectEbayCategory treats as no choice.
    return node == TCategoryTree::kNoNode ? QString() : m_tree.Id(node);
}

bool TEbayCatDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->tlCategories && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is taken before the tree sees it and accepts any current category, not only
        // leaves.
        if (IsEnterKey(*key)) {
            accept(); // Enter takes any category, also one with sub-categories
            return true;
        }
        const QString text = key->text();
        // Only printable text without Ctrl, Alt or Meta starts a search; Shift is allowed for
        // capitals. Arrows and other keys go on to the tree.
        if (!text.isEmpty() && text.at(0).isPrint()
            && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
            searchTyped(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEbayCatDlg::tlCategoriesDblClick(const QModelIndex& index)
{
    const int node = m_model->NodeOf(index);
    // A double click on a branch does not accept; the view handles it as usual.
    if (node != TCategoryTree::kNoNode && m_tree.IsLeaf(node)) {
        accept();
    }
}

bool SelectEbayCategory(const TCategoryTree& tree, QString& categoryId, QWidget* parent, const QString& caption)
{
    TEbayCatDlg dlg(tree, parent);
    if (!caption.isEmpty()) {
        dlg.setWindowTitle(caption);
    }
    // The result is ignored: an unknown id just leaves the first category current.
    dlg.StartAt(categoryId);
    if (dlg.exec() != QDialog::Accepted) {
        return false;
    }
    const QString chosen = dlg.CurrentCategoryId();
    // An accepted dialog with no current category returns false and leaves categoryId untouched.
    if (chosen.isEmpty()) {
        return false;
    }
    categoryId = chosen;
    return true;
}
