/*
 * Edits program defaults from a modal window with three pages: print headers, the debt keyword and
 * tax formula, and the start calendar, tax authority address and speech service. load fills every
 * field once from the run directory's settings file and the credential file. Each save button
 * writes only its own values, reads them back into the fields, and reports success or the settings
 * file's path. The header save also updates the session's print texts, and done copies the debt
 * keywords and tax values into the session, so printing uses what was saved. Hooks give the
 * credential file path, the address opener and the calendar switch.
 */
#include "app/system_defaults_window.h"

#include "app/shell_rules.h"
#include "data/credential_file.h"
#include "data/data_components.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "masterdata/print_header_store.h"
#include "voice/speech_client.h"
#include "widgets/browser_opener.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace cxycg {
namespace {

// Creates a line edit owned by parent with the given object name.
QLineEdit *edit(const QString &name, QWidget *parent)
{
    auto *result = new QLineEdit(parent);
    result->setObjectName(name);
    return result;
}

// A caption over a group that explains the setting.
QGroupBox *explainedGroup(QVBoxLayout *page, const QString &caption, const QString &explanation)
{
    // The caption is a separate bold label added to the page above the group, not the group box's
    // own title.
    auto *title = new QLabel(caption);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    page->addWidget(title);
    auto *group = new QGroupBox;
    auto *layout = new QVBoxLayout(group);
    // Close spacing keeps both settings of a page within the window's 374 pixels.
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(2);
    // An empty explanation, as for the calendar group, adds no text label.
    if (!explanation.isEmpty()) {
        auto *text = new QLabel(explanation, group);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    // The group's layout is a QVBoxLayout; the page builders cast group->layout() to that type to
    // append their rows.
    page->addWidget(group);
    return group;
}

} // namespace

SystemDefaultsWindow::SystemDefaultsWindow(Session &session, DataComponents &data,
                                           Prompter &prompter, Hooks hooks, QWidget *parent)
    : QDialog(parent), m_session(session), m_data(data), m_prompter(prompter),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("系统默认设置"));
    setWindowTitle(QStringLiteral("系统默认设置"));
    setModal(true);
    // Starts at the 510 by 374 size the pages' close spacing is laid out for.
    resize(510, 374);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("选择夹1"));
    tabs->addTab(buildHeadersPage(), QStringLiteral("设置打印标题"));
    tabs->addTab(buildTaxAndDebtPage(), QStringLiteral("设置税率及欠款"));
    tabs->addTab(buildSystemPage(), QStringLiteral("系统设置"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(tabs);
    // Runs after every page is built, since load writes into the fields those builders create.
    load();
}

QWidget *SystemDefaultsWindow::buildHeadersPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout;
    m_invoiceHeaders = new QComboBox(page);
    m_invoiceHeaders->setObjectName(QStringLiteral("组合框1"));
    m_statementHeaders = new QComboBox(page);
    m_statementHeaders->setObjectName(QStringLiteral("组合框2"));
    form->addRow(QStringLiteral("发票头设置："), m_invoiceHeaders);
    form->addRow(QStringLiteral("对账头设置："), m_statementHeaders);
    QPushButton *confirm = namedButton(QStringLiteral("按钮1"), QStringLiteral("确定"), page);
    // Headers are saved only by this button, not when a list's selection changes.
    connect(confirm, &QPushButton::clicked, this, &SystemDefaultsWindow::saveHeaders);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(confirm, 0, Qt::AlignRight);
    layout->addStretch();
    return page;
}

