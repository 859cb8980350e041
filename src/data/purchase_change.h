#pragma once

#include <QObject>
#include <QString>

// How the windows that add up the purchases learn that lines were stored elsewhere: by another
// window, another program run or another workstation.
//
// Every store raises the change counter in the settings file ("自动巡查" / "位置"), which the
// workstations sharing one run directory share. On a PostgreSQL server, where each workstation may
// keep a settings file of its own, the store also sends a notification on the server, which every
// listening connection receives. A watch takes note of both.
namespace cxycg {

class Database;
struct Session;

// After purchase lines were stored: writes the counter as max(the file's value + 1, the session's
// own count), so two workstations that count separately never write the same value twice in a
// row, keeps that value as the session's count, and then notifies the server's listeners. The
// notification follows the file, so a listener that hears it finds the new value already written.
// False when the settings file could not be written or the server refused the notification;
// *error holds which.
bool announcePurchaseChange(Session &session, Database &database, QString *error);

// Notices stored purchase lines for one window. The counter's value when the watch begins is
// taken silently as seen, so opening a window never reports old changes, and each watch keeps
// its own last-seen value: the first window to look does not hide a change from the others.
class PurchaseChangeWatch : public QObject {
    Q_OBJECT

public:
    // Listens on the connection as well when it is a PostgreSQL one; the connection must stay
    // open for the watch's life.
    PurchaseChangeWatch(QString runDirectory, Database &database, QObject *parent = nullptr);
    ~PurchaseChangeWatch() override;

    // Whether lines were stored since the last call: the counter differs from the value last
    // seen, or another connection notified. Takes what it reports, so the next call answers for
    // what comes after. The counter is also copied into "启动", where older windows look.
    bool takeChange();

    // The server notification channel, for the stores and the tests.
    static QString channel();

private:
    qint64 readCounter() const;
    void heard(const QString &name, bool fromThisConnection);

    QString m_runDirectory;
    Database &m_database;
    qint64 m_seen = 0;
    bool m_notified = false;
    bool m_listening = false;
};

} // namespace cxycg
