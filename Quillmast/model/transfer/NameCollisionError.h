#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Two or more entries of one source folder would land on one name in the
// destination folder, after its Unicode normalisation or its letter-case
// folding; transferring both would leave only one of them.
class NameCollisionError : public QuillmastError
{
public:
    NameCollisionError(QString sourceFolder, QStringList names, QString destinationFolder);

    const QString& sourceFolder() const { return m_sourceFolder; }
    const QStringList& names() const { return m_names; }
    const QString& destinationFolder() const { return m_destinationFolder; }

    QString errorDescription() const override;
    QString subject() const override { return m_destinationFolder; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_sourceFolder;
    QStringList m_names;
    QString m_destinationFolder;
    QByteArray m_what;
};
