/*
 * Gathers one remittance's day, remitter, amount and remark and hands them to the remittance
 * store, either adding a new remittance or writing over the one whose ID the window was built
 * with. The constructor builds the boxes, fills the remitter list, previews the next number and,
 * for a correction, loads the stored remittance over those boxes. save() is the only writer, and
 * it emits saved() whenever the stored list may have changed. The remitter window opened from here
 * calls refillRemitters() each time it stores a remitter, so a name added there can be picked on
 * return.
 */
#include "funds/funds_entry_window.h"

#include "data/data_components.h"
#include "funds/remittance_store.h"
#include "masterdata/remitter_store.h"
#include "masterdata/remitter_window.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/store_messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

FundsEntryWindow::FundsEntryWindow(DataComponents &data, Prompter &prompter, qint64 correctedId,
                                   QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter), m_correctedId(correctedId)
{
    setObjectName(u"资金 - 录入"_s);
    setWindowTitle(u"资金 - 录入"_s);
    setModal(true);
    buildControls();
    refillRemitters();
    // The preview comes before loadCorrected on purpose: a correction then replaces it with the
    // remittance's own number, or clears it when that remittance is gone.
    showNextNumber();
    if (isCorrection())
        loadCorrected();
    m_remitter->setFocus();
}

void FundsEntryWindow::buildControls()
{
    m_number = named(new QLineEdit(this), u"编辑框_系统单号"_s);
    // The number is given when the remittance is stored; the box shows which one that will be.
    m_number->setReadOnly(true);
    // Kept out of the tab order as well as read-only, and painted in the window colour so it does
    // not look like a box to type in.
    m_number->setFocusPolicy(Qt::NoFocus);
    m_number->setStyleSheet(u"QLineEdit { background: palette(window); }"_s);
    m_number->setToolTip(u"保存时由系统编号；另一台电脑先保存时顺延"_s);

    auto *group = new QGroupBox(this);
    m_date = named(new DateBox(group), u"日期框_汇款日期"_s);
    // Today at midnight; only the day is ever used, since save() passes value().date() and the
    // store writes it back at midnight.
    m_date->setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    m_remitter = named(new QComboBox(group), u"组合框_汇款人"_s);
    m_remitter->setEditable(true);
    // Typing a name never adds it to the list: the items come only from the remitters' table
    // through refillRemitters().
    m_remitter->setInsertPolicy(QComboBox::NoInsert);
    m_remitter->setMinimumWidth(160);
    QPushButton *addRemitter = namedButton(u"按钮_tj"_s, u"T 添加"_s, group);
    addRemitter->setToolTip(u"添加汇款人姓名"_s);
    // Tab goes from the remitter straight on to the amount.
    addRemitter->setFocusPolicy(Qt::ClickFocus);
    m_amount = named(new QLineEdit(group), u"编辑框_现金"_s);
    m_amount->setPlaceholderText(u"如 5000 或 5000.50"_s);
    m_remark = named(new QPlainTextEdit(group), u"编辑框_备注"_s);
    // Tab leaves the remark for the next control instead of inserting a tab character.
    m_remark->setTabChangesFocus(true);
    m_remark->setMinimumHeight(70);

    // The caption is fixed here: m_correctedId never changes, so a correcting window stays one
    // until it closes.
    m_save = namedButton(u"按钮_保存"_s, isCorrection() ? u"修改保存"_s : u"保存"_s, this);
    // As the dialog's default button, Enter in a line box saves; Ctrl+S is connected below as
    // well.
    m_save->setDefault(true);
    m_save->setMinimumWidth(110);
    m_save->setToolTip(u"Ctrl+S"_s);

    auto *remitterRow = new QHBoxLayout;
    remitterRow->addWidget(m_remitter, 1);
    remitterRow->addWidget(addRemitter);
    auto *form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(u"汇款日期："_s, m_date);
    form->addRow(u"汇 款 人："_s, remitterRow);
    form->addRow(u"金    额："_s, m_amount);
    form->addRow(u"备  注"_s, m_remark);

    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(u"汇款单号："_s, this));
    numberRow->addWidget(m_number, 1);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(numberRow);
    layout->addWidget(group, 1);
    layout->addLayout(saveRow);
    resize(400, 330);

    connect(addRemitter, &QPushButton::clicked, this, &FundsEntryWindow::openRemitterWindow);
    connect(m_save, &QPushButton::clicked, this, &FundsEntryWindow::save);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &FundsEntryWindow::save);
}

