/*
 * A modal dialog for adding, changing and deleting print headers of the two kinds. It opens short
 * with every box disabled. Choosing a kind with a radio button grows it, enables the name box and
 * that kind's field boxes, and shows that kind's list filled from listPrintHeaders. m_shown holds
 * the headers in list order, so a selected or double-clicked row number indexes it directly.
 * Selecting a row sets m_selectedName, which change and delete hand to the store; a double click
 * copies the row into the boxes and switches the buttons into change mode. Add and change show the
 * outcome and, unless refused, empty the boxes and reread the list.
 */
#include "masterdata/print_header_window.h"

#include "data/data_components.h"
#include "masterdata/numbered_list.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/screen_fit.h"
#include "widgets/store_messages.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

constexpr int windowWidth = 673;
// Only the title, the boxes and the buttons show until a kind is chosen; then the list below.
constexpr int smallHeight = 300;
constexpr int fullHeight = 661;
constexpr int margin = 14;
// What the lists' columns have between the window's margins and the lists' frames.
constexpr int listWidth = windowWidth - 2 * margin - 4;

// The labels of 编辑框1 to 编辑框10.
const char16_t *const boxLabels[] = {u"抬头选项", u"收货单位",   u"送货单位",   u"联系人",
                                     u"电话",     u"购买方名称", u"销售方名称", u"发票代码",
                                     u"税务备注", u"税号码"};
// Must equal the number of labels in boxLabels.
constexpr int boxCount = 10;
// Box 0 is the name, boxes 1 to 4 are the statement fields and boxes 5 to 9 the invoice fields, in
// headerFieldColumns order.
constexpr int statementFirstBox = 1; // 编辑框2
constexpr int invoiceFirstBox = 5;   // 编辑框6

// The invoice list shows the seller before the buyer and the number before the tax remark; the
// indexes pick the fields of headerFieldColumns(HeaderKind::Invoice).
constexpr int invoiceListOrder[] = {1, 0, 2, 4, 3};

QStringList listTitles(HeaderKind kind)
{
    if (kind == HeaderKind::Statement)
        return QStringList{headerNameColumn(kind)} + headerFieldColumns(kind);
    const QStringList fields = headerFieldColumns(kind);
    QStringList titles{headerNameColumn(kind)};
    // With invoiceListOrder {1, 0, 2, 4, 3} the titles run name, seller, buyer, code, number, tax
    // remark.
    for (int index : invoiceListOrder)
        titles << fields.at(index);
    return titles;
}

QStringList listRow(HeaderKind kind, const PrintHeader &header)
{
    if (kind == HeaderKind::Statement)
        return QStringList{header.name} + header.fields;
    QStringList row{header.name};
    for (int index : invoiceListOrder)
        row << header.fields.value(index);
    return row;
}

} // namespace

PrintHeaderWindow::PrintHeaderWindow(DataComponents &data, Prompter &prompter,
                                     std::function<void()> openSystemDefaults, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter),
      m_openSystemDefaults(std::move(openSystemDefaults))
{
    setObjectName(u"打印抬头增加"_s);
    setWindowTitle(u"打印抬头增加"_s);
    setModal(true);
    // Must run before the lines below, which use the boxes, lists and buttons it creates.
    buildControls();
    // Until a kind is chosen there is nothing to type into and no list to show.
    for (QLineEdit *box : std::as_const(m_boxes))
        box->setEnabled(false);
    m_statementList->hide();
    m_invoiceList->hide();
    // Starts outside change mode: add and delete enabled, change disabled, back hidden.
    setChanging(false);
    setFixedSize(windowWidth, smallHeight);
}

