#pragma once

#include "data/purchase_line.h"
#include "purchasing/sales_table_refresh.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;

namespace cxycg {

class BackgroundRead;
struct DataComponents;
class DateBox;
class LedgerListModel;
struct LedgerListColumn;
struct LedgerQuery;
class Prompter;
class Sound;
struct Session;
struct LineLocation;

// The sales list's columns: the last, zero wide, carries the line's ID.
QList<LedgerListColumn> salesTableColumns();

// The sales table "出入库" embedded in the main window: one site's purchase lines of the day,
// of a date range or of all time, pending or approved, in a lazy list; the purchase total in the
// status bar; entry, correction, deletion, copying, printing as a delivery note and export.
class SalesTableWindow : public QWidget, public SalesTableRefresh {
    Q_OBJECT

public:
    // What the window asks of the shell: the purchase entry window for a new delivery of a
    // site, or for the correction of a line; and panel 7 of the status bar.
    struct Hooks {
        std::function<void(const QString &site)> openEntry;
        std::function<void(const LineLocation &line)> openCorrection;
        std::function<void(const QString &text)> showStatus;
    };

    enum class QueryMode { None, Day, Month, History };

    SalesTableWindow(Session &session, DataComponents &data, Prompter &prompter, Sound &sound,
                     SalesTableLink &link, Hooks hooks, QWidget *parent = nullptr);
    ~SalesTableWindow() override;

    // SalesTableRefresh
    void selectProject(const QString &site) override;
    void rerunLastQuery() override;
    void focusList() override;

    QueryMode queryMode() const { return m_mode; }
    const LedgerListModel &list() const { return *m_model; }
    // How often the Picture window came up over a long list, for a look from outside.
    int pictureShown() const { return m_pictureShown; }

    void runDayQuery();
    void runMonthQuery();
    void runHistoryQuery();
    void deleteSelected();
    void correctSelected();
    void copyDeliveryNumber();
    void copyDeliveryNumberToFilter();
    void printList();
    void exportList();
    void startEntry();

private:
    void buildControls();
    void fillProjects();
    void fillRemarks();
    void chooseProject();
    void runQuery(QueryMode mode);
    void addFilters(QueryMode mode, LedgerQuery *query);
    void fill(const LedgerQuery &query);
    void showFilled();
    LedgerTable listedTable() const;
    // The row the user chose with the keyboard or the mouse; -1 for none.
    int selectedRow() const;
    void showMenu(const QPoint &position);
    void note(const QString &text);

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    Sound &m_sound;
    SalesTableLink &m_link;
    Hooks m_hooks;
    QueryMode m_mode = QueryMode::None;
    int m_pictureShown = 0;
    LedgerListModel *m_model = nullptr;
    BackgroundRead *m_listRead = nullptr;    // the lines a query finds
    BackgroundRead *m_remarksRead = nullptr; // the site's remarks for the drop-down list
    DateBox *m_start = nullptr;
    DateBox *m_end = nullptr;
    DateBox *m_day = nullptr;
    QCheckBox *m_doubleClickCorrects = nullptr;
    QRadioButton *m_pendingMode = nullptr;
    QRadioButton *m_approvedMode = nullptr;
    QComboBox *m_project = nullptr;
    QLineEdit *m_goods = nullptr;
    QLineEdit *m_deliveryNumber = nullptr;
    QLineEdit *m_remark = nullptr;
    QComboBox *m_remarks = nullptr;
    QTableView *m_view = nullptr;
    QMenu *m_rowMenu = nullptr;
    QAction *m_deleteAction = nullptr;
    QMenu *m_printMenu = nullptr;
};

} // namespace cxycg
