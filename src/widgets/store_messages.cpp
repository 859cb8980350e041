/*
 * Shows errors from the store through the Prompter. showReadFailure puts a fixed prefix before the
 * store's reason and hands the text to showStoreError, which shows it under the "错误" caption with
 * a warning icon.
 */
#include "widgets/store_messages.h"

#include "widgets/prompter.h"

namespace cxycg {

void showStoreError(Prompter &prompter, QWidget *window, const QString &message)
{
    prompter.message(window, message, QStringLiteral("错误"), PromptIcon::Warning);
}

void showReadFailure(Prompter &prompter, QWidget *window, const QString &error)
{
    showStoreError(prompter, window, QStringLiteral("读取数据失败，原因为：") + error);
}

} // namespace cxycg
