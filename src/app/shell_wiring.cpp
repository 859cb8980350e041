#include "app/shell_wiring.h"

#include "app/accounts_window.h"
#include "app/login_rules.h"
#include "app/main_window.h"
#include "app/restart.h"
#include "app/restore_window.h"
#include "app/shell_rules.h"
#include "app/store_login.h"
#include "app/system_defaults_window.h"
#include "approval/approval_window.h"
#include "approval/split_store.h"
#include "audit/audit_trail_window.h"
#include "cashflow/cash_flow_window.h"
#include "collection/cash_flow_link.h"
#include "collection/living_expenses_window.h"
#include "collection/payment_collection_window.h"
#include "data/connection_problem.h"
#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/schema_upgrade.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/store_check.h"
#include "exchange/history_import_window.h"
#include "funds/finance_window.h"
#include "help/help_window.h"
#include "masterdata/print_header_window.h"
#include "masterdata/site_window.h"
#include "preview/approval_preview_window.h"
#include "purchasing/purchase_entry_window.h"
#include "purchasing/sales_table_refresh.h"
#include "sales/sales_table_window.h"
#include "today/todays_purchases_window.h"
#include "voice/media_audio_player.h"
#include "voice/speaker.h"
#include "voice/speech_client.h"
#include "widgets/browser_opener.h"
#include "widgets/prompter.h"
#include "widgets/screen_fit.h"
#include "widgets/sound.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>

