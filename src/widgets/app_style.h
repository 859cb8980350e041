#pragma once

class QApplication;

namespace cxycg {

// Gives the program its look: Qt's Fusion style in a calm light palette, Noto Sans CJK SC at
// 10 points (also standing in wherever a window asks for 微软雅黑 or 黑体), soft grey-blue table
// headers and plain grid lines. Call once, before the first window is created.
void applyApplicationStyle(QApplication &app);

} // namespace cxycg
