#pragma once

#include "Quillmast/model/settings/FolderHandlerError.h"
#include "Quillmast/model/settings/FolderHandlerRegistry.h"

#include <QMutex>
#include <QWaitCondition>

namespace test {

// A desktop's folder handler in memory. It can refuse changes with an
// error, or take them without keeping them, as some desktops do.
class FakeFolderHandlerRegistry : public FolderHandlerRegistry
{
public:
    ~FakeFolderHandlerRegistry() override { release(); }

    // Until release(), asking for the default handler waits, as a slow desktop does.
    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_held = true;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_held = false;
        m_released.wakeAll();
    }

    std::optional<QString> defaultHandler() const override
    {
        QMutexLocker lock(&m_mutex);
        while (m_held)
            m_released.wait(&m_mutex);
        return current;
    }
    QStringList handlers() const override
    {
        QMutexLocker lock(&m_mutex);
        return installed;
    }
    QString displayName(const QString& desktopId) const override
    {
        QString name = desktopId;
        name.chop(8);
        return name.isEmpty() ? desktopId : name.at(0).toUpper() + name.mid(1);
    }
    void setDefault(const QString& desktopId) override
    {
        QMutexLocker lock(&m_mutex);
        if (refuses)
            throw FolderHandlerError(desktopId, QStringLiteral("mimeapps.list is read-only"));
        if (!ignoresChanges)
            current = desktopId;
    }
    void resetDefault() override
    {
        QMutexLocker lock(&m_mutex);
        if (!ignoresChanges)
            current = desktopDefault;
    }

    std::optional<QString> current;
    std::optional<QString> desktopDefault;
    QStringList installed;
    bool refuses = false;
    bool ignoresChanges = false;

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_released;
    bool m_held = false;
};

}  // namespace test
