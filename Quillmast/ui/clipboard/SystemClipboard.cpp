/*
 * Forwards each clipboard operation to the application's QClipboard, with MimeDataFormats
 * converting what is read and written.
 */
#include "Quillmast/ui/clipboard/SystemClipboard.h"

#include "Quillmast/ui/clipboard/MimeDataFormats.h"

#include <QClipboard>
#include <QGuiApplication>

ClipboardFormats SystemClipboard::read() const
{
    return MimeDataFormats::fromMimeData(QGuiApplication::clipboard()->mimeData());
}

QString SystemClipboard::plainText() const
{
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::write(const ClipboardFormats& formats)
{
    // The clipboard takes ownership of the new object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(MimeDataFormats::toMimeData(formats));
}

void SystemClipboard::clear()
{
    QGuiApplication::clipboard()->clear();
}
