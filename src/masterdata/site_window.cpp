/*
 * A dialog for adding, renaming and deleting sites through a two-column list, a name box and three
 * buttons whose visibility follows what the user does. A single click remembers the row in
 * m_remembered and shows delete. A double click copies the row's name into the box and shows
 * rename. Focus on "T 添加" hides both. After a change, the list and the shown next number are
 * reread. Notes go to the balloon, and store errors from adding go to showStoreError.
 */
#include "masterdata/site_window.h"

#include "data/data_components.h"
#include "masterdata/numbered_list.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/store_messages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

constexpr int windowWidth = 592;
constexpr int windowHeight = 501;

} // namespace

SiteWindow::SiteWindow(DataComponents &data, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter)
{
    setObjectName(u"项目名称增加"_s);
    setWindowTitle(u"项目名称增加"_s);
    buildControls();
    // Nothing is chosen yet: there is no site to rename, and "S 删除" says so when pressed.
    m_rename->hide();
    setFixedSize(windowWidth, windowHeight);
    showNextNumber();
    refillList();
}

void SiteWindow::buildControls()
{
    m_list = new NumberedList({u"项目名称"_s, u"项目编号"_s}, this);
    m_list->setObjectName(u"超级列表框1"_s);
    m_list->setColumnWidth(1, 360);
    connect(m_list, &NumberedList::rowSelected, this, &SiteWindow::selectRow);
    connect(m_list, &NumberedList::rowDoubleClicked, this, &SiteWindow::openRowForRename);

    m_name = new QLineEdit(this);
    m_name->setObjectName(u"编辑框_仓库名称"_s);
    m_name->setPlaceholderText(u"项目（仓库）名称"_s);
    auto *nameLabel = new QLabel(u"项目名称："_s, this);
    nameLabel->setBuddy(m_name);

    // The number is taken by the store when the site is stored; the box only shows it.
    m_nextNumber = new QLineEdit(this);
    m_nextNumber->setObjectName(u"编辑框_编号"_s);
    m_nextNumber->setReadOnly(true);
    // Being read-only and taking no focus, the number box is skipped by Tab and cannot be edited.
    m_nextNumber->setFocusPolicy(Qt::NoFocus);
    m_nextNumber->setFixedWidth(96);
    m_nextNumber->setToolTip(u"下一个项目的编号"_s);
    auto *numberLabel = new QLabel(u"新编号："_s, this);

    m_rename = namedButton(u"按钮_修改"_s, u"X 修改"_s, this);
    m_delete = namedButton(u"按钮1"_s, u"S 删除"_s, this);
    m_add = namedButton(u"按钮_添加"_s, u"T 添加"_s, this);
    // The filter lets eventFilter() see the add button gaining focus, which none of the button's
    // signals reports.
    m_add->installEventFilter(this);
    connect(m_rename, &QPushButton::clicked, this, &SiteWindow::rename);
    connect(m_delete, &QPushButton::clicked, this, &SiteWindow::deleteSelected);
    connect(m_add, &QPushButton::clicked, this, &SiteWindow::add);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(numberLabel);
    buttonRow->addWidget(m_nextNumber);
    buttonRow->addStretch();
    buttonRow->addWidget(m_rename);
    buttonRow->addWidget(m_delete);
    buttonRow->addWidget(m_add);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(m_list, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttonRow);
}

// Going to "T 添加" means adding: the rename and delete of a chosen row step aside.
bool SiteWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_add && event->type() == QEvent::FocusIn) {
        m_rename->hide();
        m_delete->hide();
    }
    // The event is passed on, never consumed, so the button still takes the focus.
    return QDialog::eventFilter(watched, event);
}

void SiteWindow::showNextNumber()
{
    QString number;
    if (!nextSiteNumberToShow(m_data.shared, &number)) {
        showReadFailure(m_prompter, this, m_data.shared.lastError());
        return;
    }
    m_nextNumber->setText(number);
}

void SiteWindow::refillList()
{
    // The name box is cleared on every refill, so after an add, rename or delete the typed text is
    // gone.
    m_name->clear();
    QList<Site> sites;
    const bool read = listSites(m_data.shared, &sites);
    QList<QStringList> rows;
    for (const Site &site : std::as_const(sites))
        rows << QStringList{site.name, site.number};
    m_list->setRows(rows);
    if (!read)
        showReadFailure(m_prompter, this, m_data.shared.lastError());
}

void SiteWindow::add()
{
    const ChangeResult result = addSite(m_data, m_name->text());
    // On a refusal the typed name and the list stay as they are, so the name can be corrected.
    if (result.outcome == ChangeResult::Outcome::Refused) {
        note(result.message);
        return;
    }
    if (result.outcome == ChangeResult::Outcome::Failed)
        showStoreError(m_prompter, this, result.message);
    // The number and the list are reread after both done and failed adds.
    showNextNumber();
    refillList();
    if (result.isDone())
        note(result.message);
}

void SiteWindow::rename()
{
    // The old name comes from the last single or double click; when it is empty, renameSite
    // ignores the rename and note() shows nothing.
    const ChangeResult result = renameSite(m_data, m_remembered.name, m_name->text());
    if (result.isDone())
        refillList();
    else
        note(result.message);
}

void SiteWindow::deleteSelected()
{
    // Without a selected row nothing is asked; the viewport repaint redraws the list.
    if (!m_list->hasSelectedRow()) {
        note(u"该表未选择!请选择有内容的删除项!"_s);
        m_list->viewport()->update();
        return;
    }
    // m_remembered is the row from the last single click; the row's number is what deleteSite
    // matches on together with its name.
    const ChangeResult result = deleteSite(m_data, m_remembered, [this] {
        return m_prompter.question(this, u"是否删除"_s, u"信息"_s);
    });
    switch (result.outcome) {
    case ChangeResult::Outcome::Refused:
        note(result.message);
        return;
    case ChangeResult::Outcome::Done:
        refillList();
        break;
    case ChangeResult::Outcome::Failed:
        refillList();
        note(result.message);
        break;
    case ChangeResult::Outcome::Ignored:
        break;
    }
    // After every outcome except a refusal, the next number is reread and delete is hidden, so
    // another delete needs a new click.
    showNextNumber();
    m_delete->hide();
}

void SiteWindow::selectRow(int row)
{
    m_remembered = siteOfRow(row);
    // A row with no number offers nothing to delete, so the delete button stays hidden.
    if (m_remembered.number.isEmpty()) {
        m_delete->hide();
        return;
    }
    m_delete->show();
    // A single click hides rename, so rename is offered only after a double click.
    m_rename->hide();
}

void SiteWindow::openRowForRename(int row)
{
    m_remembered.name = siteOfRow(row).name;
    m_name->setText(m_remembered.name);
    // Rename is shown only when the copied name is not empty.
    m_rename->setVisible(!m_name->text().isEmpty());
}

Site SiteWindow::siteOfRow(int row) const
{
    const QStringList texts = m_list->rowTexts(row);
    // QStringList::value() returns an empty string for a missing column, so a short row gives an
    // empty name or number. Only the name is trimmed.
    return {0, texts.value(0).trimmed(), texts.value(1)};
}

void SiteWindow::note(const QString &text)
{
    // Results that carry no message, such as a plain done(), show no balloon.
    if (!text.isEmpty())
        m_prompter.balloon(this, text);
}

} // namespace cxycg
