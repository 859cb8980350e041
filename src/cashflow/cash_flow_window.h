#pragma once

#include "cashflow/cash_flow_figures.h"
#include "collection/cash_flow_link.h"
#include "printing/report_preview.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace cxycg {

class AdvancedGrid;
class BackgroundRead;
struct DataComponents;
class Prompter;
class PurchaseChangeWatch;
struct Session;
class Speaker;

// "流动资金": the owner's running view of the money. Five tabs show what was spent on purchases
// waiting for approval and on approved ones per site, what each remitter sent, what the approved
// lines sold for per site (or beside it their cost, gross profit and margin), and the funds
// overview that ends in the remaining cash. Each tab's total stands at the bottom; it can be
// printed with the grid and spoken. Every three seconds the window looks whether purchase lines
// were stored anywhere, and if so fills the current tab again and speaks its new total. It only
// reads the store.
class CashFlowWindow : public QWidget, public CashFlowRecompute {
    Q_OBJECT

public:
    enum Tab { PendingTab, ApprovedTab, RemittanceTab, SalesTab, OverviewTab, TabCount };
    enum Column { NumberColumn, NameColumn, AmountColumn, CapitalsColumn };

    // Attaches to the link while it is open, so the living expenses reach it. The living
    // expenses open as a dialog over the window they are given.
    CashFlowWindow(Session &session, DataComponents &data, Prompter &prompter, Speaker &speaker,
                   CashFlowLink &link, std::function<void(QWidget *)> openLivingExpenses,
                   QWidget *parent = nullptr);
    ~CashFlowWindow() override;

    // Fills the current tab again from the store, read on the background worker; the window
    // stays usable meanwhile. With speakAfter, the new total is spoken once it shows.
    void refill(bool speakAfter = false);
    // One round of the patrol: when purchases were stored since the last round, the current
    // tab is filled again and its total spoken.
    void patrol();
    void speakTotal();
    void printPreview();
    // The living expenses were changed: their total and the funds overview are computed again.
    void recomputeAfterExpenses() override;

    AdvancedGrid *grid(int tab) const { return m_grids.at(static_cast<size_t>(tab)); }
    // The last computed grand total of the current tab, which the printout's capitals show.
    double grandTotal() const { return m_grandTotal; }
    ReportPreview *preview() const { return m_preview; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void tabChosen(int tab);
    // What a per-name tab shows, read at once; each part keeps the store's words when it failed,
    // for the names still show when their sums could not be read.
    struct NamedTabFigures {
        bool listed = false;
        QStringList names;
        QString listError;
        bool summed = false;
        QHash<QString, NameSums> sums;
        QString sumError;
    };
    // The overview's figures and, when asked for, the living expenses' total.
    struct OverviewFigures {
        bool livingRead = false;
        double livingTotal = 0;
        QString livingError;
        bool fundsRead = false;
        FundsFigures funds;
        QString fundsError;
    };

    void readNamedTab(int tab, bool speakAfter);
    void showNamedTab(int tab, const NamedTabFigures &figures);
    void showSalesView(bool profit);
    void readOverview(bool withLivingExpenses, bool speakAfter);
    void showLivingExpenses(const OverviewFigures &figures);
    void showOverview(const OverviewFigures &figures);
    void listNames(int tab, const QStringList &names);
    void showNamedSums(int tab, const QHash<QString, NameSums> *sums);
    void showTotal(const QString &text);
    void readFailed(const QString &error);
    bool profitViewChosen() const;

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    Speaker &m_speaker;
    CashFlowLink &m_link;
    std::function<void(QWidget *)> m_openLivingExpenses;
    PurchaseChangeWatch *m_watch = nullptr;
    BackgroundRead *m_tabRead = nullptr;      // the per-name tabs
    BackgroundRead *m_overviewRead = nullptr; // the overview and the living expenses' total
    // The sales tab's figures as last read, which both of its views show.
    NamedTabFigures m_salesFigures;
    double m_grandTotal = 0;
    // The living expenses' total as last shown, which the overview subtracts.
    double m_livingExpenses = 0;

    QLabel *m_heading = nullptr;
    QTabWidget *m_tabs = nullptr;
    std::array<AdvancedGrid *, TabCount> m_grids{};
    QRadioButton *m_salesView = nullptr;
    QRadioButton *m_profitView = nullptr;
    QLabel *m_livingLabel = nullptr;
    QLabel *m_total = nullptr;
    QLineEdit *m_focusSink = nullptr;
    QTimer *m_patrol = nullptr;
    QPointer<ReportPreview> m_preview;
};

} // namespace cxycg
