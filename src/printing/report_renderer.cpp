#include "printing/report_renderer.h"

#include "printing/report_document.h"
#include "printing/ruling.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

constexpr double tenthsPerMillimetre = 10;
// Ruling: 0.2 mm.
constexpr double lineWidthTenths = 2;
// Text keeps this far from the cell's edges.
constexpr double paddingTenths = 8;

Qt::Alignment qtAlignment(int code)
{
    const int index = qBound(1, code, 9) - 1;
    const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    return vertical[index / 3] | horizontal[index % 3];
}

// The family the report's text is drawn in. The reports name the fonts of the Chinese office
// (宋体, 黑体), which this system lacks. Droid Sans Fallback stands in for them where it is
// installed: Noto Sans CJK shares its glyphs with the Kangxi radicals, and a PDF drawn in it
// reads back "⾦" for "金" when its text is searched or copied.
QString reportFamily(const QString &named)
{
    static const QString standIn = [] {
        const QString droid = u"Droid Sans Fallback"_s;
        return QFontDatabase::hasFamily(droid) ? droid : u"Noto Sans CJK SC"_s;
    }();
    const bool chinese = named.isEmpty() || named == u"宋体"_s || named == u"黑体"_s ||
                         named == u"SimSun"_s || named == u"SimHei"_s;
    return chinese ? standIn : named;
}

bool sameFont(const ReportCellStyle &a, const ReportCellStyle &b)
{
    return a.fontName == b.fontName && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle;
}

QFont cellFont(const ReportCellStyle &style, double dotsPerTenth)
{
    QFont font(reportFamily(style.fontName));
    font.setPixelSize(std::max(1, qRound(style.fontSize * dotsPerTenth)));
    font.setBold(style.fontStyle & Bold);
    font.setItalic(style.fontStyle & Italic);
    font.setUnderline(style.fontStyle & Underline);
    font.setStrikeOut(style.fontStyle & Strikeout);
    return font;
}

// The merged range of every cell of a block, looked up once for the page instead of a search
// through the merges for each cell. A cell in two ranges belongs to the first, as mergeAt() says.
class CellMerges {
public:
    explicit CellMerges(const ReportTable &block)
        : m_columns(block.columnCount()), m_merges(block.merges()),
          m_index(block.rowCount() * block.columnCount(), -1)
    {
        for (int m = 0; m < m_merges.size(); ++m) {
            const ReportMerge &merge = m_merges.at(m);
            const int lastRow = std::min(merge.row + merge.rows, block.rowCount());
            const int lastColumn = std::min(merge.column + merge.columns, m_columns);
            for (int r = std::max(0, merge.row); r < lastRow; ++r) {
                for (int c = std::max(0, merge.column); c < lastColumn; ++c) {
                    int &index = m_index[r * m_columns + c];
                    if (index < 0)
                        index = m;
                }
            }
        }
    }

    ReportMerge at(int row, int column) const
    {
        const int index = m_index.at(row * m_columns + column);
        return index < 0 ? ReportMerge{row, column, 1, 1} : m_merges.at(index);
    }

private:
    int m_columns;
    QList<ReportMerge> m_merges;
    QList<int> m_index;
};

} // namespace

double reportScale(const QSize &extent, const PageSetup &setup)
{
    if (setup.zoom >= 0)
        return setup.zoom / 100.0;
    const int width = extent.width();
    const int height = extent.height();
    if (width <= 0 || height <= 0)
        return 1;
    const double fit =
        std::min(double(setup.printableWidth()) / width, double(setup.printableHeight()) / height);
    return setup.zoom == PageSetup::ShrinkToPaper ? std::min(1.0, fit) : fit;
}

double reportScale(const ReportDocument &document, const PageSetup &setup)
{
    return reportScale(document.fittedExtent(), setup);
}

QString nothingToPrintText()
{
    return u"没有可打印的内容：文档没有任何一页。"_s;
}

