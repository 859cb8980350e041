#pragma once

class QDialog;
class QDialogButtonBox;

namespace cxycg {

// The "确定" and "取消" buttons of the program's small dialogs, named for tests (按钮_确定,
// 按钮_取消), OK the default. "取消" rejects the dialog; what "确定" does is the caller's, through
// the box's accepted() signal.
QDialogButtonBox *okCancelButtons(QDialog *dialog);

} // namespace cxycg
