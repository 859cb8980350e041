/*
 * Starts xdg-open for an address as a child process of the opener, and reports the outcome only
 * when that process ends or fails to start; report shows a failure message first, then emits
 * finished.
 */
#include "widgets/browser_opener.h"

#include "widgets/prompter.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace cxycg {

BrowserOpener::BrowserOpener(Prompter &prompter, QWidget *window)
    : QObject(window), m_prompter(prompter), m_window(window)
{}

BrowserOpener::~BrowserOpener()
{
    // An opener still running at the end has had its browser started: it ends quietly, and the
    // browser, no child of ours, stays open.
    for (QProcess *process : findChildren<QProcess *>()) {
        // Disconnected first, so the kill below reaches no report while the opener is being
        // destroyed; the wait gives up after 100 ms.
        disconnect(process, nullptr, this, nullptr);
        process->kill();
        process->waitForFinished(100);
    }
}

QString BrowserOpener::failureText(const QString &address)
{
    return QStringLiteral("无法启动浏览器。请在浏览器中打开这个地址：\n%1").arg(address);
}

bool BrowserOpener::open(const QUrl &address)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    const QString text = address.toString();
    auto *process = new QProcess(this);
    // The browser's own output goes where ours goes; it reads nothing from us.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Only a normal exit with code 0 counts as opened; a crash also arrives here, as a failure.
    connect(process, &QProcess::finished, this,
            [this, process, text](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                report(text, status == QProcess::NormalExit && code == 0);
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, text](QProcess::ProcessError error) {
                // Only a start failure is handled here, because a process that never started emits
                // no finished.
                if (error != QProcess::FailedToStart)
                    return;
                process->deleteLater();
                report(text, false);
            });
    process->start(opener, {text});
    return true;
}

void BrowserOpener::report(const QString &address, bool opened)
{
    if (!opened) {
        // The modal dialog is looked up when the opener ends, not when it started, so the message
        // goes over whatever is in front by then.
        QWidget *over = QApplication::activeModalWidget();
        m_prompter.message(over ? over : m_window, failureText(address), QStringLiteral("信息："),
                           PromptIcon::Warning);
    }
    emit finished(address, opened);
}

} // namespace cxycg
