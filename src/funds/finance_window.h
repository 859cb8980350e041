#pragma once

#include "funds/funds_entry_window.h"
#include "funds/remittance_store.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;

namespace cxycg {

class AdvancedGrid;
struct DataComponents;
class DateBox;
class Prompter;
struct Session;

// "财务": the ledger of remittances, listed with their amounts in figures and in capitals and
// totalled in the caption, either all of them or one remitter's between two days. It deletes the
// chosen remittance, prints the list, and opens "资金 - 录入" to add remittances or, when
// "修重新编辑" is ticked, to correct the one double-clicked. Rows are known by their ID, so two
// remittances that share a number are never taken for one another.
class FinanceWindow : public QWidget {
    Q_OBJECT

public:
    // The grid's columns; the ID and the number ride along out of sight.
    enum Column {
        RowNumberColumn,
        DateColumn,
        NameColumn,
        AmountColumn,
        CapitalsColumn,
        RemarkColumn,
        NumberColumn,
        IdColumn,
        ColumnCount
    };

    FinanceWindow(Session &session, DataComponents &data, Prompter &prompter,
                  QWidget *parent = nullptr);
    ~FinanceWindow() override;

    void listAll();
    void filterQuery();
    // Lists again the way the list was last filled.
    void rebuildList();
    void refillNames();
    void deleteSelected();
    void printList();
    // Opens "资金 - 录入" over this window: to add remittances (id 0) or to correct one.
    void openEntry(qint64 correctedId = 0);

    FinanceListMode listMode() const { return m_listMode; }
    FundsEntryWindow *entryWindow() const { return m_entry; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void fillGrid(const RemittanceListing &listing);
    void cursorMoved(int row);
    void doubleClicked(int row);
    qint64 rowId(int row) const;

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    FinanceListMode m_listMode = FinanceListMode::None;
    // The ID of the row last made current in the grid; 0 for none.
    qint64 m_selectedId = 0;
    bool m_filling = false;

    DateBox *m_from = nullptr;
    DateBox *m_to = nullptr;
    QComboBox *m_name = nullptr;
    AdvancedGrid *m_grid = nullptr;
    QCheckBox *m_editMode = nullptr;
    QPointer<FundsEntryWindow> m_entry;
};

} // namespace cxycg
