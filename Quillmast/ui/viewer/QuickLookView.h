#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QuickLookMedia;

// Shows one file as a preview: a picture scaled to fit (its orientation
// applied), a PDF, a sound or a film that starts playing, the head of a text
// file; anything else, and a folder, as its icon, name, kind and size.
// Nothing without a file. What it shows is read off the GUI thread.
class QuickLookView : public QWidget
{
    Q_OBJECT

public:
    enum class Shown { nothing, image, pdf, media, text, info };

    // Bytes of a text file shown.
    static constexpr qint64 textHead = 64 * 1024;
    // A PDF is read whole before it is parsed; a larger one shows as info.
    static constexpr qint64 pdfSizeCap = 512LL * 1024 * 1024;

    explicit QuickLookView(QWidget* parent = nullptr);
    ~QuickLookView() override;

    // The file to show; empty shows nothing and stops what plays.
    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    Shown shown() const { return m_shown; }
    // What the info view shows, one line each: name, kind, size.
    QStringList infoLines() const;
    QString text() const;
    QSize imageSize() const { return m_image.size(); }

Q_SIGNALS:
    // The file's preview is in place (tests wait for it).
    void previewReady();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load(QString path, quint64 generation);
    void showImage(const QImage& image);
    void showInfo(const QString& path, const QString& kind, qint64 size, bool folder);
    void showText(const QString& text);
    void display(Shown shown, QWidget* widget);
    // Made on the first PDF or film: a media player is costly to start.
    QuickLookMedia& media();

    QString m_path;
    quint64 m_generation = 0;
    Shown m_shown = Shown::nothing;
    QImage m_image;
    QStackedWidget* m_stack;
    QWidget* m_empty;
    QLabel* m_picture;
    QPlainTextEdit* m_text;
    QWidget* m_info;
    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_kind;
    QLabel* m_size;
    QuickLookMedia* m_media = nullptr;
};