QWidget *SystemDefaultsWindow::buildTaxAndDebtPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(3);
    QGroupBox *debt = explainedGroup(
        layout, QStringLiteral("备注欠款公式"),
        QStringLiteral("说明、\r\n\r\n例如，在系统入单时、备注栏只要同设置里输入\r\n\r\n"
                       "相同关键‘字’系统讲自动加入欠款总金额。"));
    auto *debtRow = new QHBoxLayout;
    m_debtKeyword = edit(QStringLiteral("编辑框_欠款1"), debt);
    QPushButton *saveDebt =
        namedButton(QStringLiteral("按钮_欠款设置"), QStringLiteral("保存"), debt);
    connect(saveDebt, &QPushButton::clicked, this, &SystemDefaultsWindow::saveDebtKeyword);
    // Return in the keyword field saves through the same button.
    connect(m_debtKeyword, &QLineEdit::returnPressed, saveDebt, &QPushButton::click);
    debtRow->addWidget(m_debtKeyword, 1);
    debtRow->addWidget(saveDebt);
    static_cast<QVBoxLayout *>(debt->layout())->addLayout(debtRow);

    QGroupBox *tax = explainedGroup(
        layout, QStringLiteral("税率计算公式"),
        QStringLiteral("     税率设置\r\n\r\n（1） 3%=1.03x0.03\r\n（1）11%=1.11x0.11"));
    auto *taxRow = new QHBoxLayout;
    m_taxText = edit(QStringLiteral("编辑框_税文本"), tax);
    m_taxFactor = edit(QStringLiteral("编辑框_税率前"), tax);
    m_taxRate = edit(QStringLiteral("编辑框_税率"), tax);
    QPushButton *saveTax =
        namedButton(QStringLiteral("按钮_税率设置"), QStringLiteral("保存"), tax);
    // The row reads text = factor x rate, as in the explanation's example 3%=1.03x0.03. All three
    // fields are saved together by this one button.
    connect(saveTax, &QPushButton::clicked, this, &SystemDefaultsWindow::saveTaxRate);
    taxRow->addWidget(m_taxText);
    taxRow->addWidget(new QLabel(QStringLiteral("="), tax));
    taxRow->addWidget(m_taxFactor);
    taxRow->addWidget(new QLabel(QStringLiteral("x"), tax));
    taxRow->addWidget(m_taxRate);
    taxRow->addWidget(saveTax);
    static_cast<QVBoxLayout *>(tax->layout())->addLayout(taxRow);
    layout->addStretch();
    return page;
}

QWidget *SystemDefaultsWindow::buildSystemPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    QGroupBox *group = explainedGroup(layout, QStringLiteral("启动窗口日历显示设置"), QString());
    m_calendar = new QCheckBox(QStringLiteral("启动窗口日历显示"), group);
    m_calendar->setObjectName(QStringLiteral("选择框1"));
    // clicked, not toggled: load's setChecked emits no clicked signal, so only the user's click
    // writes the setting.
    connect(m_calendar, &QCheckBox::clicked, this, &SystemDefaultsWindow::saveCalendar);
    QPushButton *address =
        namedButton(QStringLiteral("按钮_税务地址"), QStringLiteral("安徽税务局地址"), group);
    connect(address, &QPushButton::clicked, this, [this] {
        // The address is read from the settings file at each click, so a change to the file takes
        // effect without reopening the window.
        const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
        const QString address = settings::read(settings, settings::taxAuthorityAddress());
        // A value without an http or https scheme, such as a bare host name, is refused by the
        // check below.
        const QUrl url(address);
        // The address comes from the settings file: only a web address is opened.
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
            m_prompter.message(this,
                               QStringLiteral("设置文件中的税务局地址不是网址：%1").arg(address),
                               QStringLiteral("信息："), PromptIcon::Warning);
            return;
        }
        // A missing hook counts as a failure and shows the same message as a browser that would
        // not open.
        if (!m_hooks.openAddress || !m_hooks.openAddress(url)) {
            m_prompter.message(this, BrowserOpener::failureText(address), QStringLiteral("信息："),
                               PromptIcon::Warning);
        }
    });
    auto *row = new QHBoxLayout;
    row->addWidget(m_calendar);
    row->addStretch();
    row->addWidget(address);
    static_cast<QVBoxLayout *>(group->layout())->addLayout(row);

    QGroupBox *speech = explainedGroup(
        layout, QStringLiteral("语音播报"),
        QStringLiteral(
            "在线语音合成的密钥只保存在本机当前用户的凭据文件中；未填写时使用本机离线语音。"));
    m_speechApiKey = edit(QStringLiteral("编辑框_语音APIKey"), speech);
    m_speechSecretKey = edit(QStringLiteral("编辑框_语音SecretKey"), speech);
    // Only the secret is masked; the API key is shown as stored.
    m_speechSecretKey->setEchoMode(QLineEdit::Password);
    m_speechSpeaker = edit(QStringLiteral("编辑框_发音人"), speech);
    m_speechSpeaker->setMaximumWidth(40);
    QPushButton *saveSpeech =
        namedButton(QStringLiteral("按钮_语音设置"), QStringLiteral("保存"), speech);
    connect(saveSpeech, &QPushButton::clicked, this, &SystemDefaultsWindow::saveSpeechService);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel(QStringLiteral("API Key："), speech), 0, 0);
    grid->addWidget(m_speechApiKey, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("发音人："), speech), 0, 2);
    grid->addWidget(m_speechSpeaker, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Secret Key："), speech), 1, 0);
    grid->addWidget(m_speechSecretKey, 1, 1);
    grid->addWidget(saveSpeech, 1, 2, 1, 2);
    static_cast<QVBoxLayout *>(speech->layout())->addLayout(grid);
    layout->addStretch();
    return page;
}

