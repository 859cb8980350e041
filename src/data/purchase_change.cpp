#include "data/purchase_change.h"

#include "data/database.h"
#include "data/session.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/text_forms.h"

#include <QSqlDriver>
#include <algorithm>
#include <cmath>

namespace cxycg {

namespace {

// A counter key as a whole number: the text read as a number and cut to an integer; a missing,
// empty or unreadable text counts 0.
qint64 counterValue(const SettingsFile &file, const SettingKey &key)
{
    const double value = numberFromText(settings::read(file, key));
    return std::isfinite(value) ? static_cast<qint64>(std::trunc(value)) : 0;
}

} // namespace

bool announcePurchaseChange(Session &session, Database &database, QString *error)
{
    SettingsFile file = SettingsFile::inRunDirectory(session.runDirectory);
    session.changeCounter =
        std::max(counterValue(file, settings::changeCounter()) + 1, session.changeCounter);
    if (!settings::write(file, settings::changeCounter(), QString::number(session.changeCounter))) {
        *error = QStringLiteral("无法写入") + file.path();
        return false;
    }
    if (database.dialect().backend() != Backend::PostgreSql)
        return true;
    if (!database.execute(QStringLiteral("NOTIFY ") + PurchaseChangeWatch::channel())) {
        *error = database.lastError();
        return false;
    }
    return true;
}

PurchaseChangeWatch::PurchaseChangeWatch(QString runDirectory, Database &database, QObject *parent)
    : QObject(parent), m_runDirectory(std::move(runDirectory)), m_database(database),
      m_seen(readCounter())
{
    if (database.dialect().backend() != Backend::PostgreSql)
        return;
    QSqlDriver *driver = database.connection().driver();
    m_listening = driver->subscribeToNotification(channel());
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString &name, QSqlDriver::NotificationSource source, const QVariant &) {
                heard(name, source == QSqlDriver::SelfSource);
            });
}

PurchaseChangeWatch::~PurchaseChangeWatch()
{
    if (m_listening && m_database.isOpen())
        m_database.connection().driver()->unsubscribeFromNotification(channel());
}

QString PurchaseChangeWatch::channel()
{
    return QStringLiteral("cxycg_purchases");
}

qint64 PurchaseChangeWatch::readCounter() const
{
    return counterValue(SettingsFile::inRunDirectory(m_runDirectory), settings::changeCounter());
}

void PurchaseChangeWatch::heard(const QString &name, bool fromThisConnection)
{
    // A store on this very connection is this program's own; its settings file already tells.
    if (name == channel() && !fromThisConnection)
        m_notified = true;
}

bool PurchaseChangeWatch::takeChange()
{
    const qint64 counter = readCounter();
    // A closing program sets the counter back to 0; every store writes 1 or more. A reset is
    // no purchase, so it is taken as seen without a word.
    const bool changed = m_notified || (counter != m_seen && counter != 0);
    m_seen = counter;
    m_notified = false;
    if (changed) {
        // Only older windows still read this key; this watch keeps its own last-seen value, so a
        // failed write changes nothing here.
        SettingsFile file = SettingsFile::inRunDirectory(m_runDirectory);
        settings::write(file, settings::changeCounterSeen(), QString::number(counter));
    }
    return changed;
}

} // namespace cxycg
