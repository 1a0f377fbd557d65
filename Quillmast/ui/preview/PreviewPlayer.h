#pragma once

#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

// A sound or film in the preview: the picture, a play/pause button and a
// position bar. Playback starts only when the user asks for it.
class PreviewPlayer : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewPlayer(const QString& path, QWidget* parent = nullptr);
    ~PreviewPlayer() override;

    QMediaPlayer* player() const { return m_player; }
    void pause();

private:
    void togglePlayback();

    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoWidget* m_video;
    QToolButton* m_playButton;
    QSlider* m_position;
};
