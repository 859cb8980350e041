#pragma once

#include "widgets/prompter.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QWidget>

namespace cxycg {

enum class PromptKind { Message, Question, InputText, InputSecret, OpenFile, SaveFile, Balloon };

// One prompt as a scripted prompter saw it.
struct Prompt {
    PromptKind kind = PromptKind::Message;
    QString caption;
    // The message, the question, the input box's label, the balloon's note, or the file dialog's
    // directory.
    QString text;
    PromptIcon icon = PromptIcon::None;
    // The input box's initial text, or the file dialog's filter.
    QString detail;
    // A balloon's control, when it was shown beside one; its objectName is kept as well, for
    // tests that look after the control is gone.
    QPointer<QWidget> anchor;
    QString anchorName;
    // A balloon's screen point, when it was shown at one.
    QPoint position;
};

// A Prompter for tests: it answers from a script, records every prompt, and never shows
// anything. Questions take the next scripted answer and answer Cancel when the script has none;
// input boxes (plain and masked alike) take the next scripted text and are cancelled when the
// script has none; file dialogs take the next scripted file name and are cancelled when there is
// none.
class ScriptedPrompter : public Prompter {
public:
    void answerQuestion(bool ok) { m_questionAnswers.enqueue(ok); }
    // No value cancels the input box.
    void answerInput(const std::optional<QString> &text) { m_inputAnswers.enqueue(text); }
    // An empty name cancels the file dialog.
    void answerFileName(const QString &fileName) { m_fileAnswers.enqueue(fileName); }
    // Whether every scripted answer has been used.
    bool scriptUsedUp() const;

    const QList<Prompt> &prompts() const { return m_prompts; }
    // The texts of the prompts of one kind, in the order shown.
    QStringList texts(PromptKind kind) const;
    void clearPrompts() { m_prompts.clear(); }

    void message(QWidget *parent, const QString &text, const QString &caption,
                 PromptIcon icon) override;
    bool question(QWidget *parent, const QString &text, const QString &caption) override;
    std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &label,
                                     const QString &initialText) override;
    std::optional<QString> inputSecret(QWidget *parent, const QString &caption,
                                       const QString &label) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override;
    void balloon(QWidget *window, const QString &text, QWidget *anchor) override;
    void balloonAt(QWidget *window, const QString &text, const QPoint &globalPos) override;

private:
    Prompt &record(PromptKind kind, const QString &caption, const QString &text,
                   PromptIcon icon = PromptIcon::None);
    std::optional<QString> nextInput();
    QString nextFileName();

    QQueue<bool> m_questionAnswers;
    QQueue<std::optional<QString>> m_inputAnswers;
    QQueue<QString> m_fileAnswers;
    QList<Prompt> m_prompts;
};

} // namespace cxycg
