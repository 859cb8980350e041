/*
 * Loops over open attempts. Each pass tries the current configuration and stops when the store
 * opens or fails for a reason other than the password. Otherwise it asks for a new password and
 * tries again with it.
 */
#include "app/store_login.h"

#include "data/credential_store.h"

namespace cxycg {

StoreLogin logInToStore(DatabaseConfig config, const StoreOpenAttempt &attempt,
                        StorePasswordAsker &asker, CredentialStore &credentials)
{
    StoreLogin login;
    std::optional<StorePasswordAnswer> answer;
    while (true) {
        // Reset on every pass, so the returned config and problem always belong to the last try.
        login.config = config;
        login.problem = {};
        if (attempt(config, &login.problem)) {
            login.outcome = StoreLogin::Outcome::Open;
            break;
        }
        if (!login.problem.concernsPassword()) {
            login.outcome = StoreLogin::Outcome::Failed;
            break;
        }
        answer = asker.ask(config, connectionProblemReason(login.problem));
        if (!answer) {
            login.outcome = StoreLogin::Outcome::Cancelled;
            // Returns at once: a cancelled login skips the remember step below.
            return login;
        }
        config.password = answer->password;
    }
    // Only an answered password that actually opened the store is written. A store that opens at
    // the first try leaves answer empty, so the configured or stored password is never rewritten.
    if (login.outcome == StoreLogin::Outcome::Open && answer && answer->remember &&
        !credentials.write(config.passwordName(), config.password)) {
        login.rememberError = credentials.lastError();
    }
    return login;
}

} // namespace cxycg
