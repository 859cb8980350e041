#pragma once

#include "audit/audit_query.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace cxycg {

class AuditTrailModel;
struct DataComponents;
class DateBox;
class Prompter;

// "审计记录": the trail of changes, newest first, narrowed by a day range, an operator, a site,
// an action and an issue number. The list fills a page at a time as it is scrolled, read on the
// background worker, and the line below it says how many rows the query found once they are
// counted. For the administrator; the main window offers it to no one else.
class AuditTrailWindow : public QWidget {
    Q_OBJECT

public:
    AuditTrailWindow(DataComponents &data, Prompter &prompter, QWidget *parent = nullptr);

    // The filter as the controls say it.
    AuditFilter filter() const;
    // Reads the rows the controls ask for; the list takes the focus.
    void runQuery();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCount(qint64 count);
    void showFailure(const QString &error);

    Prompter &m_prompter;
    AuditTrailModel *m_model;
    QGroupBox *m_days;
    DateBox *m_from;
    DateBox *m_to;
    QLineEdit *m_operator;
    QLineEdit *m_site;
    QLineEdit *m_issueNumber;
    QComboBox *m_action;
    QTableView *m_list;
    QLabel *m_status;
};

} // namespace cxycg
