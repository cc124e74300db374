/*
 * Supplies the grid's in-place editors, chosen by the field name of the cell's table column: a
 * line edit with a trailing button for ETEIL_BEZ and ImageFileName, a combo box of m_shippingCosts
 * for VERSANDKOSTEN, a plain line edit for VKPREIS and VKPREIS_GEW, and the default editor
 * otherwise. Later calls tell editors apart by dynamic properties set at creation, so
 * setEditorData, setModelData and eventFilter work from the widget alone. A price editor remembers
 * the text it showed; only changed text is parsed and written, and a refused one shows a message
 * below the cell. A button press first commits and closes the editor, then emits its row signal
 * through the event queue.
 */
#include "search/grid_cell_editors.h"

#include "app/enter_key.h"
#include "app/input_message.h"
#include "app/messages.h"
#include "app/typed_number.h"
#include "table/mem_table.h"
#include "table/mem_table_model.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>

#include <cmath>

namespace {

// Case-insensitive, so a field named "imagefilename" matches as well.
bool isColumn(const QString& name, const char* column)
{
    return name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
}

bool isPicturesColumn(const QString& name)
{
    return isColumn(name, "ImageFileName");
}

// Holds the model row on a button editor, so F4 can report it without a model index.
const char kRowProperty[] = "portelo_row";
// On a price editor: the text it was opened with (a value left as it was is not written back).
const char kShownTextProperty[] = "portelo_shown_text";

// Only price editors get kShownTextProperty, so its presence alone marks them.
bool isPriceEditor(const QObject* editor)
{
    return editor->property(kShownTextProperty).isValid();
}

// The view filters every editor through this delegate; only a picture cell's editor sets this.
const char kPicturesProperty[] = "portelo_pictures";

bool isPicturesEditor(const QObject* editor)
{
    return editor->property(kPicturesProperty).toBool();
}

} // namespace