void SystemDefaultsWindow::load()
{
    const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    m_debtKeyword->setText(settings::read(settings, settings::debtKeyword(1)));
    m_taxRate->setText(settings::read(settings, settings::taxRate()));
    m_taxFactor->setText(settings::read(settings, settings::taxFactor()));
    m_taxText->setText(settings::read(settings, settings::taxRateText()));
    // Only the exact text 真 ticks the box; any other stored value leaves it unticked.
    m_calendar->setChecked(settings::read(settings, settings::calendarShown()) ==
                           QStringLiteral("真"));
    // An empty hook path falls back to the default file. saveSpeechService chooses the path the
    // same way, so both read and write one file.
    const CredentialFile credentials(
        m_hooks.credentialFile.isEmpty() ? CredentialFile::defaultPath() : m_hooks.credentialFile);
    m_speechApiKey->setText(credentials.read(speechApiKeyName()));
    // The stored secret is never shown; an empty field keeps it.
    m_speechSecretKey->clear();
    // The placeholder only tells whether a secret is stored, never what it is.
    m_speechSecretKey->setPlaceholderText(credentials.read(speechSecretKeyName()).isEmpty()
                                              ? QString()
                                              : QStringLiteral("已保存（不显示）"));
    m_speechSpeaker->setText(settings::read(settings, settings::speechSpeaker()));
    fillHeaderList(m_invoiceHeaders, HeaderKind::Invoice,
                   settings::read(settings, settings::invoiceHeader()));
    fillHeaderList(m_statementHeaders, HeaderKind::Statement,
                   settings::read(settings, settings::statementHeader()));
}

