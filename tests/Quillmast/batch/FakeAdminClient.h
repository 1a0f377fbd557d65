#pragma once

#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/admin/AdminError.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace test {

// A privileged helper that keeps what it was asked and answers as told:
// with failure set it throws that, else it runs the step (when given).
class FakeAdminClient : public AdminClient
{
public:
    bool available = true;
    std::optional<AdminError> failure;
    std::function<void(const QString& source, const QString& destination)> onTransfer;
    std::function<void(const QString& path)> onRemove;
    std::function<void(const QString& path)> onCreateDirectory;
    std::function<void(const QString& source, const QString& destination)> onCreateSymlink;
    QStringList calls;

    bool isAvailable() const override { return available; }
    QCoro::Task<> copyItem(QString source, QString destination, bool overwrite) override;
    QCoro::Task<> moveItem(QString source, QString destination, bool overwrite) override;
    QCoro::Task<> removeItem(QString path) override;
    QCoro::Task<> createDirectory(QString path) override;
    QCoro::Task<> createSymlink(QString source, QString destination) override;
};

}  // namespace test
