#pragma once

#include "approval/approval_run.h"
#include "data/record_set.h"

#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace cxycg {

class AdvancedGrid;
class DateBox;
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

    static QString pendingFilter();
    static QString approvedFilter();

    AdvancedGrid *upperGrid() const { return m_upperGrid; }
    AdvancedGrid *lowerGrid() const { return m_lowerGrid; }
    // The issue number the next approval takes.
    QString issueNumber() const { return m_issueNumber; }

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
    void setUpGrid(AdvancedGrid *grid, bool upper);
    void chooseFilter();
    void chooseProject();
    void fillProjectList();
    void fillProjectLists();
    void setMenuStates();
    void query(bool projectOnly);
    void showLines(AdvancedGrid *grid, LedgerTable table, const Criteria &criteria);
    void emptyGrid(AdvancedGrid *grid);
    void deliveryNumberEdited();
    void updateTotals();
    void selectLine();
    void cellEdited(int row, int column);
    void recomputeRow(int row);
    void fixedAssetToggled(bool ticked);
    void consumableAssetToggled(bool ticked);
    void batchModeToggled(bool ticked);
    void showCopyMenu(const QPoint &globalPos);
    bool confirmBatchRun();
    void finishRun(const RunResult &result, bool batch, LedgerTable movedTo,
                   const Criteria &lowerCriteria, const QString &doneText);
    bool isPendingFilter() const;
    ApprovalLine gridLine(int row) const;
    QList<ApprovalLine> gridLines() const;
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
    QCheckBox *m_fixedAssetMirror = nullptr;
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
};

} // namespace cxycg
