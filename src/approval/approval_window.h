#pragma once

#include "approval/approval_queries.h"
#include "approval/approval_run.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace cxycg {

class AdvancedGrid;
class ApprovalGrid;
class DateBox;
class LineValueLists;
struct DataComponents;
class Prompter;
struct Session;
class Sound;
class SplitStore;

// "审批入库": the manager looks up the pending lines of a site by delivery number and goods
// name, fills in their sale prices and approves them into stock, one at a time or a whole
// delivery at once; with the approved filter the same window reverses approved lines. The upper
// grid lists the query's lines, the lower grid the lines the last run approved or reversed. The
// window has no caption: the main window embeds it and shows its status text.
class ApprovalWindow : public QWidget {
    Q_OBJECT

public:
    ApprovalWindow(Session &session, DataComponents &data, Prompter &prompter, SplitStore &splits,
                   Sound &sound, std::function<void(const QString &)> statusText,
                   QWidget *parent = nullptr);
    ~ApprovalWindow() override;

    static QString pendingFilter();
    static QString approvedFilter();

    AdvancedGrid *upperGrid() const;
    // Whether the upper grid or the drop-down lists are still being read.
    bool isReading() const;
    AdvancedGrid *lowerGrid() const;
    // The issue number the next approval takes.
    QString issueNumber() const { return m_issueNumber; }
    // The asset class an approval gives its lines, as the asset pair of boxes chose it.
    AssetClass assetChoice() const { return m_assetChoice; }

    // The commands of the "设置" menu, the query buttons and the quantity change, as the user
    // starts them.
    void approve();
    void reverse();
    void runQuery();
    void runProjectQuery();
    void changeQuantity();

private:
    void buildControls();
    QWidget *buildQueryGroup();
    QWidget *buildButtonGroup();
    void chooseFilter();
    void chooseProject();
    void fillProjectList();
    void fillProjectLists();
    void cancelListReads();
    void setMenuStates();
    void query(bool projectOnly);
    void showLines(ApprovalGrid &grid, const LineQuery &query);
    void deliveryNumberEdited();
    void updateTotals();
    void selectLine();
    void cellEdited(int row, int column);
    void fixedAssetToggled(bool ticked);
    void consumableAssetToggled(bool ticked);
    void batchModeToggled(bool ticked);
    void showCopyMenu(const QPoint &globalPos);
    bool confirmBatchRun();
    void finishRun(const RunResult &result, bool batch, const LineQuery &moved,
                   const QString &doneText);
    void showRunOutcome(const LineQuery &moved, const QString &doneText);
    // The state the filter box lists, by its index; none when nothing is chosen.
    std::optional<ApprovalState> chosenFilter() const;
    bool isPendingFilter() const;
    LedgerTable filteredTable() const;
    ApprovalBoxes boxes() const;
    void noteBelowTotals(const QString &text);
    void note(const QString &text);

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    SplitStore &m_splits;
    Sound &m_sound;
    std::function<void(const QString &)> m_statusText;

    QString m_rememberedProject;
    QString m_issueNumber;
    AssetClass m_assetChoice = AssetClass::Consumable;
    int m_selectedRow = -1;
    bool m_recomputation = false;

    QComboBox *m_filter = nullptr;
    QComboBox *m_project = nullptr;
    QLineEdit *m_deliveryNumber = nullptr;
    QComboBox *m_deliveryNumbers = nullptr;
    QLineEdit *m_goodsName = nullptr;
    QComboBox *m_goodsNames = nullptr;
    QLineEdit *m_paymentRemark = nullptr;
    QComboBox *m_paymentRemarks = nullptr;
    QCheckBox *m_remarkRequired = nullptr;
    DateBox *m_issueDate = nullptr;
    DateBox *m_paymentDate = nullptr;
    QCheckBox *m_fixedAsset = nullptr;
    QCheckBox *m_consumableAsset = nullptr;
    QLabel *m_fixedAssetLabel = nullptr;
    QLabel *m_consumableAssetLabel = nullptr;
    QCheckBox *m_batchMode = nullptr;
    QLabel *m_batchLabel = nullptr;
    QPushButton *m_sign = nullptr;
    QMenu *m_signMenu = nullptr;
    QAction *m_approveAction = nullptr;
    QAction *m_reverseAction = nullptr;
    QMenu *m_copyMenu = nullptr;
    QLabel *m_selectedId = nullptr;
    DateBox *m_changeDate = nullptr;
    AdvancedGrid *m_upperGrid = nullptr;
    QWidget *m_totalsStrip = nullptr;
    QLabel *m_totals = nullptr;
    AdvancedGrid *m_lowerGrid = nullptr;
    std::unique_ptr<ApprovalGrid> m_upper;
    std::unique_ptr<ApprovalGrid> m_lower;
    // The reads that fill the drop-down lists, each with the lists it fills in its columns'
    // order: the filtered table's, and the approved lines' payment remarks when the filter is
    // pending.
    struct ListFill {
        std::unique_ptr<LineValueLists> read;
        QList<QComboBox *> lists;
    };
    std::array<ListFill, 2> m_listFills;
};

} // namespace cxycg
