#pragma once

#include <QWidget>

#include <memory>

class TTitleFieldList;

namespace Ui {
class TTitleLineEditor;
}

/**
 * The title-line editor: the user composes the title of each advertised part
 * from the fields of "titlefields.dat". The list itself and every decision
 * about it (which name is a field, what a second addition does, the example)
 * belong to the TTitleFieldList it shows; the editor only mirrors it.
 */
class TTitleLineEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TTitleLineEditor(QWidget* parent = nullptr);
    ~TTitleLineEditor() override;

    /** Shows the fields and the chosen list of titles; call again after titles was loaded anew. */
    void Show(TTitleFieldList& titles);
    /** Forgets the list (before it is released). */
    void Clear();

private:
    void btnAddClick();
    void btnRemoveClick();
    void btnUpClick();
    void btnDownClick();
    void fillList(int selected);

    std::unique_ptr<Ui::TTitleLineEditor> m_ui;
    TTitleFieldList* m_titles = nullptr;
};
