#pragma once

#include "masterdata/remitter_store.h"

#include <QDialog>

class QLineEdit;
class QMenu;
class QPushButton;

namespace cxycg {

class AdvancedGrid;
struct DataComponents;
class Prompter;

// "汇款人增加": adds remitter names and deletes them through the grid's right-click menu. The
// funds entry window opens it as a modal dialog and refills its remitter list on
// remitterStored(). Every note goes into the balloon at the mouse pointer.
class RemitterWindow : public QDialog {
    Q_OBJECT

public:
    RemitterWindow(DataComponents &data, Prompter &prompter, QWidget *parent = nullptr);

signals:
    // A new name was stored; the remitter lists of other windows are out of date.
    void remitterStored();

private:
    void buildControls();
    void showNextNumber();
    void refillGrid();
    void add();
    void deleteRemembered();
    void cursorMoved(int row);

    DataComponents &m_data;
    Prompter &m_prompter;
    // The grid row under the cursor; empty when the cursor is on none.
    Remitter m_remembered;
    bool m_filling = false;

    QLineEdit *m_name = nullptr;
    QPushButton *m_addName = nullptr;
    AdvancedGrid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    QLineEdit *m_nextNumber = nullptr;
};

} // namespace cxycg
