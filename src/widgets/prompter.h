#pragma once

#include <QString>
#include <optional>

class QPoint;
class QWidget;

namespace cxycg {

enum class PromptIcon { None, Information, Warning, Question, Critical };

// The one door through which every window shows message boxes, asks questions, asks for a text
// or a file name, and pops up balloon tips. The program uses the real dialogs; tests put a
// scripted prompter in its place that answers from a script and records what was shown, so
// nothing modal ever blocks a test.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box with an OK button. A message that names no caption shows "信息：".
    virtual void message(QWidget *parent, const QString &text,
                         const QString &caption = QStringLiteral("信息："),
                         PromptIcon icon = PromptIcon::None) = 0;

    // An OK/Cancel question with a question icon and Cancel as the default button; true for OK.
    virtual bool question(QWidget *parent, const QString &text, const QString &caption) = 0;

    // An input box; no value when the user cancels.
    virtual std::optional<QString> inputText(QWidget *parent, const QString &caption,
                                             const QString &label,
                                             const QString &initialText = QString()) = 0;

    // A masked input box for a password; no value when the user cancels.
    virtual std::optional<QString> inputSecret(QWidget *parent, const QString &caption,
                                               const QString &label) = 0;

    // File dialogs; an empty text when the user cancels.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;

    // A balloon tip with a short note: beside the anchor control when one is given (pointing 100
    // pixels right of its left edge and 30 pixels below its top), otherwise at the mouse pointer,
    // 20 pixels above it.
    virtual void balloon(QWidget *window, const QString &text, QWidget *anchor = nullptr) = 0;

    // A balloon tip whose pointer touches the given screen point, for the places a window works
    // out itself (the mouse's x at some control's lower edge, a box's far right).
    virtual void balloonAt(QWidget *window, const QString &text, const QPoint &globalPos) = 0;
};

} // namespace cxycg
