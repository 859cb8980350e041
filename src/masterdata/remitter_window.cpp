/*
 * A modal dialog for adding remitter names and for deleting them from a read-only grid through a
 * right-click menu. cursorMoved copies the grid's current row into m_remembered, and the menu's
 * delete acts on that copy. refillGrid rebuilds the rows while m_filling is set, so cursor moves
 * during the rebuild are ignored, and then clears the copy. After a successful add, the name box
 * is emptied, the hidden next number and the grid are reread, and remitterStored() is emitted.
 */
#include "masterdata/remitter_window.h"

#include "data/data_components.h"
#include "widgets/advanced_grid.h"
#include "widgets/prompter.h"
#include "widgets/store_messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

constexpr int windowWidth = 303;
constexpr int windowHeight = 381;

// The grid's columns: the row number, the name, and the remitter's number, kept out of sight.
constexpr int rowNumberColumn = 0;
constexpr int nameColumn = 1;
constexpr int numberColumn = 2;

} // namespace

RemitterWindow::RemitterWindow(DataComponents &data, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter)
{
    // buildControls() has to run before showNextNumber() and refillGrid(), because both of them
    // use the widgets it creates.
    setObjectName(u"汇款人增加"_s);
    setWindowTitle(u"汇款人增加"_s);
    setModal(true);
    buildControls();
    setFixedSize(windowWidth, windowHeight);
    showNextNumber();
    refillGrid();
}

void RemitterWindow::buildControls()
{
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"编辑框_姓名"_s);
    m_name->setPlaceholderText(u"汇款人姓名"_s);
    m_addName = new QPushButton(u"录入"_s, this);
    m_addName->setObjectName(u"按钮_添加姓名"_s);
    // Turning auto-default off means Enter in the dialog does not press "录入"; only a click adds
    // the name.
    m_addName->setAutoDefault(false);
    connect(m_addName, &QPushButton::clicked, this, &RemitterWindow::add);

    m_grid = new AdvancedGrid(this);
    m_grid->setObjectName(u"高级表格1"_s);
    m_grid->setEditable(false);
    m_grid->setColumnCount(3);
    m_grid->setColumnWidth(rowNumberColumn, 40);
    m_grid->setColumnWidth(nameColumn, 200);
    // A width of 0 hides the number column, while its text stays readable for cursorMoved().
    m_grid->setColumnWidth(numberColumn, 0);
    // Only the row reaches cursorMoved(); the column is not used.
    connect(m_grid, &AdvancedGrid::currentCellChanged, this, [this](int row) { cursorMoved(row); });

    m_menu = new QMenu(u"菜单"_s, this);
    m_menu->setObjectName(u"菜单"_s);
    connect(m_menu->addAction(u"删除"_s), &QAction::triggered, this,
            &RemitterWindow::deleteRemembered);
    connect(m_grid, &AdvancedGrid::mouseReleased, this,
            [this](Qt::MouseButton button, const QPoint &globalPos) {
                // The menu opens only for the right button, at the screen position of the release.
                if (button == Qt::RightButton)
                    m_menu->popup(globalPos);
            });

    // Holds the number the next name gets, for the look of it: the store gives the number.
    m_nextNumber = new QLineEdit(this);
    m_nextNumber->setObjectName(u"编辑框1"_s);
    m_nextNumber->hide();

    auto *hint = new QLabel(u"鼠标右键可删除数据"_s, this);
    hint->setStyleSheet(u"color: #6b7d90;"_s);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_addName);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(8);
    layout->addLayout(nameRow);
    layout->addWidget(m_grid, 1);
    layout->addWidget(hint);
}

void RemitterWindow::showNextNumber()
{
    QString number;
    // On failure the hidden box keeps its previous text.
    if (!nextRemitterNumberToShow(m_data.shared, &number)) {
        showReadFailure(m_prompter, this, m_data.shared.lastError());
        return;
    }
    m_nextNumber->setText(number);
}

// After a refill the cursor is on the header row, so nothing is remembered for the delete. Were it
// on no row, the grid would put it on the first remitter as soon as it gets the focus from the
// keyboard or the window manager, and a delete would take a remitter nobody chose.
void RemitterWindow::refillGrid()
{
    QList<Remitter> remitters;
    // The list is read before the grid is cleared, and any failure message waits until the grid is
    // rebuilt and m_remembered is cleared.
    const bool read = listRemitters(m_data.shared, &remitters);
    {
        // The rollback sets m_filling for this block and restores it on exit, so the cursor moves
        // caused by setRowCount, appendRow and setCurrentCell neither change m_remembered nor show
        // the "未选择" balloon.
        const QScopedValueRollback filling(m_filling, true);
        // Setting one row drops every remitter row but keeps row 0, whose header texts are
        // rewritten next.
        m_grid->setRowCount(1);
        m_grid->setText(0, rowNumberColumn, u"序号"_s);
        m_grid->setText(0, nameColumn, u"姓名"_s);
        m_grid->setText(0, numberColumn, u"编号"_s);
        for (int i = 0; i < remitters.size(); ++i) {
            const int row = m_grid->appendRow();
            // The shown row number is 1-based: the first remitter, at i = 0, shows "1".
            m_grid->setText(row, rowNumberColumn, QString::number(i + 1));
            m_grid->setText(row, nameColumn, remitters.at(i).name);
            m_grid->setText(row, numberColumn, remitters.at(i).number);
        }
        m_grid->setCurrentCell(0, nameColumn);
    }
    // The copy is cleared after the block, because the cursor moves inside it were ignored and did
    // not clear it.
    m_remembered = {};
    if (!read)
        showReadFailure(m_prompter, this, m_data.shared.lastError());
}

void RemitterWindow::add()
{
    const ChangeResult result = addRemitter(m_data, m_name->text());
    // The balloon shows every outcome's message, refusals and failures included.
    m_prompter.balloon(this, result.message);
    // A refused or failed name stays in the box so it can be corrected.
    if (!result.isDone())
        return;
    m_name->clear();
    showNextNumber();
    refillGrid();
    emit remitterStored();
}

void RemitterWindow::deleteRemembered()
{
    // With nothing remembered the number is empty, and deleteRemitter refuses with "未选择" before
    // confirm is called.
    const ChangeResult result = deleteRemitter(m_data, m_remembered, [this] {
        // The question quotes the name and number of the remembered row, so the user sees which
        // remitter is going.
        return m_prompter.question(
            this, u"真的删除此条记录吗？\n%1（%2）"_s.arg(m_remembered.name, m_remembered.number),
            u"提示信息"_s);
    });
    // A remitter that is already gone comes back done without a message, and an ignored result has
    // none either, so no empty balloon is shown.
    if (!result.message.isEmpty())
        m_prompter.balloon(this, result.message);
    // The grid is refilled after a delete that is done, even when the row was already gone, and
    // after a failure, so that it matches the store. A refusal or an unconfirmed delete leaves the
    // grid and m_remembered as they were.
    if (result.isDone() || result.outcome == ChangeResult::Outcome::Failed)
        refillGrid();
}

void RemitterWindow::cursorMoved(int row)
{
    if (m_filling)
        return;
    // Row 0 is the header, and a negative row means no row, so neither of them gives a remitter to
    // remember.
    if (row < 1) {
        m_remembered = {};
        m_prompter.balloon(this, u"未选择，请重新选择！！"_s);
        return;
    }
    // The hidden number column supplies the number that deleteRemitter matches on, and the name is
    // used in the confirm question.
    m_remembered = {0, m_grid->text(row, numberColumn), m_grid->text(row, nameColumn)};
}

} // namespace cxycg
