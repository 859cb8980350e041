#pragma once

#include "data/connection_problem.h"
#include "data/database.h"

#include <QString>
#include <functional>
#include <optional>

namespace cxycg {

class CredentialStore;

// What the user answers when asked for the shared store's password.
struct StorePasswordAnswer {
    QString password;
    // Keep the password in the credential store once the server has taken it.
    bool remember = false;
};

// Asks the user for the password of the shared store's login: the program shows a dialog,
// tests answer from a script.
class StorePasswordAsker {
public:
    virtual ~StorePasswordAsker() = default;

    // refusal says why the last try failed, with the server's words. No value when the user
    // cancels.
    virtual std::optional<StorePasswordAnswer> ask(const DatabaseConfig &config,
                                                   const QString &refusal) = 0;
};

// One try to open the store with a configuration: true when it opened, otherwise false with
// why the server refused (Kind::None where it was not the server, as for a local file).
using StoreOpenAttempt =
    std::function<bool(const DatabaseConfig &config, ConnectionProblem *problem)>;

struct StoreLogin {
    enum class Outcome { Open, Failed, Cancelled };

    Outcome outcome = Outcome::Failed;
    // The configuration of the last try: with the password the server took, when it opened.
    DatabaseConfig config;
    // Why the last try failed.
    ConnectionProblem problem;
    // Why a password the user asked to remember could not be kept; the store is open all the
    // same.
    QString rememberError;
};

// Opens the store with the configuration as the settings and the credential store give it.
// Only when the server refuses the login for its password (a wrong one, or none where the server
// wants one: also when none is stored) is the user asked, and asked again with the server's
// refusal for as long as the server refuses the password given, until it takes one or the user
// cancels. A server that lets the workstation in without a password is never asked about. A
// password the server took is stored under the login's name when the user ticked to remember it,
// and nothing is stored otherwise.
StoreLogin logInToStore(DatabaseConfig config, const StoreOpenAttempt &attempt,
                        StorePasswordAsker &asker, CredentialStore &credentials);

} // namespace cxycg
