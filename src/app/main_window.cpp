#include "app/main_window.h"

#include "app/lunar_calendar.h"
#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "widgets/menu_caption.h"
#include "widgets/prompter.h"
#include "widgets/screen_fit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace cxycg {
namespace {

// The status bar's panels: width and first text.
struct PanelSpec {
    int width;
    const char16_t *text;
};

constexpr PanelSpec panelSpecs[] = {
    {90, u"系统操作员："},
    {50, u""},
    {150, u"系统状态：操作中........."},
    {70, u"系统版本："},
    {70, u""},
    {40, u"电话"},
    {80, u""},
    {600, u""},
};

// Size and place of the calendar inside the wallpaper: its left edge 380 px in from the right,
// its top 330 px up from the bottom of the main window's client area with toolbar and status bar
// (61 px of which lie below the wallpaper), so it ends 7 px above the wallpaper's bottom.
constexpr int calendarRight = 380;
constexpr int calendarTopAboveBottom = 330 - 61;
constexpr QSize calendarSize(365, 262);

// A toolbar entry whose menu drops down at the mouse's horizontal position, just below the
// toolbar: from the arrow beside the entry, or from the whole entry when it has no action of
// its own.
class DropDownButton : public QToolButton {
public:
    DropDownButton(QAction *action, QMenu *menu, QWidget *toolbar)
        : QToolButton(toolbar), m_menu(menu)
    {
        setDefaultAction(action);
        setMenu(menu);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setPopupMode(action->menu() ? InstantPopup : MenuButtonPopup);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QRect arrow = style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                    QStyle::SC_ToolButtonMenu, this);
        if (popupMode() == InstantPopup || arrow.contains(event->position().toPoint())) {
            const QWidget *toolbar = parentWidget();
            m_menu->popup(QPoint(event->globalPosition().toPoint().x(),
                                 toolbar->mapToGlobal(QPoint(0, toolbar->height())).y()));
            return;
        }
        QToolButton::mousePressEvent(event);
    }

private:
    QMenu *m_menu;
};

QString wallpaperResource(int number)
{
    return QStringLiteral(":/wallpapers/%1.jpg").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

MainWindow::MainWindow(Session &session, DataComponents &data, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_session(session), m_data(data), m_prompter(prompter)
{
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("澄溪苑五金管理系统"));
    resize(1006, 678);
    buildWallpaper();
    buildMenus();
    buildToolBar();
    buildStatusBar();
    showAdministratorEntries();
    m_wallpaperTimer = new QTimer(this);
    m_wallpaperTimer->setObjectName(QStringLiteral("时钟_动态"));
    connect(m_wallpaperTimer, &QTimer::timeout, this, &MainWindow::showNextWallpaper);
}

MainWindow::~MainWindow()
{
    // The embedded window goes first, while the status bar and menu it reports to still exist.
    if (m_embedded) {
        disconnect(m_embedded, nullptr, this, nullptr);
        delete m_embedded;
    }
}

void MainWindow::buildWallpaper()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("客户区"));
    m_client->installEventFilter(this);
    setCentralWidget(m_client);
    m_wallpaper = new QLabel(m_client);
    m_wallpaper->setObjectName(QStringLiteral("图片框1"));
    m_calendar = new LunarCalendar(m_wallpaper);
    m_calendar->hide();
}

QAction *MainWindow::commandAction(const QString &text, ShellCommand command)
{
    auto *action = new QAction(menuCaption(text), this);
    action->setObjectName(text);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    m_commandActions[command].append(action);
    return action;
}

