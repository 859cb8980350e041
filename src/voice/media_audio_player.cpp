#include "voice/media_audio_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace cxycg {

MediaAudioPlayer::MediaAudioPlayer(QObject *parent) : QObject(parent) {}

MediaAudioPlayer::~MediaAudioPlayer()
{
    if (m_player)
        m_player->stop();
    finishCurrent();
}

void MediaAudioPlayer::play(const QString &path, std::function<void()> finished)
{
    if (m_player)
        m_player->stop();
    finishCurrent();
    m_finished = std::move(finished);
    // Without an output device nothing can be heard, and Qt 6.4's FFmpeg backend would crash
    // writing to the missing device: the file counts as played at once.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        QTimer::singleShot(0, this, [this] { finishCurrent(); });
        return;
    }
    if (!m_player)
        makePlayer();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

// The media player brings Qt's FFmpeg backend and some fifty libraries with it, about 11 MB
// resident: it is made for the first file there is a device to play on, not for a window that
// may never speak.
void MediaAudioPlayer::makePlayer()
{
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                    finishCurrent();
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { finishCurrent(); });
}

void MediaAudioPlayer::finishCurrent()
{
    // Taken out first: the callback may start the next file.
    auto finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished)
        finished();
}

} // namespace cxycg
