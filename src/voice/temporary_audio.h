#pragma once

#include <QByteArray>
#include <QString>

namespace cxycg {

// Writes the audio into a new file of the temporary directory (TMPDIR when set) named prefix + 8
// characters from the system's random source + suffix, readable by the user alone. A file is
// always created anew, never opened over an existing name. The path, or empty on failure.
QString writeTemporaryAudio(const QByteArray &audio, const QString &prefix, const QString &suffix);

} // namespace cxycg
