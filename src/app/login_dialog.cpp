/*
 * Shows the login dialog and decorates the shell around it. The constructor sets the shell caption
 * and version panel, builds the controls, lists the account names, fills in a remembered login and
 * starts the auto-login timer. logIn waits loginDelayMs while pumping events, then calls
 * cxycg::logIn and hands the result to loginSucceeded, loginFailed (wrong password) or
 * loginRefused. m_busy is shared by logIn, autoLoginTick and rememberClicked, so a timer tick
 * arriving during a nested event loop never starts a second login. Rejecting the dialog ends the
 * process.
 */
#include "app/login_dialog.h"

#include "app/login_throttle.h"
#include "app/shell_status.h"
#include "data/data_components.h"
#include "data/session.h"
#include "widgets/prompter.h"
#include "widgets/pumped_delay.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString shellCaption = u"澄溪苑采购系统"_s;
const QString version = u"6.9.2.7"_s;
const QString autoLoginWarning = u"请先选择自动保存密码后才能生效哦！！"_s;

// Panel indices of the shell's status bar, passed to setStatusText.
constexpr int operatorPanel = 1;
constexpr int loginCountPanel = 2;
constexpr int versionPanel = 4;

constexpr int headerHeight = 92;
constexpr int cardMargin = 22; // between the card and the dialog's sides
constexpr int cardGap = 12;    // between the card and what is above and below it
const QColor headerTop(0x1f, 0x4e, 0x79);
const QColor headerBottom(0x2f, 0x6f, 0xa7);
const QColor accent(0x2f, 0x6f, 0xa7);

// A flat button drawn on the dialog's background: the areas the user clicks to log in and to
// clear. A real button, so it takes the focus and answers Space, Enter and Return.
class FaceButton : public QAbstractButton {
public:
    // WA_Hover makes the button repaint when the mouse enters or leaves, which paintEvent shows
    // through underMouse().
    FaceButton(const QString &text, bool primary, QWidget *parent)
        : QAbstractButton(parent), m_primary(primary)
    {
        setText(text);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The width is the text plus 40 pixels, but at least 96: text 50 pixels wide gives 96,
        // text 80 pixels wide gives 120.
        return {qMax(96, metrics.horizontalAdvance(text()) + 40), metrics.height() + 16};
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Space is already handled by QAbstractButton; Return and Enter are added here.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            click();
        else
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 1.5-pixel inset leaves room for the focus ring, drawn half a pixel outside the face.
        const QRectF face = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        const bool hovered = underMouse();
        QColor fill = m_primary ? accent : QColor(Qt::white);
        // Pressing takes precedence over hovering.
        if (isDown())
            fill = fill.darker(115);
        else if (hovered)
            fill = m_primary ? fill.lighter(112) : QColor(0xee, 0xf4, 0xfa);
        painter.setPen(QPen(m_primary ? fill.darker(110) : QColor(0xa9, 0xbc, 0xd0), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(face, 4, 4);
        if (hasFocus()) {
            painter.setPen(QPen(QColor(0xf0, 0xa0, 0x30), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(face.adjusted(-0.5, -0.5, 0.5, 0.5), 5, 5);
        }
        painter.setPen(m_primary ? QColor(Qt::white) : QColor(0x24, 0x3b, 0x53));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_primary;
};

QLabel *formLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    label->setStyleSheet(u"color: #33475b;"_s);
    return label;
}

} // namespace

// m_failures is built from m_options.endProcess, so m_options must be declared before m_failures
// to be set up first.
LoginDialog::LoginDialog(DataComponents &data, Session &session, WorkstationLogin &workstation,
                         Prompter &prompter, ShellStatus &shell, LoginDialogOptions options,
                         QWidget *parent)
    : QDialog(parent), m_data(data), m_session(session), m_workstation(workstation),
      m_prompter(prompter), m_shell(shell), m_options(std::move(options)),
      m_failures(m_options.endProcess)
{
    setObjectName(u"管理系统"_s);
    setModal(true);
    setWindowTitle(shellCaption);
    m_shell.setShellCaption(shellCaption);
    m_shell.setStatusText(versionPanel, version);

    buildControls();
    m_account->addItems(accountNames(m_data));
    // No account is preselected; fillFromRemembered may select one.
    m_account->setCurrentIndex(-1);
    fillFromRemembered();

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"时钟1"_s);
    connect(m_timer, &QTimer::timeout, this, &LoginDialog::autoLoginTick);
    // Started even when auto-login is off; the first tick then stops it.
    m_timer->start(m_options.autoLoginPeriodMs);
}

void LoginDialog::buildControls()
{
    auto *title = new QLabel(u"商贸五金管理系统"_s, this);
    title->setObjectName(u"标签_标题"_s);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.7);
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 106);
    title->setFont(titleFont);
    title->setStyleSheet(u"color: white;"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setFixedHeight(headerHeight);

    m_account = new QComboBox(this);
    m_account->setObjectName(u"组合框_登录账号"_s);
    m_account->setEditable(true);
    // Names typed into the box are not added to its list.
    m_account->setInsertPolicy(QComboBox::NoInsert);
    // activated fires only on the user's own picks, not on setCurrentIndex.
    connect(m_account, &QComboBox::activated, this, &LoginDialog::accountPicked);
    // Return in the account box goes on to the password, as on a paper form.
    connect(m_account->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_password->setFocus(Qt::TabFocusReason); });