QAction *MainWindow::embedAction(const QString &text, EmbeddedWindow window)
{
    auto *action = new QAction(menuCaption(text), this);
    action->setObjectName(text);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, window] { embed(window); });
    m_embedActions[window].append(action);
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    m_systemMenu = bar->addMenu(QStringLiteral("菜单"));
    m_systemMenu->setObjectName(QStringLiteral("菜单"));
    // The three entries the menus have always marked with a picture.
    QMenu *settingsMenu =
        m_systemMenu->addMenu(style()->standardIcon(QStyle::SP_FileDialogInfoView),
                              menuCaption(QStringLiteral("S 设置")));
    settingsMenu->addAction(
        commandAction(QStringLiteral("Y 系统用户名设置"), ShellCommand::OperatorAccounts));
    settingsMenu->addAction(
        commandAction(QStringLiteral("M 系统名称打印设置"), ShellCommand::PrintHeaders));
    settingsMenu->addAction(
        commandAction(QStringLiteral("C 系统仓库名称设置"), ShellCommand::SiteWarehouses));
    settingsMenu->addAction(
        commandAction(QStringLiteral("S 系统默认设置"), ShellCommand::SystemDefaults));
    m_systemMenu->addAction(commandAction(QStringLiteral("C 操作帮助"), ShellCommand::Help));
    m_systemMenu->addAction(
        commandAction(QStringLiteral("H 系统恢复历史记录"), ShellCommand::DatabaseRestore));
    m_systemMenu->addAction(commandAction(QStringLiteral("J 审计记录"), ShellCommand::AuditTrail));
    QAction *restart = addMenuEntry(m_systemMenu, QStringLiteral("X 系统重启"));
    connect(restart, &QAction::triggered, this, &MainWindow::askRestart);

    QMenu *customers = bar->addMenu(QStringLiteral("客户报表"));
    m_customerTable = embedAction(QStringLiteral("K 客户表"), EmbeddedWindow::SalesTable);
    m_customerTable->setCheckable(true);
    customers->addAction(m_customerTable);
    customers->addSeparator();
    customers->addAction(
        embedAction(QStringLiteral("S 审批预览"), EmbeddedWindow::ApprovalPreview));

    // Three marks of which only one is set; nothing else reads them.
    QMenu *maintenance = bar->addMenu(QStringLiteral("数据维护"));
    auto *marks = new QActionGroup(this);
    const QStringList markTexts = {QStringLiteral("D 单据签回"), QStringLiteral("D 单据修改"),
                                   QStringLiteral("S 审批出库")};
    for (const QString &text : markTexts) {
        if (text == markTexts.last())
            maintenance->addSeparator();
        QAction *mark = addMenuEntry(maintenance, text);
        mark->setCheckable(true);
        marks->addAction(mark);
    }

    m_orderMenu = bar->addMenu(QStringLiteral("开单"));
    m_orderMenu->setObjectName(QStringLiteral("开单"));
    QAction *purchaseEntry =
        commandAction(QStringLiteral("S 送货单录入"), ShellCommand::PurchaseEntry);
    purchaseEntry->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_orderMenu->addAction(purchaseEntry);
    m_orderMenu->addSeparator();
    QMenu *approval = m_orderMenu->addMenu(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                           menuCaption(QStringLiteral("S 审批")));
    approval->addAction(embedAction(QStringLiteral("S 审批入库签字"), EmbeddedWindow::Approval));
    approval->addAction(
        embedAction(QStringLiteral("S 审批入库浏览"), EmbeddedWindow::ApprovalPreview));
    approval->addSeparator();
    approval->addAction(commandAction(QStringLiteral("L 老板资金预览"), ShellCommand::BossFunds));
    m_orderMenu->addAction(commandAction(QStringLiteral("C 采购现金表"), ShellCommand::CashFlow));
    m_orderMenu->addSeparator();
    m_orderMenu->addAction(
        commandAction(QStringLiteral("Y 预览当日采购材料"), ShellCommand::TodaysPurchases));
    m_orderMenu->addAction(
        commandAction(QStringLiteral("S 生活开支明细表"), ShellCommand::LivingExpenses));
}

