#pragma once

#include "printing/report_preview.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace cxycg {

class AdvancedGrid;
class CashFlowLink;
class DateBox;
class Prompter;
struct DataComponents;
struct Expense;

// "开支明细": the living and other expenses with their total, searched by dates and item, added,
// corrected and deleted; the cash-flow window, when open, recomputes after each change. A
// correction goes to the expense whose row was double-clicked, held by its ID, whatever row is
// clicked afterwards.
class LivingExpensesWindow : public QDialog {
    Q_OBJECT

public:
    LivingExpensesWindow(DataComponents &data, Prompter &prompter, CashFlowLink &cashFlow,
                         QWidget *parent = nullptr);

    ReportPreview *preview() const { return m_preview; }

private:
    // What the store button does with the entry bar; its caption says which.
    enum class StoreMode { Add, Change };
    static QString storeCaption(StoreMode mode);

    void buildControls();
    void buildMenus();
    void listAll();
    void search();
    void showExpenses(const QList<Expense> &expenses);
    void refillItems();
    void storeEntry();
    void addEntry();
    void correctEntry();
    void refuseEntry(const QString &refusal);
    void loadRow(int row, int column);
    void deleteSelected();
    void setMode(StoreMode mode);
    void clearEntry();
    void showSearchBar(bool search);
    void scrollPage(bool down);
    void printList();
    qint64 rowId(int row) const;

    DataComponents &m_data;
    Prompter &m_prompter;
    CashFlowLink &m_cashFlow;
    QGroupBox *m_entryBar = nullptr;
    QGroupBox *m_searchBar = nullptr;
    DateBox *m_date = nullptr;
    QComboBox *m_item = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_remark = nullptr;
    StoreMode m_storeMode = StoreMode::Add;
    QPushButton *m_store = nullptr;
    DateBox *m_from = nullptr;
    DateBox *m_to = nullptr;
    QComboBox *m_searchItem = nullptr;
    QGroupBox *m_listBox = nullptr;
    AdvancedGrid *m_grid = nullptr;
    // The expense the entry bar holds for correction: the row double-clicked last.
    std::optional<qint64> m_loadedId;
    QPointer<ReportPreview> m_preview;
};

} // namespace cxycg