    m_password = new QLineEdit(this);
    m_password->setObjectName(u"编辑框_登陆密码"_s);
    m_password->setEchoMode(QLineEdit::Password);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginDialog::logIn);

    m_autoLogin = new QCheckBox(u"自动登录"_s, this);
    m_autoLogin->setObjectName(u"选择框_自动登录"_s);
    connect(m_autoLogin, &QCheckBox::clicked, this, &LoginDialog::autoLoginClicked);

    m_remember = new QCheckBox(u"自动保存"_s, this);
    m_remember->setObjectName(u"选择框_保存"_s);
    connect(m_remember, &QCheckBox::clicked, this, &LoginDialog::rememberClicked);

    auto *logInButton = new FaceButton(u"登  录"_s, true, this);
    logInButton->setObjectName(u"透明标签_登陆"_s);
    connect(logInButton, &QAbstractButton::clicked, this, &LoginDialog::logIn);

    auto *clearButton = new FaceButton(u"清  空"_s, false, this);
    clearButton->setObjectName(u"透明标签_退出"_s);
    connect(clearButton, &QAbstractButton::clicked, this, &LoginDialog::clearClicked);

    auto *support = new QLabel(m_options.supportLine, this);
    support->setObjectName(u"标签_技术支持"_s);
    support->setAlignment(Qt::AlignCenter);
    support->setStyleSheet(u"color: #6b7d90;"_s);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    form->setColumnMinimumWidth(0, 56);
    form->setColumnStretch(1, 1);
    form->addWidget(formLabel(u"用户名："_s, m_account, this), 0, 0, Qt::AlignRight);
    form->addWidget(m_account, 0, 1);
    form->addWidget(formLabel(u"密　码："_s, m_password, this), 1, 0, Qt::AlignRight);
    form->addWidget(m_password, 1, 1);
    auto *choices = new QHBoxLayout;
    choices->addWidget(m_autoLogin);
    choices->addSpacing(18);
    choices->addWidget(m_remember);
    choices->addStretch();
    form->addLayout(choices, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->addWidget(logInButton);
    buttons->addSpacing(12);
    buttons->addWidget(clearButton);
    buttons->addStretch();
    form->addLayout(buttons, 3, 1);

    m_card = new QVBoxLayout;
    // The card is painted cardMargin from the sides and cardGap from the top and bottom, so the
    // extra 22, 34 and 18 pixels are padding inside the card.
    m_card->setContentsMargins(cardMargin + 22, cardGap + 18, cardMargin + 34, cardGap + 18);
    m_card->addLayout(form);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addLayout(m_card);
    layout->addWidget(support);
    // The height follows the font, so the card always holds its controls.
    layout->activate();
    // The width is fixed at 440 pixels; only the height follows the layout.
    setFixedSize(440, sizeHint().height());

    setTabOrder(m_account, m_password);
    setTabOrder(m_password, m_autoLogin);
    setTabOrder(m_autoLogin, m_remember);
    setTabOrder(m_remember, logInButton);
    setTabOrder(logInButton, clearButton);
}

void LoginDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient page(0, 0, 0, height());
    page.setColorAt(0, QColor(0xf3, 0xf6, 0xfa));
    page.setColorAt(1, QColor(0xe2, 0xe9, 0xf1));
    painter.fillRect(rect(), page);

    const QRect headerRect(0, 0, width(), headerHeight);
    QLinearGradient header(headerRect.topLeft(), headerRect.bottomRight());
    header.setColorAt(0, headerTop);
    header.setColorAt(1, headerBottom);
    painter.fillRect(headerRect, header);
    // Two faint discs give the header some depth without competing with the title.
    painter.save();
    painter.setClipRect(headerRect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 18));
    painter.drawEllipse(QPointF(width() - 40, -30), 120, 120);
    painter.drawEllipse(QPointF(30, headerHeight + 40), 90, 90);
    painter.restore();
    // A 3-pixel accent strip along the header's lower edge.
    painter.fillRect(QRect(0, headerHeight - 3, width(), 3), QColor(0xf0, 0xa0, 0x30));

    // The card's rectangle comes from the card layout's geometry, shrunk by cardGap at top and
    // bottom and spanning the width less cardMargin on each side; with the inner margins the form
    // sits 22 pixels inside the card's left edge.
    const QRect content = m_card->geometry();
    const QRectF card(cardMargin, content.top() + cardGap, width() - 2 * cardMargin,
                      content.height() - 2 * cardGap);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 6, 6);
    // The same shape, drawn 1.5 pixels lower in faint black, serves as the card's shadow.
    painter.fillPath(cardPath.translated(0, 1.5), QColor(0, 0, 0, 16));
    painter.fillPath(cardPath, Qt::white);
    painter.setPen(QPen(QColor(0xd3, 0xdd, 0xe8), 1));
    painter.drawPath(cardPath);
}

void LoginDialog::fillFromRemembered()
{
    // With Off or Unset, the form stays blank.
    if (m_workstation.remember() != WorkstationLogin::Remember::On)
        return;
    m_remember->setChecked(true);
    // Kept so that accountPicked can restore the remembered password when this name is picked
    // again.
    m_filledInAccount = m_workstation.rememberedAccount();
    // The index is -1 when the remembered name is not among the table's names, and the focus then
    // stays on the account box.
    m_account->setCurrentIndex(m_account->findText(m_filledInAccount, Qt::MatchExactly));
    m_password->setText(m_workstation.rememberedPassword());
    if (m_workstation.autoLogin())
        m_autoLogin->setChecked(true);
    if (m_account->currentIndex() >= 0)
        m_password->setFocus();
}

void LoginDialog::autoLoginTick()
{
    // Once unchecked, the timer stays stopped until autoLoginClicked restarts it.
    if (!m_autoLogin->isChecked()) {
        m_timer->stop();
        return;
    }
    // m_busy is set during a login, a keyring wait or the warning's message box.
    if (m_busy || !m_workstation.autoLogin())
        return;
    const QString typed = m_password->text();
    // Only the remembered, non-empty password exactly as stored in the box starts a login.
    if (!typed.isEmpty() && typed == m_workstation.rememberedPassword()) {
        logIn();
        return;
    }
    // The timer goes on, so the remembered password still logs in once it is in the box; the
    // warning is said once, not every three seconds until the user gives in.
    if (m_autoLoginWarned)
        return;
    m_autoLoginWarned = true;
    // Ticks during the open message return early.
    const QScopedValueRollback<bool> busy(m_busy, true);
    m_prompter.message(this, autoLoginWarning, QStringLiteral("信息："), PromptIcon::Warning);
}

void LoginDialog::autoLoginClicked(bool checked)
{
    reportUnsaved(m_workstation.setAutoLogin(checked));
    if (checked) {
        // Checking the box again re-arms the one-time warning and restarts the timer.
        m_autoLoginWarned = false;
        m_timer->start(m_options.autoLoginPeriodMs);
    }
}