void MainWindow::buildToolBar()
{
    QToolBar *tools = addToolBar(QStringLiteral("工具条1"));
    tools->setObjectName(QStringLiteral("工具条1"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle *look = style();
    const auto withIcon = [&](QAction *action, QStyle::StandardPixmap icon, const QString &tip) {
        // The menu entry's caption as shown, without the key the open menu chooses it by.
        const QString caption = action->iconText();
        QAction *entry = new QAction(look->standardIcon(icon), caption, this);
        entry->setObjectName(QStringLiteral("工具条_") + caption);
        entry->setToolTip(tip.isEmpty() ? caption : tip);
        entry->setEnabled(action->isEnabled());
        connect(entry, &QAction::triggered, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, entry, &QAction::setEnabled);
        return entry;
    };

    tools->addSeparator();
    QAction *salesTable = withIcon(m_customerTable, QStyle::SP_FileDialogDetailedView,
                                   QStringLiteral("送货单表格浏览-未审批"));
    salesTable->setText(QStringLiteral("录单预览_F1"));
    salesTable->setShortcut(Qt::Key_F1);
    // The entry's arrow drops the "开单" menu down.
    tools->addWidget(new DropDownButton(salesTable, m_orderMenu, tools));
    tools->addSeparator();
    tools->addAction(withIcon(commandAction(QStringLiteral("汇款录入"), ShellCommand::Finance),
                              QStyle::SP_DialogSaveButton, QString()));
    QAction *funds = withIcon(m_commandActions[ShellCommand::CashFlow].first(),
                              QStyle::SP_FileDialogListView, QString());
    funds->setText(QStringLiteral("资金浏览"));
    tools->addAction(funds);
    tools->addSeparator();
    QAction *approve = withIcon(m_embedActions[EmbeddedWindow::Approval].first(),
                                QStyle::SP_DialogApplyButton, QStringLiteral("审批入库签字"));
    approve->setText(QStringLiteral("审批入库"));
    tools->addAction(approve);
    QAction *preview = withIcon(m_embedActions[EmbeddedWindow::ApprovalPreview].first(),
                                QStyle::SP_FileDialogContentsView, QStringLiteral("入库预览"));
    preview->setText(QStringLiteral("入库预览"));
    tools->addAction(preview);
    QAction *boss = withIcon(m_commandActions[ShellCommand::BossFunds].first(),
                             QStyle::SP_ComputerIcon, QString());
    boss->setText(QStringLiteral("老板资金预览"));
    boss->setToolTip(QString());
    tools->addAction(boss);
    tools->addSeparator();
    tools->addAction(
        withIcon(commandAction(QStringLiteral("Excel导入"), ShellCommand::SpreadsheetImport),
                 QStyle::SP_DialogOpenButton, QString()));
    tools->addSeparator();
    auto *settingsEntry = new QAction(look->standardIcon(QStyle::SP_FileDialogInfoView),
                                      QStringLiteral("系统设置"), this);
    settingsEntry->setObjectName(QStringLiteral("工具条_系统设置"));
    settingsEntry->setMenu(m_systemMenu);
    tools->addWidget(new DropDownButton(settingsEntry, m_systemMenu, tools));
    auto *bare =
        new QAction(look->standardIcon(QStyle::SP_DesktopIcon), QStringLiteral("界面"), this);
    bare->setObjectName(QStringLiteral("工具条_界面"));
    bare->setToolTip(QStringLiteral("返回主界面"));
    connect(bare, &QAction::triggered, this, &MainWindow::returnToBareView);
    tools->addAction(bare);
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("状态条1"));
    bar->setSizeGripEnabled(true);
    for (const PanelSpec &spec : panelSpecs) {
        auto *panel = new QLabel(QString::fromUtf16(spec.text), bar);
        panel->setObjectName(QStringLiteral("面板%1").arg(m_panels.size()));
        panel->setMinimumWidth(spec.width);
        if (m_panels.size() < 7)
            panel->setMaximumWidth(spec.width);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel, m_panels.size() == 7 ? 1 : 0);
        m_panels.append(panel);
    }
    const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    m_panels[6]->setText(settings::read(settings, settings::supplierTelephone()));
}

