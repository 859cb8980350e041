#pragma once

class QWidget;

namespace cxycg {

class Prompter;
class ReportPreview;
class RowSource;
struct ReportRequest;

// Builds the template report of the request over the source, showing the loading window
// "打印载入。。。。。" with the row being read while no input reaches the program's windows, and
// opens the report's preview. The report, the preview and the loading window are one object's,
// ended when the preview closes; the source is read only while this call runs. Answers the
// preview, or null when the request was refused (said to the user).
ReportPreview *printReport(const RowSource &source, const ReportRequest &request,
                           Prompter &prompter, QWidget *parent = nullptr);

} // namespace cxycg
