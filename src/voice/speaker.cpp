#include "voice/speaker.h"

#include "voice/offline_voice.h"
#include "voice/temporary_audio.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

namespace cxycg {

VoiceSpeaker::VoiceSpeaker(std::function<SpeechService()> service, AudioPlayer &player,
                           QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_player(player)
{}

void VoiceSpeaker::say(const QString &text)
{
    const quint64 number = ++m_latest;
    const SpeechService service = m_service ? m_service() : SpeechService();
    QPointer<VoiceSpeaker> self(this);
    // The worker holds copies only; it comes back through the application object, and the
    // speaker is looked at there, on the user-interface thread, where it would be destroyed.
    QThreadPool::globalInstance()->start([self, number, text, service] {
        const QByteArray mp3 = fetchSpeech(service, text);
        const bool online = !mp3.isEmpty();
        const QString path =
            online
                ? writeTemporaryAudio(mp3, QStringLiteral("baidu_yuyin_"), QStringLiteral(".mp3"))
                : writeTemporaryAudio(wavOf(synthesizeOffline(text)),
                                      QStringLiteral("cxycg_voice_"), QStringLiteral(".wav"));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, number, text, path, online] {
                if (self)
                    self->deliver(number, text, path, online);
                else if (!path.isEmpty())
                    QFile::remove(path);
            },
            Qt::QueuedConnection);
    });
}

void VoiceSpeaker::deliver(quint64 number, const QString &text, const QString &path, bool online)
{
    if (path.isEmpty())
        return;
    if (number != m_latest) {
        QFile::remove(path);
        return;
    }
    m_player.play(path, [path] { QFile::remove(path); });
    emit handedToPlayer(text, online);
}

} // namespace cxycg
