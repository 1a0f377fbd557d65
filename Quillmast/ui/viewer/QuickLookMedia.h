#pragma once

#include <QWidget>

class QAudioOutput;
class QBuffer;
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

    // Whether the document loaded from its bytes, read off the GUI thread
    // beforehand, so only parsing runs here.
    bool loadPdf(const QByteArray& bytes);
    void play(const QString& path);
    void stop();
    bool isPlaying() const;

private:
    QPdfDocument* m_document;
    // What the document reads; it outlives the document's use of it.
    QBuffer* m_pdfBytes;
    QPdfView* m_pdf;
    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoWidget* m_video;
};
