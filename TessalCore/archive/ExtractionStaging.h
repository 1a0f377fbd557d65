#pragma once

#include <QString>

// The private folder one extraction unpacks into: a fresh, hidden 0700
// folder inside the destination, so the tool never writes into the
// destination itself and placing its items there is a rename on one volume.
// The folder goes with the object, with whatever is still in it; no other
// run's folder is touched.
class ExtractionStaging
{
public:
    // Throws PlatformException naming destination when the folder cannot be made.
    explicit ExtractionStaging(const QString& destination);
    ~ExtractionStaging();
    ExtractionStaging(const ExtractionStaging&) = delete;
    ExtractionStaging& operator=(const ExtractionStaging&) = delete;

    const QString& path() const { return m_path; }
    // What the files in the folder hold so far, links not followed: how far
    // a running tool has unpacked.
    qint64 stagedBytes() const;

private:
    QString m_path;
};