void PrintHeaderWindow::buildControls()
{
    auto *title = new QLabel(u"添加打印及发票抬头名称"_s, this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);

    m_statementKind = new QRadioButton(u"普通打印抬头"_s, this);
    m_statementKind->setObjectName(u"单选框1"_s);
    m_invoiceKind = new QRadioButton(u"发票打印抬头"_s, this);
    m_invoiceKind->setObjectName(u"单选框2"_s);
    // clicked, unlike toggled, is not emitted by setChecked, so chooseKind runs on the user's
    // choice.
    connect(m_statementKind, &QRadioButton::clicked, this,
            [this] { chooseKind(HeaderKind::Statement); });
    connect(m_invoiceKind, &QRadioButton::clicked, this,
            [this] { chooseKind(HeaderKind::Invoice); });

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(m_statementKind);
    titleRow->addSpacing(16);
    titleRow->addWidget(m_invoiceKind);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_defaults = namedButton(u"按钮_默认设置"_s, u"设置打印默认抬头"_s, this);
    m_back = namedButton(u"按钮_取消"_s, u"返回"_s, this);
    m_delete = namedButton(u"按钮_删除"_s, u"删除"_s, this);
    m_change = namedButton(u"按钮_修改"_s, u"修改"_s, this);
    m_add = namedButton(u"按钮_添加"_s, u"添加"_s, this);
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        // The function may be empty; the button then does nothing.
        if (m_openSystemDefaults)
            m_openSystemDefaults();
    });
    // Leaves change mode only; the boxes keep their texts.
    connect(m_back, &QPushButton::clicked, this, [this] { setChanging(false); });
    connect(m_delete, &QPushButton::clicked, this, &PrintHeaderWindow::deleteSelected);
    connect(m_change, &QPushButton::clicked, this, &PrintHeaderWindow::change);
    connect(m_add, &QPushButton::clicked, this, &PrintHeaderWindow::add);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_defaults);
    buttonRow->addStretch();
    for (QPushButton *pushButton : {m_back, m_delete, m_change, m_add})
        buttonRow->addWidget(pushButton);

    m_statementList = new NumberedList(listTitles(HeaderKind::Statement), this);
    m_statementList->setObjectName(u"超级列表框1"_s);
    m_invoiceList = new NumberedList(listTitles(HeaderKind::Invoice), this);
    m_invoiceList->setObjectName(u"超级列表框2"_s);
    for (NumberedList *headerList : {m_statementList, m_invoiceList}) {
        // The columns after the row number share the list's width, so all are in sight.
        const int columns = headerList->model()->columnCount();
        // listWidth is 673 - 28 - 4 = 641; less the 48 of column 0 leaves 593. That gives 593 / 5
        // = 118 for the statement list's five columns and 593 / 6 = 98 for the invoice list's six.
        const int share = (listWidth - headerList->columnWidth(0)) / (columns - 1);
        for (int column = 1; column < columns; ++column)
            headerList->setColumnWidth(column, share);
        connect(headerList, &NumberedList::rowSelected, this,
                [this](int row) { m_selectedName = m_shown.value(row).name; });
        connect(headerList, &NumberedList::rowDoubleClicked, this,
                &PrintHeaderWindow::openRowForChange);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, 10, margin, 12);
    layout->setSpacing(8);
    layout->addLayout(titleRow);
    layout->addWidget(buildEditBoxes());
    layout->addWidget(line);
    layout->addLayout(buttonRow);
    layout->addWidget(m_statementList, 1);
    layout->addWidget(m_invoiceList, 1);
    // Takes the spare height while both lists are hidden.
    layout->addStretch(0);
}

// Two columns: the name and the statement fields on the left, the invoice fields on the right.
QWidget *PrintHeaderWindow::buildEditBoxes()
{
    auto *boxes = new QWidget(this);
    auto *grid = new QGridLayout(boxes);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < boxCount; ++i) {
        auto *box = new QLineEdit(boxes);
        box->setObjectName(u"编辑框%1"_s.arg(i + 1));
        // The boxes of the kind not chosen are greyed out as a whole, not only their text.
        QPalette palette = box->palette();
        // A disabled box's background takes the window colour.
        palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Window));
        box->setPalette(palette);
        auto *label = new QLabel(QString::fromUtf16(boxLabels[i]), boxes);
        label->setBuddy(box);
        // Boxes 0 to 4 fill rows 0 to 4 of columns 0 and 1; boxes 5 to 9 fill the same rows of
        // columns 2 and 3. Box 7 therefore sits in row 2 at column 2.
        const int row = i < invoiceFirstBox ? i : i - invoiceFirstBox;
        const int column = i < invoiceFirstBox ? 0 : 2;
        grid->addWidget(label, row, column);
        grid->addWidget(box, row, column + 1);
        m_boxes << box;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 80);
    return boxes;
}

void PrintHeaderWindow::chooseKind(HeaderKind kind)
{
    m_kind = kind;
    setFixedSize(windowWidth, fullHeight);
    // Grown downward, the window may reach past a low screen's bottom edge.
    keepOnScreen(this);
    for (int i = 0; i < boxCount; ++i) {
        // Box 0 is enabled for both kinds; every box is cleared, the other kind's included.
        const bool own =
            i == 0 || (kind == HeaderKind::Statement ? i < invoiceFirstBox : i >= invoiceFirstBox);
        m_boxes.at(i)->setEnabled(own);
        m_boxes.at(i)->clear();
    }
    list(kind)->show();
    list(kind == HeaderKind::Statement ? HeaderKind::Invoice : HeaderKind::Statement)->hide();
    refillList();
    // The old selection belonged to the list just replaced.
    m_selectedName.clear();
}

