/*
 * Builds menu texts whose leading ASCII letter becomes the menu key, and adds entries named by the
 * unescaped caption.
 */
#include "widgets/menu_caption.h"

#include <QAction>
#include <QMenu>

namespace cxycg {

QString menuCaption(const QString &caption)
{
    QString escaped = caption;
    escaped.replace(u'&', QStringLiteral("&&"));
    // Needs three or more characters: "Y 用户" gets a key, "Y " does not.
    const bool letterFirst = caption.size() > 2 && caption.at(1) == u' ' &&
                             caption.at(0).isLetter() && caption.at(0).unicode() < 0x80;
    return letterFirst ? u'&' + escaped : escaped;
}

QAction *addMenuEntry(QMenu *menu, const QString &caption)
{
    QAction *entry = menu->addAction(menuCaption(caption));
    entry->setObjectName(caption);
    return entry;
}

} // namespace cxycg
