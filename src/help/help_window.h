#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace cxycg {

class Prompter;

// "帮助": what the system does in a few lines, the video tutorial's address on a button that
// copies it and opens it in the browser, and the supplier's contact line. The address and the
// contact line come from the settings file of the installation.
class HelpWindow : public QDialog {
    Q_OBJECT

public:
    struct Texts {
        QString tutorialAddress;
        QString contactLine;
    };
    // Opens the address in the system's web browser; false when that failed.
    using OpenAddress = std::function<bool(const QUrl &)>;

    HelpWindow(const Texts &texts, Prompter &prompter, OpenAddress openAddress,
               QWidget *parent = nullptr);

    // Whether the address may be opened: an http or https address with a host. Anything else
    // from the settings file (a file, a program) is never handed to the desktop.
    static bool isWebAddress(const QString &address);

private:
    void openTutorial();

    Texts m_texts;
    Prompter &m_prompter;
    OpenAddress m_openAddress;
    QPushButton *m_tutorial;
};

} // namespace cxycg