void MainWindow::setCommand(ShellCommand command, std::function<void()> open)
{
    m_commands[command] = std::move(open);
    for (QAction *action : m_commandActions.value(command))
        action->setEnabled(true);
}

void MainWindow::setEmbeddedFactory(EmbeddedWindow window,
                                    std::function<QWidget *(QWidget *)> create)
{
    m_factories[window] = std::move(create);
    for (QAction *action : m_embedActions.value(window))
        action->setEnabled(true);
}

// The trail of changes shows every operator's work: its entry is not even shown to the others.
void MainWindow::showAdministratorEntries()
{
    for (QAction *action : m_commandActions.value(ShellCommand::AuditTrail))
        action->setVisible(m_session.isAdministrator());
}

void MainWindow::runCommand(ShellCommand command)
{
    // The restore replaces the database, the trail shows everyone's work: the logged-in account
    // decides, as the login recorded it, not any text on the screen.
    const bool forAdministrator =
        command == ShellCommand::DatabaseRestore || command == ShellCommand::AuditTrail;
    if (forAdministrator && !m_session.isAdministrator()) {
        m_prompter.message(this, QStringLiteral("此操作权限 仅管理员有权操作"),
                           QStringLiteral("提示"));
        return;
    }
    if (const auto open = m_commands.value(command))
        open();
}

void MainWindow::askRestart()
{
    if (m_prompter.question(this, QStringLiteral("是否重新启动"), QStringLiteral("温馨提示!")) &&
        m_restart) {
        m_restart();
    }
}

bool MainWindow::embed(EmbeddedWindow window)
{
    const auto create = m_factories.value(window);
    if (!create)
        return false;
    QWidget *previous = m_embedded;
    m_embedded = create(m_client);
    m_embeddedKind = window;
    if (previous)
        delete previous;
    if (!m_embedded)
        return false;
    m_embedded->setParent(m_client);
    m_embedded->setWindowFlags(Qt::Widget);
    m_customerTable->setChecked(window == EmbeddedWindow::SalesTable);
    connect(m_embedded, &QObject::destroyed, this, [this, window] {
        if (window == EmbeddedWindow::SalesTable)
            m_customerTable->setChecked(false);
        setStatusText(7, QString());
    });
    layOutClientArea();
    m_embedded->show();
    m_embedded->raise();
    return true;
}

void MainWindow::returnToBareView()
{
    delete m_embedded;
    for (const auto &[window, closedByBareView] : std::as_const(m_ownedWindows)) {
        if (window && closedByBareView)
            window->close();
    }
}

void MainWindow::trackOwnedWindow(QWidget *window, bool closedByBareView)
{
    m_ownedWindows.removeIf([](const auto &entry) { return entry.first.isNull(); });
    m_ownedWindows.append({window, closedByBareView});
}

