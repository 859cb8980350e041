#pragma once

#include <QWidget>
#include <functional>

class QComboBox;

namespace cxycg {

struct DataComponents;
class Prompter;
struct Session;

// "数据库恢复": restores the database from one of its backups, or initialises it as installed,
// then restarts the program so every component opens the new file.
class RestoreWindow : public QWidget {
    Q_OBJECT

public:
    // restart starts the program again and ends this process.
    RestoreWindow(Session &session, DataComponents &data, Prompter &prompter,
                  std::function<void()> restart, QWidget *parent = nullptr);

private:
    void restore();
    void initialise();

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    std::function<void()> m_restart;
    QComboBox *m_backups = nullptr;
};

} // namespace cxycg
