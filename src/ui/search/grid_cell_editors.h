#pragma once

#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class QKeyEvent;
struct TypedNumber;

/**
 * The in-place editors of the stock grid: the designation and the picture
 * names with a button at their right end (the designation's opens the
 * replacing, the pictures' the file choice; F4 in a picture cell does the
 * same, Ctrl+Del empties it), the shipping costs as a drop-down of the
 * shipping-cost steps, the prices as typed amounts (ParseTypedNumber: "," and
 * "." alike, no thousands separators; a refused price leaves the cell's value
 * and the reason shows below the cell). Which columns can be edited at all is
 * the model's rule.
 */
class TGridCellEditors : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TGridCellEditors(QObject* parent = nullptr);

    /** The values offered for the shipping costs (the steps of the shipping-cost table). */
    void SetShippingCosts(const QList<double>& costs) { m_shippingCosts = costs; }
    /** Where the reasons come from when a typed price is refused. */
    void SetMessageFile(const QString& messageFile) { m_messageFile = messageFile; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    /** The column name of a model column, as the grid's table names it. */
    static QString ColumnName(const QModelIndex& index);
    /** Ctrl+Del, which clears a picture cell. */
    static bool IsClearKey(const QKeyEvent& key);

signals:
    /** The button of a "Bild(er)" cell (or F4 in it) was pressed for that row. */
    void imageButtonClicked(int row);
    /** The button of a "Bezeichnung" cell was pressed for that row. */
    void designationButtonClicked(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buttonEditor(QWidget* parent, const QModelIndex& index, bool image) const;
    void pressButton(QWidget* editor, int row, bool image) const;
    void showRefusal(QWidget* editor, const TypedNumber& refused) const;

    QList<double> m_shippingCosts;
    QString m_messageFile;
};