void paintReportPage(QPainter &painter, double dotsPerMillimetre, const ReportTable &block,
                     const PageSetup &setup, double scale)
{
    const double dotsPerTenth = dotsPerMillimetre / tenthsPerMillimetre;
    const double unit = dotsPerTenth * scale;
    const QPointF origin(setup.leftMargin * dotsPerTenth, setup.topMargin * dotsPerTenth);
    QList<double> columnLeft{0};
    for (int c = 0; c < block.columnCount(); ++c)
        columnLeft << columnLeft.last() + block.columnWidth(c);
    QList<double> rowTop{0};
    for (int r = 0; r < block.rowCount(); ++r)
        rowTop << rowTop.last() + block.rowHeight(r);
    const CellMerges merges(block);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Texts first, rules after, each with its pen set once: a PDF page holds the pen's whole
    // state each time it changes. Everything is black, so the order changes no dot.
    painter.setPen(Qt::black);
    const double padding = paddingTenths * unit;
    const ReportCellStyle *fontStyle = nullptr;
    Ruling ruling;
    for (int r = 0; r < block.rowCount(); ++r) {
        for (int c = 0; c < block.columnCount(); ++c) {
            const ReportMerge merge = merges.at(r, c);
            if (merge.row != r || merge.column != c)
                continue; // drawn with the merge's first cell
            const int lastRow = std::min(r + merge.rows, block.rowCount()) - 1;
            const int lastColumn = std::min(c + merge.columns, block.columnCount()) - 1;
            const QRectF cell(
                origin + QPointF(columnLeft.at(c), rowTop.at(r)) * unit,
                origin + QPointF(columnLeft.at(lastColumn + 1), rowTop.at(lastRow + 1)) * unit);
            const QString text = block.text(r, c);
            if (!text.isEmpty()) {
                const ReportCellStyle &style = block.style(r, c);
                if (!fontStyle || !sameFont(style, *fontStyle)) {
                    painter.setFont(cellFont(style, unit));
                    fontStyle = &style;
                }
                painter.drawText(cell.adjusted(padding, 0, -padding, 0),
                                 int(qtAlignment(style.alignment)) | Qt::TextWordWrap, text);
            }
            if (block.edges(r, c).left)
                ruling.addVertical(cell.left(), cell.top(), cell.bottom());
            if (block.edges(r, c).top)
                ruling.addHorizontal(cell.top(), cell.left(), cell.right());
            if (block.edges(r, lastColumn).right)
                ruling.addVertical(cell.right(), cell.top(), cell.bottom());
            if (block.edges(lastRow, c).bottom)
                ruling.addHorizontal(cell.bottom(), cell.left(), cell.right());
        }
    }
    // Whole dots: drawn without antialiasing, a width of 1.2 dots comes out as one dot here and
    // two there, and a ruled form shows thick and thin lines at random.
    painter.setPen(QPen(Qt::black, std::max(1.0, std::round(lineWidthTenths * unit))));
    painter.drawLines(ruling.lines());
    painter.restore();
}

bool writeReportPdf(const ReportDocument &document, const PageSetup &setup, const QString &fileName,
                    QString *error)
{
    if (document.pageCount() == 0) {
        *error = nothingToPrintText();
        return false;
    }
    QPdfWriter writer(fileName);
    constexpr int resolution = 300;
    writer.setResolution(resolution);
    writer.setCreator(u"cxycg"_s);
    const QPageSize size(
        QSizeF(setup.paperWidth / tenthsPerMillimetre, setup.paperHeight / tenthsPerMillimetre),
        QPageSize::Millimeter);
    // The margins are the report's own, painted from the paper's corner.
    writer.setPageLayout(
        QPageLayout(size, setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = u"无法写入文件 %1"_s.arg(fileName);
        return false;
    }
    const double dotsPerMillimetre = resolution / 25.4;
    const double scale = reportScale(document, setup);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            writer.newPage();
        paintReportPage(painter, dotsPerMillimetre, document.page(page), setup, scale);
    }
    if (!painter.end()) {
        *error = u"无法写入文件 %1"_s.arg(fileName);
        return false;
    }
    return true;
}

} // namespace cxycg
