/*
 * Mirrors a TTitleFieldList it does not own. Show keeps a pointer to the list, fills the field box
 * with the available names and draws the chosen fields. The four buttons call Add, Remove, MoveUp
 * and MoveDown on the list. Only when the list reports a change is the view rebuilt through
 * fillList, with the row to select. Clear drops the pointer, and every handler returns early while
 * no list is held.
 */
#include "options/title_line_editor.h"

#include "ui_title_line_editor.h"

#include "options/title_fields.h"

#include <QCompleter>

TTitleLineEditor::TTitleLineEditor(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TTitleLineEditor>())
{
    m_ui->setupUi(this);
    // Typing finds a field by its name, letter case aside.
    m_ui->cbField->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_ui->cbField->completer()->setCompletionMode(QCompleter::InlineCompletion);
    connect(m_ui->btnAdd, &QPushButton::clicked, this, &TTitleLineEditor::btnAddClick);
    connect(m_ui->btnRemove, &QPushButton::clicked, this, &TTitleLineEditor::btnRemoveClick);
    connect(m_ui->btnUp, &QPushButton::clicked, this, &TTitleLineEditor::btnUpClick);
    connect(m_ui->btnDown, &QPushButton::clicked, this, &TTitleLineEditor::btnDownClick);
}

TTitleLineEditor::~TTitleLineEditor() = default;

void TTitleLineEditor::Show(TTitleFieldList& titles)
{
    // Only the pointer is kept, so Clear must be called before the list goes away.
    m_titles = &titles;
    m_ui->cbField->clear();
    m_ui->cbField->addItems(titles.AvailableDisplayNames());
    // The field box starts empty and unselected, so a click on Add without choosing passes an
    // empty text, which the list decides on.
    m_ui->cbField->setCurrentIndex(-1);
    m_ui->cbField->clearEditText();
    fillList(-1);
}

void TTitleLineEditor::Clear()
{
    m_titles = nullptr;
    m_ui->cbField->clear();
    m_ui->lbTitleFields->clear();
    m_ui->lblExampleText->clear();
}

void TTitleLineEditor::fillList(int selected)
{
    // The view is rebuilt from the list each time. A selection of -1 or past the end leaves no row
    // selected, and the example text is refreshed with it.
    m_ui->lbTitleFields->clear();
    if (m_titles == nullptr) {
        m_ui->lblExampleText->clear();
        return;
    }
    for (const TTitleField& field : m_titles->Items()) {
        m_ui->lbTitleFields->addItem(field.DisplayName);
    }
    if (selected >= 0 && selected < m_ui->lbTitleFields->count()) {
        m_ui->lbTitleFields->setCurrentRow(selected);
    }
    m_ui->lblExampleText->setText(m_titles->Example());
}

void TTitleLineEditor::btnAddClick()
{
    if (m_titles == nullptr) {
        return;
    }
    // A negative result means the list refused the text, and the view stays as it was.
    const int added = m_titles->Add(m_ui->cbField->currentText());
    if (added >= 0) {
        fillList(added);
    }
}

void TTitleLineEditor::btnRemoveClick()
{
    if (m_titles == nullptr) {
        return;
    }
    const int row = m_ui->lbTitleFields->currentRow();
    if (m_titles->Remove(row)) {
        // The selection stays on the same row, or moves to the new last row. Removing row 4 of 5
        // selects min(4, 3) = 3, and emptying the list gives -1, so nothing is selected.
        fillList(std::min(row, static_cast<int>(m_titles->Items().size()) - 1));
    }
}

void TTitleLineEditor::btnUpClick()
{
    if (m_titles == nullptr) {
        return;
    }
    const int row = m_ui->lbTitleFields->currentRow();
    if (m_titles->MoveUp(row)) {
        // The selection follows the moved field, and focus returns to the list so the user can
        // keep working on it by keyboard.
        fillList(row - 1);
        m_ui->lbTitleFields->setFocus();
    }
}

void TTitleLineEditor::btnDownClick()
{
    if (m_titles == nullptr) {
        return;
    }
    const int row = m_ui->lbTitleFields->currentRow();
    if (m_titles->MoveDown(row)) {
        fillList(row + 1);
        m_ui->lbTitleFields->setFocus();
    }
}