namespace cxycg {

namespace {

// Shows a window the main window owns, in front; a new one opens over the main window's centre,
// moved in and if need be shrunk where it would stand off the screen.
void showOwnedWindow(QWidget &mainWindow, QWidget *owned)
{
    if (!owned->isVisible())
        placeOver(owned, &mainWindow);
    owned->show();
    owned->raise();
    owned->activateWindow();
}

// Runs a modal dialog over the window it opens from, fitted to the screen as the owned windows
// are: on a small screen its edges and title bar, close button and all, stay in reach.
void runModal(QDialog &dialog, const QWidget *over)
{
    placeOver(&dialog, over);
    dialog.exec();
}

} // namespace

StoreOpening openSharedStore(Session &session, DataComponents &data, Prompter &prompter,
                             QWidget *window, StorePasswordAsker &asker,
                             CredentialStore &credentials)
{
    const DatabaseConfig config =
        DatabaseConfig::forRunDirectory(session.runDirectory, credentials);
    if (config.problem.isEmpty() && config.backend == Backend::Sqlite &&
        !QFileInfo::exists(config.sqliteFile)) {
        prompter.balloon(window, QStringLiteral("所需数据库不存在！"));
        return StoreOpening::Missing;
    }
    const auto attempt = [&data](const DatabaseConfig &tried, ConnectionProblem *problem) {
        const bool open = data.shared.open(tried);
        *problem = data.shared.connectionProblem();
        return open;
    };
    const StoreLogin login = logInToStore(config, attempt, asker, credentials);
    if (login.outcome != StoreLogin::Outcome::Open) {
        prompter.message(window,
                         QStringLiteral("数据库连接失败!") +
                             openFailureText(data.shared, session.runDirectory),
                         QStringLiteral("错误"), PromptIcon::Warning);
        return StoreOpening::Failed;
    }
    if (!login.rememberError.isEmpty()) {
        prompter.message(window, QStringLiteral("数据库密码未能记住：") + login.rememberError,
                         QStringLiteral("提示"), PromptIcon::Warning);
    }
    // A store a newer program has changed is not to be used, nor taken for a damaged one.
    if (const QString newer = newerSchemaRefusal(data.shared); !newer.isEmpty()) {
        data.closeAll();
        prompter.message(window, newer, QStringLiteral("错误"), PromptIcon::Warning);
        return StoreOpening::Failed;
    }
    // A damaged, cut-short or foreign file opens like a ledger but holds none; said now, it is
    // not mistaken later for an empty account list and wrong passwords.
    const StoreCheckReport shape = checkStoreShape(data.shared);
    if (!shape.isSound()) {
        data.closeAll();
        prompter.message(window, unusableStoreMessage(config, session.runDirectory, shape.problems),
                         QStringLiteral("错误"), PromptIcon::Critical);
        return StoreOpening::Unusable;
    }
    // A store made by an older version is brought up to this one, and the user told so once;
    // one that could not be upgraded is left as it was and not used.
    const SchemaUpgrade upgrade =
        bringSchemaUpToDate(data.shared, backupDirectory(session.runDirectory));
    if (!upgrade.usable()) {
        data.closeAll();
        prompter.message(window, upgrade.message, QStringLiteral("错误"), PromptIcon::Warning);
        return StoreOpening::Failed;
    }
    if (upgrade.outcome == SchemaUpgrade::Outcome::Upgraded)
        prompter.message(window, upgrade.message, QStringLiteral("提示"), PromptIcon::Information);
    return StoreOpening::Open;
}

QString unusableStoreMessage(const DatabaseConfig &config, const QString &runDirectory,
                             const QStringList &problems)
{
    QString text = QStringLiteral("数据库无法使用：%1\n\n%2\n\n")
                       .arg(config.description(), problems.mid(0, 5).join(u'\n'));
    if (config.backend == Backend::Sqlite) {
        text += QStringLiteral("请管理员从“数据库备份”目录中的备份恢复：在本机运行\n"
                               "cxycg-admin restore \"%1\" \"备份文件名\" --yes\n"
                               "（恢复后，管理员也可以在程序的“系统恢复历史记录”窗口中换用其他"
                               "备份）")
                    .arg(runDirectory);
    } else {
        text += QStringLiteral("请服务器的管理员用服务器的工具检查或恢复这个数据库。");
    }
    return text;
}

void restartProgram()
{
    if (scheduleRestart(QCoreApplication::applicationFilePath()))
        endProcessNow(0);
}

void wireShellWindows(MainWindow &window, Session &session, DataComponents &data,
                      Prompter &prompter, std::function<void()> restart)
{
    window.setRestartHandler(restart);
    window.setCommand(ShellCommand::OperatorAccounts, [&window, &data, &prompter] {
        AccountsWindow accounts(data, prompter, &window);
        runModal(accounts, &window);
    });
    // Every web address the program opens goes through the one opener, which tells the user
    // when no browser could be opened.
    auto *browser = new BrowserOpener(prompter, &window);
    const auto openAddress = [browser](const QUrl &address) {
        return browser->open(address);
    };
    const auto openSystemDefaults = [&window, &session, &data, &prompter, openAddress] {
        SystemDefaultsWindow::Hooks hooks;
        hooks.showCalendar = [&window](bool shown) {
            window.setCalendarShown(shown);
        };
        hooks.openAddress = openAddress;
        SystemDefaultsWindow defaults(session, data, prompter, hooks, &window);
        runModal(defaults, &window);
    };
    window.setCommand(ShellCommand::SystemDefaults, openSystemDefaults);
    window.setCommand(ShellCommand::PrintHeaders, [&window, &data, &prompter, openSystemDefaults] {
        PrintHeaderWindow headers(data, prompter, openSystemDefaults, &window);
        runModal(headers, &window);
    });
    // One site window at a time, owned by the main window; the bare view leaves it open.
    auto siteWindow = std::make_shared<QPointer<SiteWindow>>();
    window.setCommand(ShellCommand::SiteWarehouses, [&window, &data, &prompter, siteWindow] {
        if (!*siteWindow) {
            *siteWindow = new SiteWindow(data, prompter, &window);
            (*siteWindow)->setAttribute(Qt::WA_DeleteOnClose);
            (*siteWindow)->setModal(false);
            window.trackOwnedWindow(*siteWindow, false);
        }
        showOwnedWindow(window, *siteWindow);
    });
    // One purchase entry window, closed by the bare view like the other working windows.
    auto sound = std::make_shared<EffectSound>();
    // The windows that store lines find the sales table window through one link for the run.
    auto salesTable = std::make_shared<SalesTableLink>();
    auto entryWindow = std::make_shared<QPointer<PurchaseEntryWindow>>();
    // The one entry window, brought forward when it is open already.
    const auto showEntryWindow = [&window, &session, &data, &prompter, sound, salesTable,
                                  entryWindow] {
        if (!*entryWindow) {
            *entryWindow =
                new PurchaseEntryWindow(session, data, prompter, *sound, *salesTable, &window);
            (*entryWindow)->setAttribute(Qt::WA_DeleteOnClose);
            window.trackOwnedWindow(*entryWindow, true);
        }
        showOwnedWindow(window, *entryWindow);
        return entryWindow->data();
    };
    window.setCommand(ShellCommand::PurchaseEntry, showEntryWindow);
    // One history import window, owned by the main window; the bare view leaves it open, for it
    // may hold rows read but not yet saved.
    auto importWindow = std::make_shared<QPointer<HistoryImportWindow>>();
    window.setCommand(ShellCommand::SpreadsheetImport, [&window, &session, &data, &prompter,
                                                        salesTable, importWindow] {
        if (!*importWindow) {
            *importWindow = new HistoryImportWindow(session, data, prompter, *salesTable, &window);
            (*importWindow)->setAttribute(Qt::WA_DeleteOnClose);
            window.trackOwnedWindow(*importWindow, false);
        }
        showOwnedWindow(window, *importWindow);
    });
    window.setEmbeddedFactory(
        EmbeddedWindow::SalesTable,
        [&window, &session, &data, &prompter, sound, salesTable, showEntryWindow](QWidget *parent) {
            SalesTableWindow::Hooks hooks;
            hooks.openEntry = [showEntryWindow](const QString &site) {
                showEntryWindow()->openForSite(site);
            };
            // The correction of a line is modal over the main window, so the line cannot be
            // deleted or approved while it is being corrected; a new entry left open in the
            // other entry window is kept.
            hooks.openCorrection = [&window, &session, &data, &prompter, sound,
                                    salesTable](const LineLocation &line) {
                auto *correction =
                    new PurchaseEntryWindow(session, data, prompter, *sound, *salesTable, &window);
                correction->setAttribute(Qt::WA_DeleteOnClose);
                correction->setWindowModality(Qt::WindowModal);
                correction->openForCorrection(line);
                showOwnedWindow(window, correction);
            };
            hooks.showStatus = [&window](const QString &text) {
                window.setStatusText(7, text);
            };
            return new SalesTableWindow(session, data, prompter, *sound, *salesTable,
                                        std::move(hooks), parent);
        });
    // The split rows a lowered quantity leaves behind wait for the next approval for the whole
    // program run, through any number of approval windows.
    auto splits = std::make_shared<SplitStore>();
    window.setEmbeddedFactory(EmbeddedWindow::Approval, [&window, &session, &data, &prompter,
                                                         splits, sound](QWidget *parent) {
        return new ApprovalWindow(
            session, data, prompter, *splits, *sound,
            [&window](const QString &text) { window.setStatusText(7, text); }, parent);
    });
    window.setEmbeddedFactory(
        EmbeddedWindow::ApprovalPreview, [&session, &data, &prompter, sound](QWidget *parent) {
            return new ApprovalPreviewWindow(session, data, prompter, *sound, parent);
        });
    window.setCommand(ShellCommand::Help, [&window, &session, &prompter, openAddress] {
        const SettingsFile settings = SettingsFile::inRunDirectory(session.runDirectory);
        HelpWindow help({settings::read(settings, settings::tutorialAddress()),
                         settings::read(settings, settings::supplierContact())},
                        prompter, openAddress, &window);
        runModal(help, &window);
    });
    // One preview of today's purchases, closed by the bare view like the other working windows.
    auto todaysWindow = std::make_shared<QPointer<TodaysPurchasesWindow>>();
    window.setCommand(
        ShellCommand::TodaysPurchases, [&window, &session, &data, &prompter, todaysWindow] {
            if (!*todaysWindow) {
                *todaysWindow = new TodaysPurchasesWindow(session, data, prompter, &window);
                (*todaysWindow)->setAttribute(Qt::WA_DeleteOnClose);
                window.trackOwnedWindow(*todaysWindow, true);
            }
            showOwnedWindow(window, *todaysWindow);
        });
    // One finance window, closed by the bare view like the other working windows.
    auto financeWindow = std::make_shared<QPointer<FinanceWindow>>();
    window.setCommand(ShellCommand::Finance, [&window, &session, &data, &prompter, financeWindow] {
        if (!*financeWindow) {
            *financeWindow = new FinanceWindow(session, data, prompter, &window);
            (*financeWindow)->setAttribute(Qt::WA_DeleteOnClose);
            window.trackOwnedWindow(*financeWindow, true);
        }
        showOwnedWindow(window, *financeWindow);
    });
    // The payment collection overview and the living expenses open as modal dialogs. The
    // expenses reach the cash-flow window through one link for the run, which that window
    // attaches to while it is open.
    window.setCommand(ShellCommand::BossFunds, [&window, &session, &data, &prompter] {
        PaymentCollectionWindow collection(session, data, prompter, &window);
        runModal(collection, &window);
    });
    auto cashFlow = std::make_shared<CashFlowLink>();
    const auto openLivingExpenses = [&data, &prompter, cashFlow](QWidget *over) {
        LivingExpensesWindow expenses(data, prompter, *cashFlow, over);
        runModal(expenses, over);
    };
    window.setCommand(ShellCommand::LivingExpenses,
                      [&window, openLivingExpenses] { openLivingExpenses(&window); });
    // One cash-flow window, closed by the bare view like the other working windows. Its voice
    // is made when it first opens and serves the rest of the run.
    auto cashFlowWindow = std::make_shared<QPointer<CashFlowWindow>>();
    auto voice = std::make_shared<std::unique_ptr<VoiceSpeaker>>();
    window.setCommand(ShellCommand::CashFlow, [&window, &session, &data, &prompter, cashFlow,
                                               cashFlowWindow, voice, openLivingExpenses] {
        if (!*cashFlowWindow) {
            if (!*voice) {
                auto *player = new MediaAudioPlayer(&window);
                const QString runDirectory = session.runDirectory;
                *voice = std::make_unique<VoiceSpeaker>(
                    [runDirectory] { return speechServiceOf(runDirectory); }, *player);
            }
            *cashFlowWindow = new CashFlowWindow(session, data, prompter, **voice, *cashFlow,
                                                 openLivingExpenses, &window);
            (*cashFlowWindow)->setAttribute(Qt::WA_DeleteOnClose);
            window.trackOwnedWindow(*cashFlowWindow, true);
        }
        showOwnedWindow(window, *cashFlowWindow);
    });
    // One restore window at a time; the bare view leaves it open.
    auto restoreWindow = std::make_shared<QPointer<RestoreWindow>>();
    window.setCommand(ShellCommand::DatabaseRestore, [&window, &session, &data, &prompter, restart,
                                                      restoreWindow] {
        if (!*restoreWindow) {
            *restoreWindow = new RestoreWindow(session, data, prompter, restart, &window);
            window.trackOwnedWindow(*restoreWindow, false);
        }
        showOwnedWindow(window, *restoreWindow);
    });
    // One trail window at a time; the bare view leaves it open.
    auto auditWindow = std::make_shared<QPointer<AuditTrailWindow>>();
    window.setCommand(ShellCommand::AuditTrail, [&window, &data, &prompter, auditWindow] {
        if (!*auditWindow) {
            *auditWindow = new AuditTrailWindow(data, prompter, &window);
            (*auditWindow)->setAttribute(Qt::WA_DeleteOnClose);
            window.trackOwnedWindow(*auditWindow, false);
        }
        showOwnedWindow(window, *auditWindow);
    });
}

} // namespace cxycg
