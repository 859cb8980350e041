#pragma once

#include <QString>

namespace cxycg {

// What the login dialog and the working windows tell the main window: its caption and the texts
// of its status bar panels (0 to 7; panel 1 names the operator, panel 7 is the embedded window's
// status).
class ShellStatus {
public:
    virtual ~ShellStatus() = default;
    virtual void setShellCaption(const QString &caption) = 0;
    virtual void setStatusText(int panel, const QString &text) = 0;
};

} // namespace cxycg
