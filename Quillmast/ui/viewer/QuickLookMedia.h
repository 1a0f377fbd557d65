#pragma once

#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QPdfDocument;
class QPdfView;
class QVideoWidget;

// The PDF and the audio-visual part of a preview: Qt Pdf's view, and a
// media player that starts on show and stops when the preview moves on.
class QuickLookMedia : public QObject
{
    Q_OBJECT

public:
    explicit QuickLookMedia(QWidget* parent);
    ~QuickLookMedia() override;

    QWidget* pdfWidget() const;
    QWidget* videoWidget() const;

    // Whether the document loaded.
    bool loadPdf(const QString& path);
    void play(const QString& path);
    void stop();
    bool isPlaying() const;

private:
    QPdfDocument* m_document;
    QPdfView* m_pdf;
    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoWidget* m_video;
};
