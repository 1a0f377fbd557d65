/*
 * Plays one local sound or film in a widget. The button and the slider send commands to the media
 * player, and the player's signals in turn update the slider's range and position and the button's
 * icon. Because the button follows the playback state rather than the clicks, a pause() from
 * outside changes it too.
 */
#include "Quillmast/ui/preview/PreviewPlayer.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

PreviewPlayer::PreviewPlayer(const QString& path, QWidget* parent)
    : QWidget(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
    , m_video(new QVideoWidget(this))
    , m_playButton(new QToolButton(this))
    , m_position(new QSlider(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("previewPlayer"));
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);
    m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_playButton->setAccessibleName(QStringLiteral("Play"));
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_playButton);
    controls->addWidget(m_position, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_video, 1);
    layout->addLayout(controls);
    connect(m_playButton, &QToolButton::clicked, this, &PreviewPlayer::togglePlayback);
    // The slider counts in the player's own milliseconds: a 90-second film gives a range of 0 to
    // 90000.
    connect(m_player, &QMediaPlayer::durationChanged, m_position,
            [this](qint64 duration) { m_position->setRange(0, int(duration)); });
    // While the user holds the handle, playback must not pull it away.
    connect(m_player, &QMediaPlayer::positionChanged, m_position, [this](qint64 position) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(position));
    });
    // sliderMoved comes from dragging, not from setValue(), so the position updates above never
    // seek the player back.
    connect(m_position, &QSlider::sliderMoved, m_player,
            [this](int position) { m_player->setPosition(position); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        const bool playing = state == QMediaPlayer::PlayingState;
        m_playButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
        m_playButton->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    });
    // Set last, so that the signals the new source causes find their connections in place.
    m_player->setSource(QUrl::fromLocalFile(path));
}

PreviewPlayer::~PreviewPlayer()
{
    // The outputs are child objects and still exist here; the base destructor deletes them later.
    m_player->stop();
}

void PreviewPlayer::pause()
{
    m_player->pause();
}

void PreviewPlayer::togglePlayback()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}
