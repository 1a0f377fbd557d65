/*
 * Works out on a pool worker what a file can be shown as, then brings the matching page of a
 * stacked widget to the front. setPath blanks the old preview at once, bumps the generation and
 * starts load, which awaits probe and applies its result if the generation still matches. The
 * worker fills a plain Probe and touches no widget. Content that cannot be opened or decoded, or
 * that has no viewer, ends on the info page.
 */
#include "Quillmast/ui/viewer/QuickLookView.h"

#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/model/preview/RegularFileDevice.h"
#include "Quillmast/model/preview/SpecialFileType.h"
#include "Quillmast/model/viewer/UniformTypes.h"
#include "Quillmast/ui/viewer/QuickLookMedia.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/TessalError.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// What a file is to a preview, worked out on a worker.
struct Probe
{
    // Starting at info lets readContent and probe return early at any failure and still leave a
    // result that can be shown.
    QuickLookView::Shown shown = QuickLookView::Shown::info;
    QImage image;
    QString text;
    QByteArray pdf;
    QString kind;
    qint64 size = 0;
    bool folder = false;
};

// The picture, PDF or text head of a regular file; a file that cannot be
// read shows as information.
void readContent(Probe& result, const QString& path, const QString& type)
{
    QFile file;
    try {
        RegularFileDevice::open(file, path);
    } catch (const TessalError&) {
        return;
    }
    if (UniformTypes::isImage(type)) {
        // The lowercased suffix is handed over as the format, so "photo.JPG" is read as "jpg".
        QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
        reader.setAutoTransform(true);
        result.image = reader.read();
        if (!result.image.isNull())
            result.shown = QuickLookView::Shown::image;
    } else if (UniformTypes::isPdf(type)) {
        // The size was taken from the file information before opening, so a PDF over the cap is
        // turned down without reading a byte of it.
        if (result.size <= QuickLookView::pdfSizeCap) {
            result.pdf = file.readAll();
            result.shown = QuickLookView::Shown::pdf;
        }
    } else if (UniformTypes::isAudioVisual(type)) {
        // The type alone decides here; the player opens the path itself later, so no media bytes
        // travel with the Probe.
        result.shown = QuickLookView::Shown::media;
    } else if (UniformTypes::isText(type)) {
        // The decoder keeps state, so a character cut by the read limit is held back instead of
        // turning into a replacement mark. With 65,536 bytes read, a three-byte character that
        // starts at offset 65,535 simply does not appear.
        QStringDecoder decoder(QStringDecoder::Utf8);
        result.text = decoder.decode(file.read(QuickLookView::textHead));
        result.shown = QuickLookView::Shown::text;
    }
}

Probe probe(const QString& path)
{
    Probe result;
    const QFileInfo info(path);
    result.folder = info.isDir();
    result.size = info.size();
    // A FIFO, socket or device is named as what it is, and never opened.
    const QString special = SpecialFileType::of(path);
    if (!special.isEmpty()) {
        result.kind = SpecialFileType::kindText(special);
        return result;
    }
    const QString type = result.folder ? QStringLiteral("inode/directory") : UniformTypes::typeFor(path);
    result.kind = QMimeDatabase().mimeTypeForName(type).comment();
    if (!result.folder)
        readContent(result, path, type);
    return result;
}

}  // namespace

QuickLookView::QuickLookView(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
    , m_empty(new QWidget(this))
    , m_picture(new QLabel(this))
    , m_text(new QPlainTextEdit(this))
    , m_info(new QWidget(this))
    , m_icon(new QLabel(m_info))
    , m_name(new QLabel(m_info))
    , m_kind(new QLabel(m_info))
    , m_size(new QLabel(m_info))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_picture->setAlignment(Qt::AlignCenter);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* info = new QVBoxLayout(m_info);
    info->addStretch();
    for (QLabel* label : {m_icon, m_name, m_kind, m_size}) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        info->addWidget(label);
    }
    info->addStretch();
    for (QWidget* widget : {m_empty, static_cast<QWidget*>(m_picture), static_cast<QWidget*>(m_text), m_info})
        m_stack->addWidget(widget);
}

