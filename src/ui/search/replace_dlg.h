#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TReplaceDlg;
}

/**
 * Asks how part designations are replaced: only those equal to the focused
 * row's designation (item 0, captioned with it) or all of them (item 1), and
 * by which text. Ok is "&Ersetzen"; Cancel and Escape close without a change.
 */
class TReplaceDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TReplaceDlg(const QString& oldText, QWidget* parent = nullptr);
    ~TReplaceDlg() override;

    QString NewText() const;
    /** Whether "Alle Bezeichnungen" is chosen. */
    bool AllRows() const;

private:
    std::unique_ptr<Ui::TReplaceDlg> m_ui;
};

/**
 * Shows TReplaceDlg for oldText over parent. True when the user confirms;
 * newText and allRows then hold the answer and are left alone otherwise.
 */
bool ExecuteReplaceDlg(QWidget* parent, const QString& oldText, QString& newText, bool& allRows);
