#pragma once

#include <QObject>
#include <QString>

class QUrl;
class QWidget;

namespace cxycg {

class Prompter;

// Opens web addresses in the desktop's browser through xdg-open, without waiting for it: the
// event loop runs on while the opener looks for a browser. Starting xdg-open says nothing of a
// browser; its exit does. When it ends unsuccessfully (no browser, no method to open the
// address), the user is told, with the address to copy into a browser by hand.
class BrowserOpener : public QObject {
    Q_OBJECT

public:
    // The message goes over the modal window in front, or over `window` when there is none.
    BrowserOpener(Prompter &prompter, QWidget *window);
    ~BrowserOpener() override;

    // Starts opening the address; false, saying nothing, when there is no xdg-open to start.
    bool open(const QUrl &address);

    // What the user is told when no browser could be opened.
    static QString failureText(const QString &address);

signals:
    // The opener has ended: successfully, or unsuccessfully after the user was told.
    void finished(const QString &address, bool opened);

private:
    void report(const QString &address, bool opened);

    Prompter &m_prompter;
    QWidget *m_window;
};

} // namespace cxycg
