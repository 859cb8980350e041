/*
 * Stands in for real dialogs: each call is logged through record, which appends a Prompt and hands
 * back a reference so the caller can fill its extra fields, and answers come first-in first-out
 * from three queues, an empty queue meaning Cancel.
 */
#include "widgets/scripted_prompter.h"

namespace cxycg {

bool ScriptedPrompter::scriptUsedUp() const
{
    return m_questionAnswers.isEmpty() && m_inputAnswers.isEmpty() && m_fileAnswers.isEmpty();
}

QStringList ScriptedPrompter::texts(PromptKind kind) const
{
    QStringList texts;
    for (const Prompt &prompt : m_prompts)
        if (prompt.kind == kind)
            texts.append(prompt.text);
    return texts;
}

void ScriptedPrompter::message(QWidget *, const QString &text, const QString &caption,
                               PromptIcon icon)
{
    // The parent is ignored; the icon is kept as the caller passed it.
    record(PromptKind::Message, caption, text, icon);
}

bool ScriptedPrompter::question(QWidget *, const QString &text, const QString &caption)
{
    record(PromptKind::Question, caption, text, PromptIcon::Question);
    // The question is recorded before the answer is taken, so it is logged even when the script is
    // empty, and then answers false.
    return !m_questionAnswers.isEmpty() && m_questionAnswers.dequeue();
}

std::optional<QString> ScriptedPrompter::inputText(QWidget *, const QString &caption,
                                                   const QString &label, const QString &initialText)
{
    // The reference from record is used at once: a later append to the list may move its elements.
    record(PromptKind::InputText, caption, label).detail = initialText;
    return nextInput();
}

std::optional<QString> ScriptedPrompter::inputSecret(QWidget *, const QString &caption,
                                                     const QString &label)
{
    record(PromptKind::InputSecret, caption, label);
    return nextInput();
}

QString ScriptedPrompter::openFileName(QWidget *, const QString &caption, const QString &directory,
                                       const QString &filter)
{
    record(PromptKind::OpenFile, caption, directory).detail = filter;
    return nextFileName();
}

QString ScriptedPrompter::saveFileName(QWidget *, const QString &caption, const QString &directory,
                                       const QString &filter)
{
    record(PromptKind::SaveFile, caption, directory).detail = filter;
    return nextFileName();
}

void ScriptedPrompter::balloon(QWidget *, const QString &text, QWidget *anchor)
{
    Prompt &prompt = record(PromptKind::Balloon, QString(), text);
    prompt.anchor = anchor;
    if (anchor)
        prompt.anchorName = anchor->objectName();
}

void ScriptedPrompter::balloonAt(QWidget *, const QString &text, const QPoint &globalPos)
{
    // The anchor stays null, which is how a test tells this form from balloon.
    record(PromptKind::Balloon, QString(), text).position = globalPos;
}

Prompt &ScriptedPrompter::record(PromptKind kind, const QString &caption, const QString &text,
                                 PromptIcon icon)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.caption = caption;
    prompt.text = text;
    prompt.icon = icon;
    m_prompts.append(prompt);
    return m_prompts.last();
}

std::optional<QString> ScriptedPrompter::nextInput()
{
    // A scripted empty optional is consumed and cancels, the same as an empty queue.
    return m_inputAnswers.isEmpty() ? std::nullopt : m_inputAnswers.dequeue();
}

QString ScriptedPrompter::nextFileName()
{
    // Likewise a scripted empty name is consumed and cancels.
    return m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.dequeue();
}

} // namespace cxycg
