#pragma once

#include "preview/payment_signing.h"
#include "preview/preview_query.h"
#include "preview/preview_templates.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace cxycg {

class BackgroundRead;
struct DataComponents;
class PreviewListModel;
class Prompter;
struct Session;
class Sound;

// The approval preview "预览审批" embedded in the main window: one site's approved lines in the
// profit, purchase or sales template, with their totals; the signing of every listed line as a
// fixed asset or a consumable, paid or unpaid; the delivery note, the invoice detail and the
// profit statement of the list; its export. The window gathers the controls' texts and shows
// what the preview rules and the lazy list answer.
class ApprovalPreviewWindow : public QWidget {
    Q_OBJECT

public:
    // How long the window lets the result note stand before it lists the signed lines again.
    static constexpr int rerunPause = 800;
    // Lists longer than this show the Picture window while their first screen is read.
    static constexpr int longList = 60;

    ApprovalPreviewWindow(Session &session, DataComponents &data, Prompter &prompter, Sound &sound,
                          QWidget *parent = nullptr);
    ~ApprovalPreviewWindow() override;

    PreviewTemplate chosenTemplate() const { return m_template; }
    const PreviewListModel &list() const { return *m_model; }
    // How often the Picture window came up over a long list, for a look from outside.
    int pictureShown() const { return m_pictureShown; }
    // Whether the list is waiting to be read again after a signing.
    bool rerunPending() const { return m_rerun.isActive(); }

    // The commands as the user starts them.
    void chooseTemplate(PreviewTemplate chosen);
    void runQuery();
    void readAll();
    void sign(LineCommand command);
    void printDeliveryNote();
    void printInvoiceDetail();
    void printProfitStatement();
    void exportList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QGroupBox *buildFilterGroup();
    void buildMenus();
    void fillSites();
    void fillFilterLists();
    void showFilterLists(const PreviewFilterLists &lists);
    void chooseSite();
    void assetTicked(QCheckBox *ticked, QCheckBox *other, bool nowTicked);
    // Makes a new list in the chosen template's columns.
    void rebuildColumns();
    void fill(bool siteOnly);
    void noSite();
    bool templateChosen();
    void askPrintDate();

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    Sound &m_sound;
    PreviewTemplate m_template = PreviewTemplate::None;
    int m_pictureShown = 0;
    // The pause between a signing and the list read again: the window's own, so closing the
    // window during it ends it too.
    QTimer m_rerun;

    PreviewListModel *m_model = nullptr;
    BackgroundRead *m_sitesRead = nullptr;
    BackgroundRead *m_listsRead = nullptr;
    QComboBox *m_site = nullptr;
    QComboBox *m_paymentRemarks = nullptr;
    QLineEdit *m_paymentRemark = nullptr;
    QComboBox *m_goodsNames = nullptr;
    QLineEdit *m_goods = nullptr;
    QComboBox *m_deliveryNumbers = nullptr;
    QLineEdit *m_deliveryNumber = nullptr;
    QPushButton *m_query = nullptr;
    QCheckBox *m_fixedAssets = nullptr;
    QCheckBox *m_consumables = nullptr;
    QLineEdit *m_printDate = nullptr;
    QLabel *m_assetHint = nullptr;
    QRadioButton *m_templateButtons[3] = {};
    QPushButton *m_assetButton = nullptr;
    QPushButton *m_signButton = nullptr;
    QGroupBox *m_buttonGroup = nullptr;
    QPushButton *m_readAll = nullptr;
    QToolButton *m_resultAnchor = nullptr;
    QLineEdit *m_summary = nullptr;
    QTableView *m_view = nullptr;
    QMenu *m_printMenu = nullptr;
    QMenu *m_assetMenu = nullptr;
    QMenu *m_signMenu = nullptr;
};

} // namespace cxycg
