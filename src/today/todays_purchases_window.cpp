#include "today/todays_purchases_window.h"

#include "data/data_components.h"
#include "data/row_source.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "printing/delivery_documents.h"
#include "printing/report_printing.h"
#include "today/todays_purchases.h"
#include "widgets/bmp_encoder.h"
#include "widgets/cell_colour_list.h"
#include "widgets/date_box.h"
#include "widgets/global_hot_key.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/screen_capture.h"
#include "widgets/store_messages.h"
#include "widgets/table_look.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// The list's line items as the delivery note prints them: the totals item is left out (the note
// adds up the amounts itself), the widths are those on the screen.
class DaysLinesSource : public RowSource {
public:
    DaysLinesSource(const DaysLinesModel &model, const CellColourListView &view)
        : m_model(model), m_view(view)
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (!model.isTotals(row))
                m_rows << row;
        }
    }

    int rowCount() const override { return int(m_rows.size()); }
    int columnCount() const override { return m_model.columnCount(); }
    QString caption(int column) const override
    {
        return m_model.headerData(column, Qt::Horizontal).toString();
    }
    int columnWidth(int column) const override { return m_view.columnWidth(column); }
    QString text(int row, int column) const override
    {
        return m_model.text(m_rows.at(row), column);
    }

private:
    const DaysLinesModel &m_model;
    const CellColourListView &m_view;
    QList<int> m_rows;
};

// Wide enough for a date, a site and a goods name; together they fit the window as it opens.
constexpr int columnWidths[DaysLinesModel::ColumnCount] = {55, 150, 130, 150, 100, 55,
                                                           70, 80,  100, 110, 100};

} // namespace

TodaysPurchasesWindow::TodaysPurchasesWindow(Session &session, DataComponents &data,
                                             Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_data(data), m_prompter(prompter),
      m_model(new DaysLinesModel(this))
{
    setWindowTitle(u"预览采购订单_当天"_s);
    resize(1125, 697);

    QPushButton *print = namedButton(u"超级按钮1"_s, u"打印预览"_s, this);
    QPushButton *refresh = namedButton(u"超级按钮3"_s, u"刷新预览"_s, this);
    QPushButton *drop = namedButton(u"超级按钮2"_s, u"删除选中项"_s, this);
    QPushButton *picture = namedButton(u"超级按钮4"_s, u"ALT + S 截图"_s, this);
    picture->setToolTip(u"把整个列表保存为图片：%1"_s.arg(pictureFile()));
    for (QPushButton *button : {print, refresh, drop, picture})
        button->setMinimumWidth(110);

    m_list = named(new CellColourListView(this), u"超级列表框1"_s);
    m_list->setModel(m_model);
    m_list->verticalHeader()->hide();
    for (int column = 0; column < DaysLinesModel::ColumnCount; ++column)
        m_list->setColumnWidth(column, columnWidths[column]);
    m_list->horizontalHeader()->setStretchLastSection(true);

    m_total = named(new QLabel(this), u"标签金额"_s);
    QFont totalFont = m_total->font();
    totalFont.setPointSizeF(totalFont.pointSizeF() * 1.3);
    totalFont.setBold(true);
    m_total->setFont(totalFont);
    m_total->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *dayGroup = named(new QGroupBox(u"日期筛选"_s, this), u"日期筛选"_s);
    m_day = named(new DateBox(dayGroup), u"日期框1"_s);
    m_day->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    auto *dayLayout = new QHBoxLayout(dayGroup);
    dayLayout->setContentsMargins(6, 2, 6, 4);
    dayLayout->addWidget(m_day);

    // A coloured strip closing the window at the bottom.
    auto *strip = named(new QLabel(this), u"图片框2"_s);
    strip->setFixedHeight(6);
    strip->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                         "stop:0 #2f6fb0, stop:1 #9cc3e6);"_s);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {print, refresh, drop, picture})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 0, 0, 4);
    bottom->addWidget(m_total, 1);
    bottom->addWidget(dayGroup);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 8, 6, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    layout->addWidget(strip);

    connect(m_model, &DaysLinesModel::totalLabelChanged, m_total, &QLabel::setText);
    connect(print, &QPushButton::clicked, this, &TodaysPurchasesWindow::printList);
    connect(refresh, &QPushButton::clicked, this, &TodaysPurchasesWindow::refill);
    connect(drop, &QPushButton::clicked, this, &TodaysPurchasesWindow::dropTicked);
    connect(picture, &QPushButton::clicked, this, &TodaysPurchasesWindow::savePicture);
    connect(m_day, &DateBox::valueChanged, this, &TodaysPurchasesWindow::refill);
    m_hotKey = new GlobalHotKey(this, Qt::ALT | Qt::Key_S, [this] { savePicture(); });

    refill();
}

TodaysPurchasesWindow::~TodaysPurchasesWindow() = default;

void TodaysPurchasesWindow::refill()
{
    QList<PurchaseLine> lines;
    QString error;
    const bool read = readDaysPendingLines(m_data.shared, m_day->value().date(), &lines, &error);
    // What was read before a failure is shown, with the failure said.
    m_model->fill(lines);
    fitNumbers();
    if (!read)
        showReadFailure(m_prompter, this, error);
}

void TodaysPurchasesWindow::dropTicked()
{
    m_model->dropTicked();
    fitNumbers();
}

