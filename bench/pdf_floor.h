#pragma once

// What a printed document's PDF is measured against: the same pages, with the same texts and
// rules, drawn by the plainest QPainter calls into a QPdfWriter at the program's resolution.
// Every text is drawn at its cell's top-left corner in the one font of the page, with no
// alignment, wrapping or font of its own; every cell's ruled edges are drawn in one drawLines
// call a page. Both write their pages from the document, so building a page counts in both.

#include "bench_support.h"
#include "printing/report_document.h"
#include "printing/report_renderer.h"

#include <QFileInfo>
#include <QFont>
#include <QLineF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace cxycg::bench {

inline void writeFloorPdf(const ReportDocument &document, const QString &fileName)
{
    constexpr int resolution = 300;
    const PageSetup setup = document.pageSetup();
    QPdfWriter writer(fileName);
    writer.setResolution(resolution);
    writer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(setup.paperWidth / 10.0, setup.paperHeight / 10.0), QPageSize::Millimeter),
        setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
        QPageLayout::Millimeter));
    QPainter painter;
    require(painter.begin(&writer), QStringLiteral("floor PDF"), fileName);
    const double dotsPerTenth = resolution / 254.0;
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setPixelSize(qRound(24 * dotsPerTenth));
    painter.setFont(font);
    // The program's rule width at its scale of 1: 0.2 mm in whole dots.
    const QPen rulePen(Qt::black, 2);
    QList<QLineF> rules;
    for (int index = 0; index < document.pageCount(); ++index) {
        if (index > 0)
            writer.newPage();
        const ReportTable page = document.page(index);
        rules.clear();
        double top = setup.topMargin * dotsPerTenth;
        for (int r = 0; r < page.rowCount(); ++r) {
            const double bottom = top + page.rowHeight(r) * dotsPerTenth;
            double left = setup.leftMargin * dotsPerTenth;
            for (int c = 0; c < page.columnCount(); ++c) {
                const double right = left + page.columnWidth(c) * dotsPerTenth;
                const QString text = page.text(r, c);
                if (!text.isEmpty())
                    painter.drawText(QPointF(left, bottom), text);
                const ReportTable::Edges edges = page.edges(r, c);
                if (edges.left)
                    rules << QLineF(left, top, left, bottom);
                if (edges.top)
                    rules << QLineF(left, top, right, top);
                if (edges.right)
                    rules << QLineF(right, top, right, bottom);
                if (edges.bottom)
                    rules << QLineF(left, bottom, right, bottom);
                left = right;
            }
            top = bottom;
        }
        painter.setPen(rulePen);
        painter.drawLines(rules);
        painter.setPen(Qt::black);
    }
    require(painter.end(), QStringLiteral("floor PDF"), fileName);
}

// Writes the document's PDF as the program does and the floor's, alternately, the given number
// of times each, and prints each run's pages a second and the best of each. With a directory,
// the two PDFs are kept there as NAME.pdf and NAME floor.pdf, for a look at them.
inline void comparePdfWithFloor(QTextStream &out, const ReportDocument &document,
                                const QString &name, int runs, const QString &keepDirectory)
{
    QTemporaryDir directory;
    const QString programFile = directory.filePath(name + QStringLiteral(".pdf"));
    const QString floorFile = directory.filePath(name + QStringLiteral(" floor.pdf"));
    const double pages = document.pageCount();
    double bestProgram = 0;
    double bestFloor = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        require(writeReportPdf(document, document.pageSetup(), programFile, &error),
                QStringLiteral("PDF"), error);
        const double program = pages / (elapsedMs(timer) / 1000);
        timer.restart();
        writeFloorPdf(document, floorFile);
        const double floor = pages / (elapsedMs(timer) / 1000);
        bestProgram = std::max(bestProgram, program);
        bestFloor = std::max(bestFloor, floor);
        out << name << " PDF of " << grouped(document.pageCount())
            << " pages: " << QString::number(program, 'f', 0) << " pages/s ("
            << QString::number(QFileInfo(programFile).size() / 1048576.0, 'f', 1) << " MB), floor "
            << QString::number(floor, 'f', 0) << " pages/s ("
            << QString::number(QFileInfo(floorFile).size() / 1048576.0, 'f', 1) << " MB)\n";
    }
    out << name << " best: " << QString::number(bestProgram, 'f', 0) << " pages/s, floor "
        << QString::number(bestFloor, 'f', 0) << " pages/s, "
        << QString::number(bestFloor / bestProgram, 'f', 2) << "× the floor's time\n";
    if (!keepDirectory.isEmpty()) {
        for (const QString &file : {programFile, floorFile}) {
            const QString kept = keepDirectory + QStringLiteral("/") + QFileInfo(file).fileName();
            QFile::remove(kept);
            require(QFile::copy(file, kept), QStringLiteral("keep PDF"), kept);
        }
    }
}

} // namespace cxycg::bench