QuickLookMedia& QuickLookView::media()
{
    if (!m_media) {
        // The two pages join the stack on first use, so code that wants to display one has to
        // fetch it through media().
        m_media = new QuickLookMedia(this);
        m_stack->addWidget(m_media->pdfWidget());
        m_stack->addWidget(m_media->videoWidget());
    }
    return *m_media;
}

QuickLookView::~QuickLookView() = default;

void QuickLookView::setPath(const QString& path)
{
    m_path = path;
    // Ties the coming load to this call. If file A starts as generation 5 and B follows as 6, A's
    // late result finds 6 in the view and is dropped.
    const quint64 generation = ++m_generation;
    if (m_media)
        m_media->stop();
    // With a null image resizeEvent returns early, so a resize during loading cannot rebuild the
    // previous picture.
    m_image = QImage();
    display(Shown::nothing, m_empty);
    if (!path.isEmpty())
        load(path, generation);
}

void QuickLookView::load(QString path, quint64 generation)
{
    QPointer<QuickLookView> self(this);
    // The lambda captures nothing and takes its values as parameters, which the coroutine frame
    // copies. Captures would live in the lambda object, a temporary that is gone once load
    // returns, while the coroutine is still waiting.
    [](QPointer<QuickLookView> self, QString path, quint64 generation) -> QCoro::Task<> {
        auto probing = onPreviewPool([path] { return probe(path); });
        const Probe found = co_await probing;
        // The view may have been destroyed during the wait, so self is tested before its
        // generation is read.
        if (!self || self->m_generation != generation)
            co_return;
        switch (found.shown) {
        case Shown::image: self->showImage(found.image); break;
        case Shown::text: self->showText(found.text); break;
        case Shown::pdf:
            // Bytes that do not parse as a PDF fall back to the info page, using the kind and size
            // the probe already collected.
            if (self->media().loadPdf(found.pdf)) {
                self->display(Shown::pdf, self->media().pdfWidget());
                break;
            }
            self->showInfo(path, found.kind, found.size, found.folder);
            break;
        case Shown::media:
            self->display(Shown::media, self->media().videoWidget());
            self->media().play(path);
            break;
        default: self->showInfo(path, found.kind, found.size, found.folder);
        }
        Q_EMIT self->previewReady();
    }(self, path, generation);
}

void QuickLookView::display(Shown shown, QWidget* widget)
{
    m_shown = shown;
    m_stack->setCurrentWidget(widget);
}

void QuickLookView::showImage(const QImage& image)
{
    // The full-size picture is kept so that every resize scales from the original and not from an
    // already shrunken copy.
    m_image = image;
    display(Shown::image, m_picture);
    // Called by hand to fit the picture now; the null event tells resizeEvent to skip the base
    // class.
    resizeEvent(nullptr);
}

void QuickLookView::showText(const QString& text)
{
    m_text->setPlainText(text);
    display(Shown::text, m_text);
}

void QuickLookView::showInfo(const QString& path, const QString& kind, qint64 size, bool folder)
{
    const QIcon icon = QFileIconProvider().icon(folder ? QFileIconProvider::Folder : QFileIconProvider::File);
    m_icon->setPixmap(icon.pixmap(128, 128));
    m_name->setText(QFileInfo(path).fileName());
    m_kind->setText(kind);
    m_size->setText(folder ? QString() : formatByteCount(size));
    display(Shown::info, m_info);
}

QStringList QuickLookView::infoLines() const
{
    return {m_name->text(), m_kind->text(), m_size->text()};
}

QString QuickLookView::text() const
{
    return m_text->toPlainText();
}

void QuickLookView::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    if (m_image.isNull())
        return;
    const QSize room = m_stack->size();
    // Pictures shrink but never grow: 1000 x 500 in a 400 x 400 area becomes 400 x 200, while 100
    // x 50 keeps its size.
    const QImage fitted = m_image.width() > room.width() || m_image.height() > room.height()
        ? m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : m_image;
    m_picture->setPixmap(QPixmap::fromImage(fitted));
}

void QuickLookView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // This unloads a PDF as well as stopping playback. m_path and m_shown keep their values, and a
    // new setPath is what loads content again.
    if (m_media)
        m_media->stop();
}
