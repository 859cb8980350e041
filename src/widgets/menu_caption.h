#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace cxycg {

// A menu caption such as "Y 系统用户名设置" with its leading letter made the key that chooses it
// in the open menu ("&Y 系统用户名设置"): the text shown stays the same, the letter underlined
// where the platform underlines. Any other "&" is doubled, so it shows as itself; a caption that
// does not begin with a letter and a space gets no key.
QString menuCaption(const QString &caption);

// Adds an entry captioned as above; its object name is the caption as shown, so it is found by
// the same name as before.
QAction *addMenuEntry(QMenu *menu, const QString &caption);

} // namespace cxycg
