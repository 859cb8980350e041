/*
 * Plays one file at a time through Qt Multimedia; starting a new file, reaching the end, failing
 * or being destroyed each runs the previous file's callback once.
 */
#pragma once

#include "voice/speaker.h"

#include <QObject>
#include <functional>

class QAudioOutput;
class QMediaPlayer;

namespace cxycg {

// Plays through Qt Multimedia on the default audio output.
class MediaAudioPlayer : public QObject, public AudioPlayer {
    Q_OBJECT

public:
    explicit MediaAudioPlayer(QObject *parent = nullptr);
    ~MediaAudioPlayer() override;

    void play(const QString &path, std::function<void()> finished) override;

private:
    void makePlayer();
    void finishCurrent();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    // Cleared before it is called, so each callback runs at most once.
    std::function<void()> m_finished;
};

} // namespace cxycg