void LoginDialog::rememberClicked(bool checked)
{
    // The keyring is waited for in an event loop, where a timer tick must not start a login.
    const QScopedValueRollback<bool> busy(m_busy, true);
    // Checking the box stores the account and password as they are now typed; unchecking forgets
    // them.
    reportUnsaved(checked
                      ? m_workstation.rememberLogin(m_account->currentText(), m_password->text())
                      : m_workstation.forgetLogin());
}

void LoginDialog::reportUnsaved(bool saved)
{
    if (!saved) {
        m_prompter.message(this, u"登录设置未能保存：%1"_s.arg(m_workstation.lastError()),
                           u"错误"_s, PromptIcon::Warning);
    }
}

void LoginDialog::clearClicked()
{
    m_account->setCurrentIndex(-1);
    m_account->clearEditText();
    m_password->clear();
    m_autoLogin->setChecked(false);
    m_remember->setChecked(false);
    // Only auto-login is switched off in the stored settings; the remembered login stays until a
    // successful login with the remember box unchecked forgets it.
    reportUnsaved(m_workstation.setAutoLogin(false));
}

void LoginDialog::accountPicked(int index)
{
    // Another name clears the password and unchecks the box, without telling the workstation.
    if (m_account->itemText(index) != m_filledInAccount) {
        m_password->clear();
        m_remember->setChecked(false);
        return;
    }
    switch (m_workstation.remember()) {
    case WorkstationLogin::Remember::On:
        m_remember->setChecked(true);
        m_account->setEditText(m_workstation.rememberedAccount());
        m_password->setText(m_workstation.rememberedPassword());
        break;
    case WorkstationLogin::Remember::Off:
        m_remember->setChecked(false);
        break;
    case WorkstationLogin::Remember::Unset:
        break;
    }
    m_password->setFocus();
    // The cursor goes to the end of the password without selecting it.
    m_password->end(false);
}

void LoginDialog::logIn()
{
    // pumpedDelay runs the event loop, so Return or a timer tick could otherwise re-enter here.
    if (m_busy)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    pumpedDelay(m_options.loginDelayMs);
    const QString account = m_account->currentText();
    LoginResult result;
    // On false, the refusal tells a wrong password apart from a check that never ran.
    if (cxycg::logIn(m_data, account, m_password->text(), &result))
        loginSucceeded(account, result);
    else if (result.refusal == LoginRefusal::WrongPassword)
        loginFailed();
    else
        loginRefused(result);
}

// Nothing was checked, so nothing counts toward the three failures that end the process.
void LoginDialog::loginRefused(const LoginResult &result)
{
    // TooSoon carries a wait in seconds; any other refusal means the operator table could not be
    // read.
    const QString text = result.refusal == LoginRefusal::TooSoon
                             ? mustWaitMessage(result.waitSeconds)
                             : u"无法读取操作员账号，原因为："_s + result.storeError;
    m_prompter.message(this, text, u"错误"_s, PromptIcon::Warning);
}

void LoginDialog::loginSucceeded(const QString &account, const LoginResult &result)
{
    // The timer is stopped first, so no tick follows an accepted login.
    m_timer->stop();
    // A failed write after a matching password is reported, but the login still succeeds.
    if (!result.writeError.isEmpty()) {
        m_prompter.message(this, u"写入数据失败，原因为："_s + result.writeError, u"错误"_s,
                           PromptIcon::Warning);
    }
    m_session.account = account;
    m_shell.setStatusText(operatorPanel, account);
    m_shell.setStatusText(loginCountPanel, u"系统登录操作：[ %1 ]"_s.arg(result.previousLogins));
    if (!m_remember->isChecked())
        reportUnsaved(m_workstation.forgetLogin());
    accept();
}

void LoginDialog::loginFailed()
{
    // The counter, built with endProcess, returns an empty caption when no message is due.
    const QString caption = m_failures.countFailure();
    if (!caption.isEmpty())
        m_prompter.message(this, loginFailureMessage(), caption);
}

void LoginDialog::reject()
{
    m_timer->stop();
    // Closing or cancelling the dialog ends the whole process with a success code.
    m_options.endProcess(EXIT_SUCCESS);
    QDialog::reject();
}

} // namespace cxycg
