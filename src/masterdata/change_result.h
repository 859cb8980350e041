#pragma once

#include <QString>

namespace cxycg {

// What a change to one of the master lists came to, with the words the window shows for it
// (empty when there is nothing to say). Each window decides how to show them: in its balloon or
// in a message box.
struct ChangeResult {
    enum class Outcome {
        Done,
        Ignored, // nothing to do, or the user answered Cancel
        Refused, // a rule of the list says no
        Failed,  // the store could not do it; the message carries its words
    };

    Outcome outcome = Outcome::Ignored;
    QString message;

    static ChangeResult done(const QString &message = {}) { return {Outcome::Done, message}; }
    static ChangeResult ignored() { return {Outcome::Ignored, {}}; }
    static ChangeResult refused(const QString &message) { return {Outcome::Refused, message}; }
    static ChangeResult failed(const QString &message) { return {Outcome::Failed, message}; }

    bool isDone() const { return outcome == Outcome::Done; }
};

} // namespace cxycg
