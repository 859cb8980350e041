/*
 * Implements Prompter with modal Qt dialogs and balloon tips. Each dialog is built on the stack
 * with the given parent, run with exec() and read back before it goes out of scope; askText and
 * askFileName hold what the two text prompts and the two file prompts share. Balloons go to the
 * window's own BalloonTip or, for notes with no window, to one parentless balloon that the
 * prompter creates on first use and deletes itself.
 */
#include "widgets/dialog_prompter.h"

#include "widgets/balloon_tip.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace cxycg {

namespace {

QMessageBox::Icon messageBoxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    // None falls through to NoIcon, which is also returned for any value outside the enumeration.
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &label,
                               const QString &initialText, QLineEdit::EchoMode echo)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(echo);
    dialog.setTextValue(initialText);
    dialog.setOkButtonText(u"确定"_s);
    dialog.setCancelButtonText(u"取消"_s);
    // A cancel gives nullopt rather than an empty string, so a caller can tell an emptied box from
    // a dismissed one.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString askFileName(QWidget *parent, const QString &caption, const QString &directory,
                    const QString &filter, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(mode);
    // Opening accepts only a file that exists; saving accepts any name, including a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // These labels reach Qt's own dialog; a desktop's native dialog brings its own.
    dialog.setLabelText(QFileDialog::LookIn, u"查找范围："_s);
    dialog.setLabelText(QFileDialog::FileName, u"文件名："_s);
    dialog.setLabelText(QFileDialog::FileType, u"文件类型："_s);
    dialog.setLabelText(QFileDialog::Accept,
                        mode == QFileDialog::AcceptOpen ? u"打开"_s : u"保存"_s);
    dialog.setLabelText(QFileDialog::Reject, u"取消"_s);
    // A cancel, or an accepted dialog with no selection, gives an empty string; otherwise the
    // first selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

DialogPrompter::~DialogPrompter()
{
    // Only the parentless balloon is deleted here, because the window balloons are children of
    // their windows. The QPointer is null if the balloon was destroyed elsewhere, and deleting
    // null does nothing.
    delete m_looseBalloon;
}

void DialogPrompter::message(QWidget *parent, const QString &text, const QString &caption,
                             PromptIcon icon)
{
    QMessageBox box(messageBoxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    box.addButton(u"确定"_s, QMessageBox::AcceptRole);
    box.exec();
}

bool DialogPrompter::question(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(u"确定"_s, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(u"取消"_s, QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter, Escape and closing the box all
    // answer false; only a click on OK gives true.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

std::optional<QString> DialogPrompter::inputText(QWidget *parent, const QString &caption,
                                                 const QString &label, const QString &initialText)
{
    return askText(parent, caption, label, initialText, QLineEdit::Normal);
}

std::optional<QString> DialogPrompter::inputSecret(QWidget *parent, const QString &caption,
                                                   const QString &label)
{
    return askText(parent, caption, label, QString(), QLineEdit::Password);
}

QString DialogPrompter::openFileName(QWidget *parent, const QString &caption,
                                     const QString &directory, const QString &filter)
{
    return askFileName(parent, caption, directory, filter, QFileDialog::AcceptOpen);
}

QString DialogPrompter::saveFileName(QWidget *parent, const QString &caption,
                                     const QString &directory, const QString &filter)
{
    return askFileName(parent, caption, directory, filter, QFileDialog::AcceptSave);
}

void DialogPrompter::balloon(QWidget *window, const QString &text, QWidget *anchor)
{
    BalloonTip *tip = balloonOf(window, anchor);
    if (anchor)
        tip->showBeside(anchor, text);
    else
        tip->showAtCursor(text);
}

void DialogPrompter::balloonAt(QWidget *window, const QString &text, const QPoint &globalPos)
{
    // No anchor is passed, so only the window decides which balloon shows the note.
    balloonOf(window, nullptr)->showAt(globalPos, text);
}

BalloonTip *DialogPrompter::balloonOf(QWidget *window, QWidget *anchor)
{
    // With no window, the anchor's top-level window is used. With neither, the shared parentless
    // balloon is used, and the QPointer lets it be recreated if it was deleted.
    if (!window && anchor)
        window = anchor->window();
    if (window)
        return BalloonTip::of(window);
    if (!m_looseBalloon)
        m_looseBalloon = new BalloonTip;
    return m_looseBalloon;
}

} // namespace cxycg