void PrintHeaderWindow::refillList()
{
    // Nothing to fill until a kind is chosen.
    if (!m_kind)
        return;
    // On failure m_shown has been cleared, so the list is emptied before the error shows.
    const bool read = listPrintHeaders(m_data.shared, *m_kind, &m_shown);
    QList<QStringList> rows;
    for (const PrintHeader &header : std::as_const(m_shown))
        rows << listRow(*m_kind, header);
    list(*m_kind)->setRows(rows);
    if (!read)
        showReadFailure(m_prompter, this, m_data.shared.lastError());
}

void PrintHeaderWindow::add()
{
    // kindForRules lets add run before a kind is chosen, when the empty name is refused.
    const ChangeResult result = addPrintHeader(m_data, kindForRules(), typedHeader());
    showOutcome(result);
    // A refusal keeps the typed texts for correcting; done and failed both clear the boxes and
    // reread.
    if (result.outcome == ChangeResult::Outcome::Refused)
        return;
    emptyKindBoxes();
    refillList();
}

void PrintHeaderWindow::change()
{
    // The row is found by the selected name, not by the name box, so typing a new name renames the
    // header.
    const ChangeResult result =
        changePrintHeader(m_data, kindForRules(), m_selectedName, typedHeader());
    showOutcome(result);
    if (result.outcome == ChangeResult::Outcome::Refused)
        return;
    emptyKindBoxes();
    refillList();
}

void PrintHeaderWindow::deleteSelected()
{
    // Covers both no chosen kind and a list without a selected row.
    if (!m_kind || !list(*m_kind)->hasSelectedRow()) {
        m_prompter.message(this, u"该表未选择!请选择有内容的删除项!"_s);
        if (m_kind)
            list(*m_kind)->viewport()->update();
        return;
    }
    // The question is asked inside deletePrintHeader, after the selection check has passed.
    const ChangeResult result = deletePrintHeader(m_data, *m_kind, m_selectedName, [this] {
        return m_prompter.question(this, u"是否删除"_s, u"信息"_s);
    });
    // Ignored shows nothing; a missing header and a store failure both arrive as Failed.
    if (result.outcome == ChangeResult::Outcome::Failed)
        m_prompter.message(this, result.message);
    // Unlike add and change, the list is reread only after a delete that was done.
    if (result.isDone())
        refillList();
}

void PrintHeaderWindow::openRowForChange(int row)
{
    // A row past the end of m_shown is ignored.
    if (!m_kind || row >= m_shown.size())
        return;
    const PrintHeader &header = m_shown.at(row);
    m_boxes.first()->setText(header.name);
    const QList<QLineEdit *> boxes = fieldBoxes(*m_kind);
    // Fields fill the kind's boxes in stored order, not list order: an invoice's buyer goes to
    // 购买方名称 even though the list shows the seller first.
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setText(header.fields.value(i));
    setChanging(true);
}

// While a header is opened for change, only "修改" and "返回" act on it.
void PrintHeaderWindow::setChanging(bool changing)
{
    m_add->setEnabled(!changing);
    m_delete->setEnabled(!changing);
    m_back->setVisible(changing);
    m_change->setEnabled(changing);
}

void PrintHeaderWindow::emptyKindBoxes()
{
    m_boxes.first()->clear();
    // Only the name and the rule kind's boxes are cleared; the other kind's are disabled.
    for (QLineEdit *box : fieldBoxes(kindForRules()))
        box->clear();
}

QList<QLineEdit *> PrintHeaderWindow::fieldBoxes(HeaderKind kind) const
{
    // mid(1, 4) gives boxes 1 to 4; mid(5, 5) gives boxes 5 to 9.
    return kind == HeaderKind::Statement ? m_boxes.mid(statementFirstBox, 4)
                                         : m_boxes.mid(invoiceFirstBox, 5);
}

PrintHeader PrintHeaderWindow::typedHeader() const
{
    PrintHeader header{m_boxes.first()->text(), {}};
    // Box order equals headerFieldColumns order, so writeHeader puts each text in its own column.
    for (const QLineEdit *box : fieldBoxes(kindForRules()))
        header.fields << box->text();
    return header;
}

// Before a kind is chosen every box is empty, so the rules refuse the empty name whichever kind
// they are given.
HeaderKind PrintHeaderWindow::kindForRules() const
{
    // Statement is only a placeholder for the rules while no kind is chosen.
    return m_kind.value_or(HeaderKind::Statement);
}

NumberedList *PrintHeaderWindow::list(HeaderKind kind) const
{
    return kind == HeaderKind::Statement ? m_statementList : m_invoiceList;
}

void PrintHeaderWindow::showOutcome(const ChangeResult &result)
{
    // Other outcomes show their message only when it has one, so a successful add shows nothing.
    if (result.outcome == ChangeResult::Outcome::Failed)
        showStoreError(m_prompter, this, result.message);
    else if (!result.message.isEmpty())
        m_prompter.message(this, result.message);
}

} // namespace cxycg
