/*
 * Renders a PDF or plays a local media file through two Qt widgets that the caller places in its
 * own layout. Those widgets are parented to the caller's widget, while the document, its buffer,
 * the player and the audio output belong to this object. loadPdf and play each fill one half, and
 * stop empties both.
 */
#include "Quillmast/ui/viewer/QuickLookMedia.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QUrl>
#include <QVideoWidget>

QuickLookMedia::QuickLookMedia(QWidget* parent)
    : QObject(parent)
    , m_document(new QPdfDocument(this))
    , m_pdfBytes(new QBuffer(this))
    , m_pdf(new QPdfView(parent))
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
    , m_video(new QVideoWidget(parent))
{
    m_pdf->setDocument(m_document);
    m_pdf->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);
}

QuickLookMedia::~QuickLookMedia()
{
    m_player->stop();
}

QWidget* QuickLookMedia::pdfWidget() const
{
    return m_pdf;
}

QWidget* QuickLookMedia::videoWidget() const
{
    return m_video;
}

bool QuickLookMedia::loadPdf(const QByteArray& bytes)
{
    // The document closes before its buffer changes, because it reads from that buffer on demand;
    // setData in turn needs the buffer closed.
    m_document->close();
    m_pdfBytes->close();
    m_pdfBytes->setData(bytes);
    m_pdfBytes->open(QIODevice::ReadOnly);
    m_document->load(m_pdfBytes);
    return m_document->status() == QPdfDocument::Status::Ready;
}

void QuickLookMedia::play(const QString& path)
{
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void QuickLookMedia::stop()
{
    m_player->stop();
    // An empty source also makes the player drop the file, beyond halting playback.
    m_player->setSource(QUrl());
    m_document->close();
    m_pdfBytes->close();
    m_pdfBytes->setData(QByteArray());
}

bool QuickLookMedia::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}
