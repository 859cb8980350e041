/*
 * Lets the administrator restore the database from a backup in the run directory or initialise it.
 * Both actions first close every component's connection through closeAll(), report the outcome
 * through the prompter and then call the restart callback. Restore restarts even when the question
 * is declined; initialise returns without restarting when declined. The window deletes itself on
 * close, so a QPointer holding it becomes null and the next command builds a new one.
 */
#include "app/restore_window.h"

#include "data/data_components.h"
#include "data/database_backup.h"
#include "data/database_lifecycle.h"
#include "data/session.h"
#include "widgets/prompter.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cxycg {

RestoreWindow::RestoreWindow(Session &session, DataComponents &data, Prompter &prompter,
                             std::function<void()> restart, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_data(data), m_prompter(prompter),
      m_restart(std::move(restart))
{
    setObjectName(QStringLiteral("数据库恢复"));
    setWindowTitle(QStringLiteral("数据库恢复"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(386, 285);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择要恢复的数据库"), this));
    auto *restoreGroup = new QGroupBox(this);
    auto *restoreLayout = new QVBoxLayout(restoreGroup);
    m_backups = new QComboBox(restoreGroup);
    m_backups->setObjectName(QStringLiteral("组合框1"));
    // The backup list is read once, when the window is built, and is not refreshed while it stays
    // open.
    m_backups->addItems(listBackups(m_session.runDirectory));
    restoreLayout->addWidget(m_backups);
    auto *buttons = new QHBoxLayout;
    auto *restoreButton = new QPushButton(QStringLiteral("恢复"), restoreGroup);
    restoreButton->setObjectName(QStringLiteral("按钮_确认恢复"));
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), restoreGroup);
    cancelButton->setObjectName(QStringLiteral("按钮_取消"));
    buttons->addStretch();
    buttons->addWidget(restoreButton);
    buttons->addWidget(cancelButton);
    restoreLayout->addLayout(buttons);
    layout->addWidget(restoreGroup);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *initialiseGroup = new QGroupBox(this);
    auto *initialiseLayout = new QVBoxLayout(initialiseGroup);
    auto *warning =
        new QLabel(QStringLiteral(" 警告：如重置数据库初始化 系统将清除所有记录过数据！！！"),
                   initialiseGroup);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #B03A2E; font-weight: bold;"));
    initialiseLayout->addWidget(warning);
    auto *initialiseButton = new QPushButton(QStringLiteral("初始化数据"), initialiseGroup);
    initialiseButton->setObjectName(QStringLiteral("按钮_数据库初始化"));
    initialiseLayout->addWidget(initialiseButton, 0, Qt::AlignRight);
    layout->addWidget(initialiseGroup);
    layout->addStretch();

    connect(restoreButton, &QPushButton::clicked, this, &RestoreWindow::restore);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(initialiseButton, &QPushButton::clicked, this, &RestoreWindow::initialise);
}

void RestoreWindow::restore()
{
    const QString chosen = m_backups->currentText();
    QString shownName = chosen;
    // remove() drops every ".mdb" in the name, not only an ending; "backup.mdb" is shown as
    // "backup".
    shownName.remove(QStringLiteral(".mdb"));
    // A PostgreSQL dump is named by its date and time alike, without its own ending.
    if (shownName.endsWith(backupSuffix(Backend::PostgreSql)))
        shownName.chop(backupSuffix(Backend::PostgreSql).size());
    const QString caption = QStringLiteral("提示");
    if (m_prompter.question(this,
                            QStringLiteral("是否恢复到") + shownName +
                                QStringLiteral("数据库？此操作无法回退！"),
                            caption)) {
        // Every component's connection is closed before restoreDatabase works on the store; the
        // restart reopens them.
        m_data.closeAll();
        QString error;
        // The account is passed along for the restore, and error is filled with the reason for
        // both warning outcomes.
        switch (restoreDatabase(m_session.runDirectory, chosen, m_session.account, &error)) {
        case RestoreOutcome::Restored:
            m_prompter.message(this, QStringLiteral("数据库恢复成功"), caption);
            break;
        // The data came back but its trail could not be written, so success is reported together
        // with the reason, as a warning.
        case RestoreOutcome::RestoredWithoutTrail:
            m_prompter.message(this, QStringLiteral("数据库恢复成功\n") + error, caption,
                               PromptIcon::Warning);
            break;
        case RestoreOutcome::Failed:
            m_prompter.message(this, QStringLiteral("数据库恢复失败\n") + error, caption,
                               PromptIcon::Warning);
            break;
        }
    }
    // Cancelled or not, the program starts afresh, as the administrator was told it would.
    m_prompter.message(this, QStringLiteral("数据库已准备完毕，系统将重新启动程序！"), caption);
    // The restart callback ends this process, so nothing after it runs.
    m_restart();
}

void RestoreWindow::initialise()
{
    const QString caption = QStringLiteral("提示");
    if (!m_prompter.question(
            this, QStringLiteral("是否初始化数据库？此操作将清除所有数据无法回退！"), caption)) {
        // Declining returns here with the database still open, and no restart follows.
        return;
    }
    m_data.closeAll();
    // An installation without an initial password has the administrator choose the new one now,
    // not whoever starts the program next.
    const auto askPassword = [this, &caption] {
        // A cancelled input gives empty text; initialiseDatabase receives the asker and decides
        // whether and when to call it.
        return m_prompter
            .inputSecret(this, caption, QStringLiteral("请输入新数据库管理员 admin 的密码："))
            .value_or(QString());
    };
    QString error;
    // Any outcome other than Initialised is reported as a failure, with error giving the reason.
    if (initialiseDatabase(m_session.runDirectory, askPassword, m_session.account, &error) ==
        InitialiseOutcome::Initialised) {
        m_prompter.message(this, QStringLiteral("数据库已初始化完毕，系统将重新启动程序！"),
                           caption);
    } else {
        // Say what happened: the old database is still there, unchanged.
        m_prompter.message(this,
                           QStringLiteral("数据库初始化失败，原数据库保持不变：") + error +
                               QStringLiteral("\n系统将重新启动程序！"),
                           caption, PromptIcon::Warning);
    }
    // The restart follows success and failure alike, because every connection was closed above.
    m_restart();
}

} // namespace cxycg