void TodaysPurchasesWindow::fitNumbers()
{
    // The totals item is the last and carries the largest number, the row count.
    fitNumberColumn(*m_list, DaysLinesModel::NumberColumn,
                    columnWidths[DaysLinesModel::NumberColumn], true);
}

void TodaysPurchasesWindow::printList()
{
    const DaysLinesSource source(*m_model, *m_list);
    if (source.rowCount() == 0) {
        m_prompter.balloon(this, u"列表中没有可打印的采购项"_s);
        return;
    }
    DeliveryHeader &header = m_session.printTexts.deliveryHeader;
    if (!lookUpDeliveryHeader(m_data.shared, m_session.printTexts.statementHeader, &header))
        showReadFailure(m_prompter, this, m_data.shared.lastError());
    printReport(
        source,
        // The note is dated the day it is printed, whichever day's lines it lists.
        deliveryNoteRequest(header, printDateText(QDate::currentDate()),
                            header.deliveringUnit + u"（当天采购预览）"_s,
                            {DaysLinesModel::NumberColumn, DaysLinesModel::GoodsNameColumn,
                             DaysLinesModel::SpecificationColumn, DaysLinesModel::UnitColumn,
                             DaysLinesModel::QuantityColumn, DaysLinesModel::PurchasePriceColumn,
                             DaysLinesModel::PurchaseAmountColumn},
                            DaysLinesModel::PurchaseAmountColumn),
        m_prompter, this);
}

int TodaysPurchasesWindow::pictureHeight() const
{
    int height = m_list->frameWidth() * 2 + m_list->horizontalHeader()->sizeHint().height();
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_list->rowHeight(row);
    return height;
}

bool TodaysPurchasesWindow::onScreen() const
{
    return isVisible() && !isMinimized();
}

QImage TodaysPurchasesWindow::listPicture(QSize *size) const
{
    const int height = pictureHeight();
    if (size)
        *size = QSize(0, height);
    // A capture is of a window in sight: a minimised or hidden one gives no picture.
    if (!onScreen())
        return {};
    // Refused before anything is drawn: a list this long would take hundreds of megabytes.
    if (height > pictureSizeLimit)
        return {};
    // A copy of the list, laid out at its full size but never put on the screen: the window the
    // user works in keeps its size and place. Its columns are widened to their longest text, so
    // the picture shows every text whole.
    CellColourListView copy;
    copy.setAttribute(Qt::WA_DontShowOnScreen);
    copy.setFont(m_list->font());
    copy.setModel(m_model);
    copy.verticalHeader()->hide();
    copy.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    copy.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < m_model->rowCount(); ++row)
        copy.setRowHeight(row, m_list->rowHeight(row));
    int width = m_list->frameWidth() * 2;
    for (int column = 0; column < m_model->columnCount(); ++column)
        width += m_list->columnWidth(column);
    copy.resize(width, height);
    copy.show();
    width = copy.frameWidth() * 2;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // The hint reads the rows the viewport holds, which here are all of them.
        const int wanted =
            std::max({m_list->columnWidth(column),
                      static_cast<const QAbstractItemView &>(copy).sizeHintForColumn(column),
                      copy.horizontalHeader()->sectionSizeHint(column)});
        copy.setColumnWidth(column, wanted);
        width += wanted;
    }
    if (size)
        *size = QSize(width, height);
    if (width > pictureSizeLimit)
        return {};
    copy.resize(width, height);
    return captureWindow(&copy, 16);
}

QString TodaysPurchasesWindow::pictureFile() const
{
    const SettingsFile settings = SettingsFile::inRunDirectory(m_session.runDirectory);
    return QDir(settings::read(settings, settings::picturesFolder())).filePath(u"截图预览.bmp"_s);
}

void TodaysPurchasesWindow::savePicture()
{
    // Alt+S reaches the window from any program, also while it lies minimised: then nothing is
    // captured and no file written, and an earlier picture stays as it is.
    if (!onScreen()) {
        m_prompter.balloon(this, u"窗口已最小化或隐藏，未截图"_s);
        return;
    }
    QSize size;
    const QImage picture = listPicture(&size);
    if (size.height() > pictureSizeLimit || size.width() > pictureSizeLimit) {
        m_prompter.message(
            this,
            u"列表共 %1 项，整张图片 %2×%3 像素，超过 BMP 图片能有的 %4 像素，"
            "未保存。\n请删去一些项后再截图，或用“打印预览”。"_s.arg(m_model->rowCount())
                .arg(size.width())
                .arg(size.height())
                .arg(pictureSizeLimit),
            u"信息："_s, PromptIcon::Warning);
        return;
    }
    const QByteArray bytes = bmpFileBytes(picture);
    const QString file = pictureFile();
    // Written under a temporary name and renamed, so an earlier picture is replaced whole or
    // not at all.
    QSaveFile out(file);
    const bool saved = !bytes.isEmpty() && QDir().mkpath(QFileInfo(file).absolutePath()) &&
                       out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
                       out.commit();
    if (saved) {
        m_prompter.balloon(this, u"截图已保存：%1"_s.arg(QDir::toNativeSeparators(file)));
    } else {
        const QString reason = bytes.isEmpty() ? u"无法绘制列表"_s : out.errorString();
        m_prompter.balloon(this,
                           u"截图未能保存到 %1：%2"_s.arg(QDir::toNativeSeparators(file), reason));
    }
}

} // namespace cxycg