// The shown text is read before clear() and put back afterwards. findText gives -1 for a name not
// in the new list (for example a partly typed one), which leaves no item current, and setEditText
// then restores the text, so what the user typed survives a refill, even a failed one.
void FundsEntryWindow::refillRemitters()
{
    QList<Remitter> remitters;
    const bool read = listRemitters(m_data.shared, &remitters);
    const QString shown = m_remitter->currentText();
    m_remitter->clear();
    for (const Remitter &remitter : std::as_const(remitters))
        m_remitter->addItem(remitter.name);
    m_remitter->setCurrentIndex(m_remitter->findText(shown));
    m_remitter->setEditText(shown);
    // The failure is reported only after the box has been refilled and its text restored.
    if (!read)
        showReadFailure(m_prompter, this, m_data.shared.lastError());
}

void FundsEntryWindow::showNextNumber()
{
    QString number;
    // On a failed read the number box keeps whatever it showed before.
    if (!nextRemittanceNumberToShow(m_data.shared, &number)) {
        showReadFailure(m_prompter, this, m_data.shared.lastError());
        return;
    }
    m_number->setText(number);
}

void FundsEntryWindow::loadCorrected()
{
    Remittance remittance;
    bool found = false;
    if (!readRemittance(m_data.shared, m_correctedId, &remittance, &found)) {
        showReadFailure(m_prompter, this, m_data.shared.lastError());
        return;
    }
    // The other boxes keep their defaults; a later save goes to correctRemittance, which then
    // reports the remittance as gone.
    if (!found) {
        m_number->clear();
        m_prompter.balloon(this, u"此条记录已被删除，无法修改！！"_s);
        return;
    }
    m_number->setText(remittance.number);
    m_amount->setText(remittance.amount);
    m_remark->setPlainText(remittance.remark);
    // An invalid stored date leaves today's date from buildControls.
    if (remittance.date.isValid())
        m_date->setValue(remittance.date);
    m_remitter->setCurrentIndex(m_remitter->findText(remittance.remitter));
    m_remitter->setEditText(remittance.remitter);
}

void FundsEntryWindow::save()
{
    // The boxes are passed as they stand; trimming and checking are the store's.
    const RemittanceInput input{m_date->value().date(), m_remitter->currentText(), m_amount->text(),
                                m_remark->toPlainText()};
    if (!isCorrection()) {
        QString number;
        const ChangeResult result = addRemittance(m_data.shared, input, &number);
        if (!result.isDone()) {
            m_prompter.balloon(this, result.message);
            // Only a refusal, which is about the typed content, moves focus to the amount; a store
            // failure is just shown.
            if (result.outcome == ChangeResult::Outcome::Refused)
                m_amount->setFocus();
            return;
        }
        // The stored number differs from the preview when another workstation took the previewed
        // number first; the message then adds the number actually given.
        m_prompter.balloon(this, number == m_number->text()
                                     ? result.message
                                     : result.message + u"单号为 "_s + number);
        // The date is left as it is, so several remittances of one day can be entered in a row;
        // everything else is cleared for the next one.
        showNextNumber();
        m_amount->clear();
        m_remark->clear();
        m_remitter->setCurrentIndex(-1);
        m_remitter->clearEditText();
        m_remitter->setFocus();
        emit saved();
        return;
    }
    bool gone = false;
    const ChangeResult result = correctRemittance(m_data.shared, m_correctedId, input, &gone);
    if (result.outcome == ChangeResult::Outcome::Refused) {
        m_prompter.balloon(this, result.message);
        m_amount->setFocus();
        return;
    }
    if (result.isDone()) {
        // Shown on the parent when there is one, since this dialog closes right after.
        m_prompter.balloon(parentWidget() ? parentWidget() : this, result.message);
        emit saved();
        close();
        return;
    }
    if (!gone) {
        // A write the store refused: the window keeps what was typed.
        m_prompter.balloon(this, result.message);
        return;
    }
    // The row was deleted meanwhile: said in a box, for the window closes with the list rebuilt.
    m_prompter.message(this, result.message, u"错误"_s, PromptIcon::Warning);
    // Emitted even though nothing was written, so the list drops the deleted row.
    emit saved();
    close();
}

// Modal and on the stack: the connection lasts only while exec() runs.
void FundsEntryWindow::openRemitterWindow()
{
    RemitterWindow remitters(m_data, m_prompter, this);
    connect(&remitters, &RemitterWindow::remitterStored, this, &FundsEntryWindow::refillRemitters);
    remitters.exec();
}

} // namespace cxycg
