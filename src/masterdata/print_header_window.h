#pragma once

#include "masterdata/print_header_store.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace cxycg {

struct DataComponents;
class NumberedList;
class Prompter;

// "打印抬头增加": adds, changes and deletes the statement and invoice headers the printouts
// carry. Opened as a modal dialog; it shows only its upper part until a kind is chosen. Its
// messages are message boxes.
class PrintHeaderWindow : public QDialog {
    Q_OBJECT

public:
    // openSystemDefaults opens "系统默认设置", where the headers to print are chosen.
    PrintHeaderWindow(DataComponents &data, Prompter &prompter,
                      std::function<void()> openSystemDefaults, QWidget *parent = nullptr);

private:
    void buildControls();
    QWidget *buildEditBoxes();
    void chooseKind(HeaderKind kind);
    void refillList();
    void add();
    void change();
    void deleteSelected();
    void openRowForChange(int row);
    void setChanging(bool changing);
    void emptyKindBoxes();
    // The boxes of the kind's fields, in the order of headerFieldColumns().
    QList<QLineEdit *> fieldBoxes(HeaderKind kind) const;
    PrintHeader typedHeader() const;
    HeaderKind kindForRules() const;
    NumberedList *list(HeaderKind kind) const;
    void showOutcome(const ChangeResult &result);

    DataComponents &m_data;
    Prompter &m_prompter;
    std::function<void()> m_openSystemDefaults;
    std::optional<HeaderKind> m_kind;
    // The name of the list row last selected.
    QString m_selectedName;
    // The headers the visible list shows, row by row.
    QList<PrintHeader> m_shown;

    QRadioButton *m_statementKind = nullptr;
    QRadioButton *m_invoiceKind = nullptr;
    QList<QLineEdit *> m_boxes; // 编辑框1 to 编辑框10
    QPushButton *m_defaults = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_add = nullptr;
    NumberedList *m_statementList = nullptr;
    NumberedList *m_invoiceList = nullptr;
};

} // namespace cxycg