TGridCellEditors::TGridCellEditors(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// Gives an empty name when the index belongs to another model, there is no table, or the column is
// past the field count; no column test matches then, and the default editor is used.
QString TGridCellEditors::ColumnName(const QModelIndex& index)
{
    const auto* model = qobject_cast<const TMemTableModel*>(index.model());
    if (model == nullptr || model->Table() == nullptr || index.column() >= model->Table()->FieldCount()) {
        return {};
    }
    return model->Table()->Fields(index.column()).FieldName();
}

QWidget*
TGridCellEditors::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString name = ColumnName(index);
    if (isColumn(name, "ETEIL_BEZ") || isPicturesColumn(name)) {
        return buttonEditor(parent, index, isPicturesColumn(name));
    }
    if (isColumn(name, "VERSANDKOSTEN")) {
        auto* combo = new QComboBox(parent);
        combo->setFrame(false);
        // Each step is shown in the locale's format with two decimals, and the double itself is
        // the item data that setModelData writes, e.g. 4.9 appears as 4.90 or 4,90.
        for (double cost : m_shippingCosts) {
            combo->addItem(QLocale().toString(cost, 'f', 2), cost);
        }
        return combo;
    }
    if (isColumn(name, "VKPREIS") || isColumn(name, "VKPREIS_GEW")) {
        // A plain text field: what is typed is read by one rule, whatever the locale
        // (a spin box would take the other separator for thousands).
        auto* price = new QLineEdit(parent);
        price->setFrame(false);
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        price->setMaxLength(20);
        // An empty string still makes the property valid, so isPriceEditor recognises the editor
        // before setEditorData stores the real shown text.
        price->setProperty(kShownTextProperty, QString());
        return price;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

QWidget* TGridCellEditors::buttonEditor(QWidget* parent, const QModelIndex& index, bool image) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const auto* model = qobject_cast<const TMemTableModel*>(index.model());
    // Relies on a TMemTableModel with a table; a field size of zero or less keeps the line edit's
    // default length limit.
    const int width = model->Table()->Fields(index.column()).Size();
    if (width > 0) {
        edit->setMaxLength(width);
    }
    const QIcon icon = image ? QIcon::fromTheme(QStringLiteral("document-open"),
                                                edit->style()->standardIcon(QStyle::SP_DialogOpenButton))
                             : QIcon::fromTheme(QStringLiteral("edit-find-replace"),
                                                edit->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    QAction* button = edit->addAction(icon, QLineEdit::TrailingPosition);
    button->setToolTip(MessageText(image ? "lblChooseImages" : "lblReplaceDesignation"));
    const int row = index.row();
    // The row is taken when the editor opens; both the button's lambda and F4 report this value.
    edit->setProperty(kRowProperty, row);
    connect(button, &QAction::triggered, this, [this, edit, row, image] { pressButton(edit, row, image); });
    if (image) {
        edit->setProperty(kPicturesProperty, true);
        edit->installEventFilter(const_cast<TGridCellEditors*>(this));
    }
    return edit;
}

void TGridCellEditors::pressButton(QWidget* editor, int row, bool image) const
{
    // What was typed so far counts; the dialog then works on the stored row.
    auto* self = const_cast<TGridCellEditors*>(this);
    // Committing before closing puts the typed text into the model before the dialog works on the
    // row; the queued emit runs after the editor is closed, outside the action or key handler that
    // called this.
    emit self->commitData(editor);
    emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    QMetaObject::invokeMethod(
        self,
        [self, row, image] {
            if (image) {
                emit self->imageButtonClicked(row);
            } else {
                emit self->designationButtonClicked(row);
            }
        },
        Qt::QueuedConnection);
}

bool TGridCellEditors::IsClearKey(const QKeyEvent& key)
{
    // The keypad modifier is masked out, so Ctrl+Del on the number pad counts too; any other added
    // modifier, such as Shift, does not.
    return key.key() == Qt::Key_Delete && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool TGridCellEditors::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr && isPriceEditor(edit) && event->type() == QEvent::KeyPress) {
        // Enter or Tab with a refused price keeps the editor open with the reason below it.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only text that differs from what was shown is checked, so an untouched value passes even
        // if its displayed form would be refused.
        if ((IsEnterKey(*key) || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && edit->text() != edit->property(kShownTextProperty).toString()) {
            const TypedNumber typed = ParseTypedNumber(edit->text(), TypedNumberRules::Price);
            if (!typed.Accepted()) {
                showRefusal(edit, typed);
                edit->selectAll();
                // Returning true swallows the key, so the view neither commits nor moves on to the
                // next cell.
                return true;
            }
        }
    }
    if (edit != nullptr && isPicturesEditor(edit)
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && IsClearKey(*static_cast<QKeyEvent*>(event))) {
        // Ctrl+Del empties the picture cell (the line edit would delete one word only).
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            edit->clear();
            emit commitData(edit);
            emit closeEditor(edit, QAbstractItemDelegate::NoHint);
        }
        return true;
    }
    if (edit != nullptr && isPicturesEditor(edit)
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // F4 belongs to the picture cell here, not to the window's command on the same key.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            // Takes the same path as clicking the button, using the row stored on the editor.
            pressButton(edit, edit->property(kRowProperty).toInt(), true);
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void TGridCellEditors::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QVariant value = index.data(Qt::EditRole);
        int found = -1;
        // A difference under 0.005 counts as equal at two-decimal precision; the loop keeps the
        // last match, so duplicate steps select the later one, and an invalid value skips the
        // loop.
        for (int i = 0; i < combo->count() && value.isValid(); ++i) {
            if (std::abs(combo->itemData(i).toDouble() - value.toDouble()) < 0.005) {
                found = i;
            }
        }
        if (found < 0 && value.isValid()) {
            // A value that is no step any more stays choosable, so opening the list changes nothing.
            combo->insertItem(0, QLocale().toString(value.toDouble(), 'f', 2), value.toDouble());
            found = 0;
        }
        // With -1 nothing is current, and setModelData then writes nothing back.
        combo->setCurrentIndex(found);
        return;
    }
    if (isPriceEditor(editor)) {
        const QVariant value = index.data(Qt::EditRole);
        const QString text =
            value.isNull() ? QString() : TypedNumberText(value.toDouble(), TypedNumberRules::Price, true);
        auto* edit = static_cast<QLineEdit*>(editor);
        edit->setText(text);
        // The exact shown text is kept, so setModelData and eventFilter can tell whether the user
        // changed it.
        edit->setProperty(kShownTextProperty, text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TGridCellEditors::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // No current item, as with an invalid value and no steps, leaves the cell unchanged.
        if (combo->currentIndex() >= 0) {
            model->setData(index, combo->currentData(), Qt::EditRole);
        }
        return;
    }
    if (isPriceEditor(editor)) {
        const auto* edit = static_cast<QLineEdit*>(editor);
        if (edit->text() == edit->property(kShownTextProperty).toString()) {
            return; // untouched: a price with more decimals than shown keeps them
        }
        const TypedNumber typed = ParseTypedNumber(edit->text(), TypedNumberRules::Price);
        if (typed.Accepted()) {
            // The value is dereferenced only after Accepted() has returned true.
            model->setData(index, *typed.value, Qt::EditRole);
        } else {
            showRefusal(editor, typed); // the cell keeps its value
        }
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TGridCellEditors::showRefusal(QWidget* editor, const TypedNumber& refused) const
{
    // The editor's geometry is in its parent's coordinates, so the message is placed relative to
    // that parent.
    QWidget* cellArea = editor->parentWidget();
    ShowInputMessage(cellArea, editor->geometry(), TypedNumberMessage(refused, m_messageFile));
}
