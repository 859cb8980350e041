#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace cxycg {

struct DataComponents;
class DateBox;
class Prompter;

// "资金 - 录入": records one remittance, or corrects the one the finance window chose. Adding
// keeps the window open for the next remittance of the day; a correction closes it once saved.
// Either way saved() asks the finance window to rebuild its list. Closing the window unsaved ends
// a correction: the finance window's "添加" then adds a new remittance.
class FundsEntryWindow : public QDialog {
    Q_OBJECT

public:
    // correctedId: the ID of the remittance to correct, 0 to add new ones.
    FundsEntryWindow(DataComponents &data, Prompter &prompter, qint64 correctedId = 0,
                     QWidget *parent = nullptr);

    bool isCorrection() const { return m_correctedId > 0; }

    // Rebuilds the remitter list from the remitters' table, keeping what the box shows.
    void refillRemitters();

signals:
    void saved();

private:
    void buildControls();
    void showNextNumber();
    void loadCorrected();
    void save();
    void openRemitterWindow();

    DataComponents &m_data;
    Prompter &m_prompter;
    qint64 m_correctedId;

    QLineEdit *m_number = nullptr;
    DateBox *m_date = nullptr;
    QComboBox *m_remitter = nullptr;
    QLineEdit *m_amount = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace cxycg
