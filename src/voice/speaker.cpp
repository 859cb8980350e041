#include "voice/speaker.h"

#include "voice/offline_voice.h"
#include "voice/temporary_audio.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <optional>

namespace cxycg {

struct VoiceSpeaker::Preparation {
    struct Text {
        quint64 number = 0;
        QString text;
        SpeechService service;
    };

    std::atomic<quint64> latest{0};
    std::mutex mutex;
    std::optional<Text> waiting; // the newest text not yet taken up by the worker
    bool workerRunning = false;
};

namespace {

// The audio file of a text: the service's MP3 when it answers, else the offline voice's WAV;
// empty when the text was outdated before its audio was made.
QString prepareAudio(const SpeechService &service, const QString &text,
                     const std::function<bool()> &stillWanted, bool *online)
{
    const QByteArray mp3 = fetchSpeech(service, text, stillWanted);
    *online = !mp3.isEmpty();
    if (*online)
        return writeTemporaryAudio(mp3, QStringLiteral("baidu_yuyin_"), QStringLiteral(".mp3"));
    if (!stillWanted())
        return {};
    return writeTemporaryAudio(wavOf(synthesizeOffline(text)), QStringLiteral("cxycg_voice_"),
                               QStringLiteral(".wav"));
}

} // namespace

VoiceSpeaker::VoiceSpeaker(std::function<SpeechService()> service, AudioPlayer &player,
                           QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_player(player),
      m_preparation(std::make_shared<Preparation>())
{}

void VoiceSpeaker::say(const QString &text)
{
    const std::shared_ptr<Preparation> preparation = m_preparation;
    const quint64 number = ++preparation->latest;
    {
        const std::lock_guard<std::mutex> lock(preparation->mutex);
        preparation->waiting =
            Preparation::Text{number, text, m_service ? m_service() : SpeechService()};
        if (preparation->workerRunning)
            return;
        preparation->workerRunning = true;
    }
    QPointer<VoiceSpeaker> self(this);
    // The worker holds copies only; it comes back through the application object, and the
    // speaker is looked at there, on the user-interface thread, where it would be destroyed.
    QThreadPool::globalInstance()->start([self, preparation] {
        for (;;) {
            Preparation::Text next;
            {
                const std::lock_guard<std::mutex> lock(preparation->mutex);
                if (!preparation->waiting) {
                    preparation->workerRunning = false;
                    return;
                }
                next = std::move(*preparation->waiting);
                preparation->waiting.reset();
            }
            const quint64 number = next.number;
            const auto stillWanted = [&preparation, number] {
                return preparation->latest == number;
            };
            bool online = false;
            const QString path = prepareAudio(next.service, next.text, stillWanted, &online);
            if (path.isEmpty())
                continue;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, number, text = next.text, path, online] {
                    if (self)
                        self->deliver(number, text, path, online);
                    else
                        QFile::remove(path);
                },
                Qt::QueuedConnection);
        }
    });
}

void VoiceSpeaker::deliver(quint64 number, const QString &text, const QString &path, bool online)
{
    if (number != m_preparation->latest) {
        QFile::remove(path);
        return;
    }
    m_player.play(path, [path] { QFile::remove(path); });
    emit handedToPlayer(text, online);
}

} // namespace cxycg
