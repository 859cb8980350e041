#pragma once

#include "data/schema.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace cxycg {

class AdvancedGrid;
class GoodsSearch;
class LedgerListModel;
class DateBox;
struct DataComponents;
struct PurchaseLine;
class Prompter;
class SalesTableLink;
struct Session;
class Sound;

// A stored line to correct: its site, its ID and the table it lives in.
struct LineLocation {
    QString site;
    qint64 id = -1;
    LedgerTable table = LedgerTable::PendingLines;
};

// "采购-订单入库": the operator types purchase lines one goods item at a time; earlier lines with
// a similar goods name serve as templates. It opens for a new entry; openForSite() makes it a new
// entry of the site the sales table window chose, openForCorrection() the correction of a line
// that window showed, which closes the window once saved.
class PurchaseEntryWindow : public QDialog {
    Q_OBJECT

public:
    PurchaseEntryWindow(Session &session, DataComponents &data, Prompter &prompter, Sound &sound,
                        SalesTableLink &salesTable, QWidget *parent = nullptr);

    // Loads the line into the boxes for its correction.
    void openForCorrection(const LineLocation &line);
    // Chooses the site for a new entry.
    void openForSite(const QString &site);

    void done(int result) override;
    // Esc and the close button: a line half typed is not thrown away without a question.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the confirm button does; its caption shows it. After a stored correction the window
    // is closing and the button does nothing more.
    enum class Mode { NewLine, Correction, Closing };
    // What 按钮_二次筛选 does next; its caption says which. A press searches the goods name
    // afresh, the next keeps the first line of each 规格 among those found, and so on in turn.
    enum class AdvancedSearchStep { Search, Compress };
    static QString advancedSearchCaption(AdvancedSearchStep step);

    void buildControls();
    void setUpGrids();
    void fillLists();
    void selectSite(const QString &site);
    void updateAmounts();
    void searchTick();
    void search();
    void toggleAdvancedSearch();
    void setAdvancedSearchStep(AdvancedSearchStep step);
    void compressSearchGrid();
    void showCompressedList();
    // The list's row double-clicked; -1 for none.
    void useSearchRow(int row);
    void loadRecentLine(int row);
    void clearBoxes();
    void confirm();
    void storeNewLine(const PurchaseLine &line);
    void storeCorrection(const PurchaseLine &line);
    void enterCorrection(LedgerTable table, qint64 key);
    void storeChangeCounter();
    // The boxes as typed.
    PurchaseLine typedLine() const;
    void note(const QString &text);

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    Sound &m_sound;
    SalesTableLink &m_salesTable;

    Mode m_mode = Mode::NewLine;
    LedgerTable m_correctionTable = LedgerTable::PendingLines;
    qint64 m_correctionKey = -1;
    qint64 m_recentId = -1;
    QString m_recentDeliveryNumber;
    QString m_currentGoodsName;
    QString m_lastSearchedGoodsName;
    double m_openingPurchaseAmount = 0;
    double m_currentPurchaseAmount = 0;
    QTimer m_searchTimer;
    AdvancedSearchStep m_advancedSearchStep = AdvancedSearchStep::Search;
    // While the list is being compressed: the first line of each 规格 text found so far, and
    // those texts after the caption's.
    bool m_compressing = false;
    QList<std::pair<LedgerTable, qint64>> m_firstLines;
    QStringList m_firstLinesSpecifications;

    QComboBox *m_site = nullptr;
    QPushButton *m_addSite = nullptr;
    DateBox *m_stockInDate = nullptr;
    DateBox *m_changeDate = nullptr;
    QLineEdit *m_deliveryNumber = nullptr;
    QLineEdit *m_goodsName = nullptr;
    QPushButton *m_advancedSearch = nullptr;
    QPushButton *m_searchNow = nullptr;
    QLineEdit *m_specification = nullptr;
    QLineEdit *m_unit = nullptr;
    QComboBox *m_unitList = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_purchasePrice = nullptr;
    QLineEdit *m_salePrice = nullptr;
    QLineEdit *m_purchaseAmount = nullptr;
    QLineEdit *m_saleAmount = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_clear = nullptr;
    QTableView *m_searchView = nullptr;
    LedgerListModel *m_searchRows = nullptr;
    GoodsSearch *m_search = nullptr;
    AdvancedGrid *m_recentGrid = nullptr;
};

} // namespace cxycg
