#pragma once

#include "widgets/prompter.h"

#include <QPointer>

namespace cxycg {

class BalloonTip;

// The Prompter the program uses: real message boxes, input boxes and file dialogs with Chinese
// button texts, and the balloon tip of the window concerned.
class DialogPrompter : public Prompter {
public:
    DialogPrompter() = default;
    DialogPrompter(const DialogPrompter &) = delete;
    DialogPrompter &operator=(const DialogPrompter &) = delete;
    ~DialogPrompter() override;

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
    BalloonTip *balloonOf(QWidget *window, QWidget *anchor);

    // The balloon for notes that belong to no window, such as those shown before the main
    // window exists.
    QPointer<BalloonTip> m_looseBalloon;
};

} // namespace cxycg