void SystemDefaultsWindow::fillHeaderList(QComboBox *list, HeaderKind kind, const QString &chosen)
{
    list->clear();
    // A list that cannot be read stays empty; the window is still of use for the other settings.
    QStringList names;
    listPrintHeaderNames(m_data.shared, kind, &names);
    list->addItems(names);
    // A remembered name that is no longer a header leaves the list without a selection.
    list->setCurrentIndex(list->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Each write opens the settings file anew from the run directory; nothing is kept between calls.
bool SystemDefaultsWindow::writeSetting(const SettingKey &key, const QString &value)
{
    SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    return settings::write(settings, key, value);
}

void SystemDefaultsWindow::reportSaved(bool saved)
{
    if (saved) {
        m_prompter.message(this, QStringLiteral("设置成功"));
        return;
    }
    // The message names the file path so the user can find the settings file that could not be
    // written.
    m_prompter.message(this,
                       QStringLiteral("设置未能保存：无法写入设置文件 %1")
                           .arg(SettingsFile::inRunDirectory(m_session.runDirectory).path()),
                       QStringLiteral("错误"), PromptIcon::Warning);
}

void SystemDefaultsWindow::saveHeaders()
{
    // The && stops at the first failed write, leaving the statement header unwritten when the
    // invoice header fails.
    const bool saved = writeSetting(settings::invoiceHeader(), m_invoiceHeaders->currentText()) &&
                       writeSetting(settings::statementHeader(), m_statementHeaders->currentText());
    const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    // Read back from the file rather than taken from the lists, so the session matches what the
    // file holds even after a failed write.
    m_session.printTexts.invoiceHeader = settings::read(settings, settings::invoiceHeader());
    m_session.printTexts.statementHeader = settings::read(settings, settings::statementHeader());
    reportSaved(saved);
}

void SystemDefaultsWindow::saveDebtKeyword()
{
    // Trimmed and then read back, so typing "  abc " saves "abc" and the field shows "abc".
    const bool saved = writeSetting(settings::debtKeyword(1), m_debtKeyword->text().trimmed());
    const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    m_debtKeyword->setText(settings::read(settings, settings::debtKeyword(1)));
    reportSaved(saved);
}

void SystemDefaultsWindow::saveTaxRate()
{
    // Saved as typed: a text without a leading number simply computes as 0 when printed.
    const bool saved = writeSetting(settings::taxRate(), m_taxRate->text()) &&
                       writeSetting(settings::taxFactor(), m_taxFactor->text()) &&
                       writeSetting(settings::taxRateText(), m_taxText->text());
    const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    m_taxRate->setText(settings::read(settings, settings::taxRate()));
    m_taxFactor->setText(settings::read(settings, settings::taxFactor()));
    m_taxText->setText(settings::read(settings, settings::taxRateText()));
    reportSaved(saved);
}

void SystemDefaultsWindow::saveCalendar(bool shown)
{
    // A failed write is reported, but the hook below still runs, so the start window follows the
    // click for this session even when it was not saved.
    if (!writeSetting(settings::calendarShown(),
                      shown ? QStringLiteral("真") : QStringLiteral("假"))) {
        reportSaved(false);
    }
    // A successful write gives no "设置成功" message here, unlike the other saves.
    if (m_hooks.showCalendar)
        m_hooks.showCalendar(shown);
}

void SystemDefaultsWindow::saveSpeechService()
{
    bool isNumber = false;
    // Trimmed and parsed as an integer: "3" gives 3, while "-1" fails the range check and "" or
    // "a" fail the number check.
    const int speaker = m_speechSpeaker->text().trimmed().toInt(&isNumber);
    if (!isNumber || speaker < 0) {
        m_prompter.message(this, QStringLiteral("发音人应为不小于0的整数"),
                           QStringLiteral("信息："), PromptIcon::Warning);
        return;
    }
    CredentialFile credentials(m_hooks.credentialFile.isEmpty() ? CredentialFile::defaultPath()
                                                                : m_hooks.credentialFile);
    const QString apiKey = m_speechApiKey->text().trimmed();
    const QString secretKey = m_speechSecretKey->text().trimmed();
    // An empty API key forgets both keys, so the offline voice speaks; an empty secret field
    // keeps the stored secret.
    bool saved = credentials.write(speechApiKeyName(), apiKey);
    if (apiKey.isEmpty())
        saved = credentials.write(speechSecretKeyName(), QString()) && saved;
    else if (!secretKey.isEmpty())
        saved = credentials.write(speechSecretKeyName(), secretKey) && saved;
    // On a failed credential write the speaker is not saved and the secret field keeps what was
    // typed.
    if (!saved) {
        m_prompter.message(this, QStringLiteral("密钥未能保存：%1").arg(credentials.lastError()),
                           QStringLiteral("错误"), PromptIcon::Warning);
        return;
    }
    // Clears the typed secret once it is stored and re-reads the file to decide the placeholder.
    m_speechSecretKey->clear();
    m_speechSecretKey->setPlaceholderText(credentials.read(speechSecretKeyName()).isEmpty()
                                              ? QString()
                                              : QStringLiteral("已保存（不显示）"));
    // The speaker is saved as its parsed number, so " 03 " is stored as "3".
    reportSaved(writeSetting(settings::speechSpeaker(), QString::number(speaker)));
}

// QDialog routes accept, reject and closing the window through done, so the session is refreshed
// however the window ends.
void SystemDefaultsWindow::done(int result)
{
    // The printed documents use what was just saved.
    const PrintTexts saved = readPrintTexts(SettingsFile::inRunDirectory(m_session.runDirectory));
    PrintTexts &texts = m_session.printTexts;
    // All three debt keyword slots are copied from the file, though this window edits only the
    // first. Headers are not copied here because saveHeaders already sets them.
    for (int i = 0; i < 3; ++i)
        texts.debtKeywords[i] = saved.debtKeywords[i];
    texts.taxRate = saved.taxRate;
    texts.taxFactor = saved.taxFactor;
    texts.taxRateText = saved.taxRateText;
    QDialog::done(result);
}

} // namespace cxycg
