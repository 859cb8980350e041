#pragma once

#include "collection/collection_batches.h"
#include "printing/report_preview.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace cxycg {

class BackgroundRead;
class BusyPicture;
class CollectionModel;
class Prompter;
struct DataComponents;
struct Session;

// "回款详细预览": every site's payment-out batches with their sums, whether each class has been
// paid for and the days left to the payment date. It only reads the ledger; "删除选中项" takes
// the ticked rows out of the view alone.
class PaymentCollectionWindow : public QDialog {
    Q_OBJECT

public:
    PaymentCollectionWindow(Session &session, DataComponents &data, Prompter &prompter,
                            QWidget *parent = nullptr);

    CollectionModel &model() const { return *m_model; }
    // The print preview last opened, while it is open.
    ReportPreview *preview() const { return m_preview; }

private:
    void buildControls();
    void computeBatches();
    void endReading();
    void showBatches(const QList<CollectionBatch> &batches);
    void removeTickedRows();
    void printRows();
    void showTotalsOf(int row, int column);
    void showTotals();

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    BackgroundRead *m_batchesRead = nullptr;
    CollectionModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QProgressBar *m_progress = nullptr;
    BusyPicture *m_busy = nullptr;
    QLineEdit *m_totals = nullptr;
    // What `编辑框1` shows the total of: a money column, or the sales of a site (Site with the
    // site's name); -1 for nothing.
    int m_shownColumn = -1;
    QString m_shownSite;
    // Set while ticked rows are being removed: the grid's current cell moves as rows go, and a
    // total taken then would be of a grid half removed.
    bool m_removing = false;
    QPointer<ReportPreview> m_preview;
};

} // namespace cxycg
