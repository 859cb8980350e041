#include "widgets/app_style.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace cxycg {

namespace {

QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xf3, 0xf5, 0xf8));
    palette.setColor(QPalette::WindowText, QColor(0x1f, 0x23, 0x28));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf6, 0xf8, 0xfb));
    palette.setColor(QPalette::Text, QColor(0x1f, 0x23, 0x28));
    palette.setColor(QPalette::Button, QColor(0xec, 0xef, 0xf3));
    palette.setColor(QPalette::ButtonText, QColor(0x1f, 0x23, 0x28));
    // Fusion draws focus frames in the highlight colour, so a clear blue marks the focus.
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xbf));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xdc));
    palette.setColor(QPalette::ToolTipText, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x93, 0x9e));
    // Set for the Disabled group only, so disabled widgets grey their texts while the active and
    // inactive colours stay as set above.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa1, 0xa9));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa1, 0xa9));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa1, 0xa9));
    return palette;
}

// The tooltip colours repeat the palette's ToolTipBase and ToolTipText, so styled and unstyled
// tooltips look alike.
const auto kStyleSheet = uR"(
QHeaderView::section {
    background: #dfe6ef;
    color: #1f2a36;
    padding: 3px 6px;
    border: none;
    border-right: 1px solid #c2cddb;
    border-bottom: 1px solid #c2cddb;
}
QTableView {
    gridline-color: #d0d7e0;
    selection-background-color: #cddff5;
    selection-color: #1f2328;
}
QToolTip {
    background: #fffbdc;
    color: #333333;
    border: 1px solid #c8b26a;
}
)"_s;

} // namespace

void applyApplicationStyle(QApplication &app)
{
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    app.setPalette(lightPalette());

    const QString cjkSans = u"Noto Sans CJK SC"_s;
    for (const QString &family : {u"微软雅黑"_s, u"Microsoft YaHei"_s, u"黑体"_s, u"SimHei"_s})
        QFont::insertSubstitution(family, cjkSans);
    app.setFont(QFont(cjkSans, 10));

    app.setStyleSheet(kStyleSheet);
}

} // namespace cxycg
