#pragma once

#include "app/shell_rules.h"
#include "app/shell_status.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace cxycg {

struct DataComponents;
class LunarCalendar;
class Prompter;
struct Session;

// The commands of the menus and toolbar that open a window of their own. The main window knows
// where each entry sits; the program hands it the routine that opens the window, and an entry
// stays disabled until it has one.
enum class ShellCommand {
    OperatorAccounts,  // "Y 系统用户名设置"
    PrintHeaders,      // "M 系统名称打印设置"
    SiteWarehouses,    // "C 系统仓库名称设置"
    SystemDefaults,    // "S 系统默认设置"
    Help,              // "C 操作帮助"
    DatabaseRestore,   // "H 系统恢复历史记录", for the administrator only
    AuditTrail,        // "J 审计记录", shown to the administrator only
    PurchaseEntry,     // "S 送货单录入"
    BossFunds,         // "L 老板资金预览" and the toolbar's "老板资金预览"
    CashFlow,          // "C 采购现金表" and the toolbar's "资金浏览"
    TodaysPurchases,   // "Y 预览当日采购材料"
    LivingExpenses,    // "S 生活开支明细表"
    Finance,           // the toolbar's "汇款录入"
    SpreadsheetImport, // the toolbar's "Excel导入"
};

// The three working windows that live inside the main window, below the toolbar.
enum class EmbeddedWindow { SalesTable, Approval, ApprovalPreview };

// The frame of the program: menu bar, toolbar, status bar, the wallpaper with the lunar
// calendar, and the one embedded working window. Closing it saves the operator's geometry,
// resets the change counters, remembers the wallpaper and backs the database up.
class MainWindow : public QMainWindow, public ShellStatus {
    Q_OBJECT

public:
    MainWindow(Session &session, DataComponents &data, Prompter &prompter,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    void setCommand(ShellCommand command, std::function<void()> open);
    void setEmbeddedFactory(EmbeddedWindow window, std::function<QWidget *(QWidget *)> create);

    // What the restart entry does once the user agreed (start again, then end the process).
    void setRestartHandler(std::function<void()> restart) { m_restart = std::move(restart); }

    // After the login: the operator's geometry, the print texts, the calendar and the
    // wallpaper, read from the settings file, and the entries only the administrator sees.
    void applyOperatorSettings();

    bool embed(EmbeddedWindow window);
    QWidget *embeddedWindow() const { return m_embedded; }
    // Closes the embedded window and the working windows the bare view closes.
    void returnToBareView();
    // A separate working window, closed by the bare view when closedByBareView is set.
    void trackOwnedWindow(QWidget *window, bool closedByBareView);

    void setCalendarShown(bool shown);
    bool calendarShown() const;
    int wallpaperOnShow() const { return m_wallpapers.onShow(); }

    void setShellCaption(const QString &caption) override;
    void setStatusText(int panel, const QString &text) override;
    QString statusText(int panel) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMargins frameAllowance() const;
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildWallpaper();
    QAction *commandAction(const QString &text, ShellCommand command);
    QAction *embedAction(const QString &text, EmbeddedWindow window);
    void runCommand(ShellCommand command);
    void showAdministratorEntries();
    void askRestart();
    void layOutClientArea();
    void showNextWallpaper();
    void showWallpaper();
    void backUpDatabase();

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    QHash<ShellCommand, std::function<void()>> m_commands;
    QHash<ShellCommand, QList<QAction *>> m_commandActions;
    QHash<EmbeddedWindow, std::function<QWidget *(QWidget *)>> m_factories;
    QHash<EmbeddedWindow, QList<QAction *>> m_embedActions;
    std::function<void()> m_restart;

    QWidget *m_client = nullptr;
    QLabel *m_wallpaper = nullptr;
    LunarCalendar *m_calendar = nullptr;
    QPointer<QWidget> m_embedded;
    EmbeddedWindow m_embeddedKind = EmbeddedWindow::SalesTable;
    QList<QPair<QPointer<QWidget>, bool>> m_ownedWindows;
    QList<QLabel *> m_panels;
    QMenu *m_orderMenu = nullptr;
    QMenu *m_systemMenu = nullptr;
    QAction *m_customerTable = nullptr;
    QTimer *m_wallpaperTimer = nullptr;
    WallpaperRotation m_wallpapers{18};
};

} // namespace cxycg