void MainWindow::layOutClientArea()
{
    // The client area here already lies between the toolbar and the status bar, so the embedded
    // window and the wallpaper fill it; the calendar keeps its place from the lower right.
    const QRect area = m_client->rect();
    const bool resized = m_wallpaper->size() != area.size();
    m_wallpaper->setGeometry(area);
    if (resized)
        showWallpaper();
    if (m_embedded) {
        const int left = m_embeddedKind == EmbeddedWindow::ApprovalPreview ? 1 : 0;
        m_embedded->setGeometry(area.adjusted(left, 0, 0, 0));
    }
    // In a low window the calendar stays below the toolbar, its header in sight.
    m_calendar->setGeometry(
        QRect(QPoint(area.width() - calendarRight, qMax(0, area.height() - calendarTopAboveBottom)),
              calendarSize));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        layOutClientArea();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::setCalendarShown(bool shown)
{
    m_calendar->setVisible(shown);
}

bool MainWindow::calendarShown() const
{
    return m_calendar->isVisible();
}

// The title bar and borders the window manager puts around the window: known once it is shown;
// before, the style's title bar height and a thin border stand in for them.
QMargins MainWindow::frameAllowance() const
{
    if (isVisible() && frameGeometry() != geometry()) {
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        return {client.left() - frame.left(), client.top() - frame.top(),
                frame.right() - client.right(), frame.bottom() - client.bottom()};
    }
    const int border = 4;
    return {border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

void MainWindow::applyOperatorSettings()
{
    const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    const SavedGeometry saved = readSavedGeometry(settings, m_session.account);
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen && opensMaximised(saved, screen->size())) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect wanted(static_cast<int>(saved.left), static_cast<int>(saved.top),
                     static_cast<int>(saved.width), static_cast<int>(saved.height));
        if (screen)
            wanted = fitOnScreen(wanted, screen->availableGeometry(), frameAllowance());
        resize(wanted.size());
        move(wanted.topLeft());
    }
    m_session.printTexts = readPrintTexts(settings);
    showAdministratorEntries();
    setCalendarShown(settings::read(settings, settings::calendarShown()) == QStringLiteral("真"));
    m_wallpapers = WallpaperRotation(
        18, static_cast<int>(settings::read(settings, settings::wallpaper()).toDouble()));
    // The first tick comes at once and shows the first wallpaper; later ones every 50 seconds.
    m_wallpaperTimer->start(1);
}

void MainWindow::showNextWallpaper()
{
    if (m_wallpaperTimer->interval() == 1)
        m_wallpaperTimer->setInterval(50'000);
    m_wallpapers.advance();
    showWallpaper();
}

void MainWindow::showWallpaper()
{
    // Decoded straight at the size it is shown, stretched as the picture frame always has: a
    // whole 1280×800 picture held 4 MB, and the label's stretched copy of it more beside it.
    if (m_wallpapers.onShow() < 1 || m_wallpaper->size().isEmpty())
        return;
    const qreal ratio = m_wallpaper->devicePixelRatioF();
    QImageReader reader(wallpaperResource(m_wallpapers.onShow()));
    reader.setScaledSize(m_wallpaper->size() * ratio);
    QPixmap picture = QPixmap::fromImage(reader.read());
    picture.setDevicePixelRatio(ratio);
    m_wallpaper->setPixmap(picture);
}

void MainWindow::setShellCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void MainWindow::setStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < m_panels.size())
        m_panels[panel]->setText(text);
}

QString MainWindow::statusText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void MainWindow::backUpDatabase()
{
    const DatabaseConfig &config = m_data.shared.config();
    if (!m_data.shared.isOpen())
        return;
    QString written;
    QString error;
    // A close without a backup directory goes on quietly: the directory's presence is how an
    // installation chooses backups. A backup that failed is said, for it may be the first sign
    // of a damaged database.
    if (backupDatabase(config, backupDirectory(m_session.runDirectory),
                       QDateTime::currentDateTime(), &written, &error) == BackupOutcome::Failed) {
        m_prompter.message(this,
                           QStringLiteral("数据库备份失败：%1\n请管理员尽快检查数据库"
                                          "（cxycg-admin check）。")
                               .arg(error),
                           QStringLiteral("错误"), PromptIcon::Warning);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    // The place of the frame and the size of the window, as move() and resize() take them back;
    // a maximised window saves the screen's size, so it opens maximised again.
    QRect geometry(frameGeometry().topLeft(), size());
    if (isMaximized() && screen())
        geometry.setSize(screen()->size());
    writeCloseSettings(settings, m_session.account, geometry, m_wallpapers.onShow());
    backUpDatabase();
    m_data.closeAll();
    event->accept();
}

} // namespace cxycg
