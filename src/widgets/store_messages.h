#pragma once

#include <QString>

class QWidget;

namespace cxycg {

class Prompter;

// The message box of an error of the store: the window's words followed by the store's, captioned
// "错误" with a warning icon.
void showStoreError(Prompter &prompter, QWidget *window, const QString &message);

// A list or a number that could not be read: the store's words after "读取数据失败，原因为：".
void showReadFailure(Prompter &prompter, QWidget *window, const QString &error);

} // namespace cxycg
