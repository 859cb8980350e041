#pragma once

#include "app/store_login.h"

#include <QList>
#include <QQueue>

namespace cxycg::testing {

// Answers the question for the shared store's password from a script and records each time it
// was asked; asked once more than the script holds, it cancels.
class ScriptedStorePasswordAsker : public StorePasswordAsker {
public:
    void answer(const QString &password, bool remember)
    {
        m_answers.enqueue(StorePasswordAnswer{password, remember});
    }
    void cancel() { m_answers.enqueue(std::nullopt); }

    std::optional<StorePasswordAnswer> ask(const DatabaseConfig &config,
                                           const QString &refusal) override
    {
        asked.append({config, refusal});
        return m_answers.isEmpty() ? std::nullopt : m_answers.dequeue();
    }

    QList<QPair<DatabaseConfig, QString>> asked;

private:
    QQueue<std::optional<StorePasswordAnswer>> m_answers;
};

} // namespace cxycg::testing
