#pragma once

#include "data/schema.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cxycg {

class AdvancedGrid;
class DateBox;
struct DataComponents;
struct LineBoxes;
class Prompter;
struct Session;
class Sound;

// "采购-订单入库": the operator types purchase lines one goods item at a time; earlier lines with
// a similar goods name serve as templates. It opens for a new entry, for a new entry of the site
// the sales table window asks for (the session's entry request), or, when the session holds a
// modify request, to correct that line; the correction is shown with exec() and closes itself
// once saved.
class PurchaseEntryWindow : public QDialog {
    Q_OBJECT

public:
    PurchaseEntryWindow(Session &session, DataComponents &data, Prompter &prompter, Sound &sound,
                        QWidget *parent = nullptr);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The mode shows in the confirm button's caption. Where the corrected line lives: the line just
    // typed here is always pending; a line of the sales table window lives in the table that window
    // showed.
    enum class Origin { RecentEntry, SalesTable };

    void buildControls();
    void setUpGrids();
    void fillLists();
    void loadRequestedLine();
    void selectSite(const QString &site);
    void updateAmounts();
    void searchTick();
    void search();
    void toggleAdvancedSearch();
    void compressSearchGrid();
    void useSearchRow();
    void loadRecentLine();
    void clearBoxes();
    void confirm();
    void storeNewLine(const LineBoxes &boxes);
    void storeCorrection(const LineBoxes &boxes);
    void enterCorrection(Origin origin, qint64 key);
    void storeChangeCounter();
    LineBoxes boxes() const;
    void numberRows(AdvancedGrid *grid);
    void note(const QString &text);

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    Sound &m_sound;

    Origin m_origin = Origin::RecentEntry;
    qint64 m_correctionKey = -1;
    bool m_correctApproved = false;
    qint64 m_recentId = -1;
    QString m_recentDeliveryNumber;
    QString m_currentGoodsName;
    QString m_lastSearchedGoodsName;
    double m_openingPurchaseAmount = 0;
    double m_currentPurchaseAmount = 0;
    QTimer m_searchTimer;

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
    AdvancedGrid *m_searchGrid = nullptr;
    AdvancedGrid *m_recentGrid = nullptr;
};

} // namespace cxycg
