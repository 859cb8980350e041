#pragma once

#include "printing/report_table.h"

#include <QPrinter>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;

namespace cxycg {

class Prompter;
class ReportDocument;

// The print preview "打印预览": one page of a report at a time, drawn when it is shown, with
// page navigation, zoom, page setup, printing and saving as PDF. It holds the document for as
// long as it is open, so the report stands on its own after the window that asked for it.
class ReportPreview : public QWidget {
    Q_OBJECT

public:
    enum class Zoom { FitPage, FitWidth, Percent50, Percent75, Percent100, Percent150, Percent200 };

    ReportPreview(std::shared_ptr<const ReportDocument> document, Prompter &prompter,
                  QWidget *parent = nullptr);
    ~ReportPreview() override;

    const ReportDocument &document() const { return *m_document; }
    int pageCount() const;
    // From 0; -1 for a document without pages.
    int currentPage() const { return m_page; }
    void showPage(int index);
    void setZoom(Zoom zoom);
    const PageSetup &pageSetup() const { return m_setup; }
    void setPageSetup(const PageSetup &setup);

    // Renders the page on show as the view draws it, for a look at it.
    QImage renderedPage() const;
    // The size the paper is drawn at on the screen, in pixels.
    QSize paperSize() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PageView;

    void buildControls();
    void updatePageLabel();
    void choosePageSetup();
    void print();
    void saveAsPdf();
    // Scales the paper for the zoom to the view as it is now.
    void fitView();

    std::shared_ptr<const ReportDocument> m_document;
    Prompter &m_prompter;
    PageSetup m_setup;
    // The document's one scale of its pages on the paper of m_setup.
    double m_scale = 1;
    bool m_fitting = false;
    QPrinter m_printer;
    int m_page = -1;
    Zoom m_zoom = Zoom::FitPage;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomList = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
};

} // namespace cxycg
