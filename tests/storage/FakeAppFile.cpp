#include "storage/FakeAppFile.h"

#include "services/http/HttpError.h"

#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "vexo/VEXODoc.h"

#include <fstream>

namespace orvanta::test {

namespace {

class FakeFactory final : public AppFileFactory {
public:
    std::shared_ptr<AppFile> root() override { return std::make_shared<FakeAppFile>("Fake"); }
    void authenticateFromVc(std::shared_ptr<ui::ViewController>, AuthenticateCompletion completion) override
    {
        platform::MainQueue::main().async([completion] { completion(std::nullopt); });
    }
    void logOut() override { }
};

}  // namespace

FakeAppFile::Store& FakeAppFile::store()
{
    static Store store;
    return store;
}

void FakeAppFile::resetStore()
{
    store() = Store {};
}

void FakeAppFile::registerArchiveClass()
{
    platform::KeyedUnarchiver::registerClass(ClassName, [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::Archivable> {
        auto path = coder.decodeString("PathKey");
        if (!path)
            return nullptr;
        return std::make_shared<FakeAppFile>(*path, AppFileType(coder.decodeInt64("TypeKey")));
    });
}

FakeAppFile::FakeAppFile(std::string displayPath, AppFileType type)
    : displayPath_(std::move(displayPath))
    , type_(type)
{
}

std::string FakeAppFile::typeStr() const
{
    switch (type_) {
    case AppFileTypeLocal:
        return "file";
    case AppFileTypeBox:
        return "box";
    case AppFileTypeDropbox:
        return "dropbox";
    case AppFileTypeGoogleDrive:
        return "googledocs";
    }
    return "";
}

int FakeAppFile::docType() const
{
    return vexo::VEXODoc::docTypeFromFileExtension(displayPath_);
}

AppFileFactory& FakeAppFile::factory() const
{
    static FakeFactory factory;
    return factory;
}

void FakeAppFile::enumerateDir(EnumerateCompletion completion)
{
    platform::MainQueue::main().async([completion] { completion({}, std::nullopt); });
}

AppFileRef FakeAppFile::childWithName(const std::string& name)
{
    return std::make_shared<FakeAppFile>(platform::Path::appendingPathComponent(displayPath_, name), type_);
}

void FakeAppFile::finish(const Transfer& transfer, bool ok)
{
    const std::string& displayPath_ = transfer.remotePath;
    if (ok && transfer.upload) {
        auto bytes = platform::FileManager::defaultManager().contentsAtPath(transfer.localPath);
        ok = bytes.has_value();
        if (ok)
            store().contents[displayPath_] = std::string(bytes->begin(), bytes->end());
    } else if (ok) {
        auto found = store().contents.find(displayPath_);
        ok = found != store().contents.end()
            && platform::FileManager::defaultManager().createFileAtPath(transfer.localPath, found->second);
        if (!ok)
            platform::FileManager::defaultManager().createFileAtPath(transfer.localPath, std::string("partial"));
    }
    if (auto file = transfer.file.lock())
        file->setLastTransferError(ok ? std::nullopt : store().failure);
    transfer.progress(100, ok ? TransferStateSucceeded : TransferStateFailed);
}

void FakeAppFile::cancelTransfers()
{
    store().cancelled.push_back(displayPath_);
    auto& pending = store().pending;
    for (std::size_t i = 0; i < pending.size();) {
        if (pending[i].file.lock().get() != this) {
            ++i;
            continue;
        }
        Transfer transfer = std::move(pending[i]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        setLastTransferError(services::http::HttpError::make(services::http::HttpError::Cancelled));
        platform::MainQueue::main().async([transfer] { transfer.progress(100, TransferStateFailed); });
    }
}

void FakeAppFile::finishPending(bool ok, std::size_t index)
{
    auto& pending = store().pending;
    if (index >= pending.size())
        return;
    Transfer transfer = std::move(pending[index]);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
    finish(transfer, ok);
}

void FakeAppFile::startTransfer(const std::string& localPath, TransferProgress progress, bool upload)
{
    ++(upload ? store().uploads : store().downloads);
    Transfer transfer { displayPath_, localPath, std::move(progress), upload, weak_from_this() };
    if (store().holdTransfers) {
        store().pending.push_back(std::move(transfer));
        return;
    }
    platform::MainQueue::main().async([transfer] {
        transfer.progress(50, TransferStateInProgress);
        finish(transfer, !store().failTransfers);
    });
}

void FakeAppFile::updateFromLocalFile(const std::string& localPath, TransferProgress progress)
{
    startTransfer(localPath, std::move(progress), true);
}

void FakeAppFile::copyToLocalFile(const std::string& localPath, TransferProgress progress)
{
    startTransfer(localPath, std::move(progress), false);
}

void FakeAppFile::deleteFileOnCompletion(DeleteCompletion completion)
{
    bool ok = store().contents.erase(displayPath_) > 0;
    setLastTransferError(ok ? std::nullopt : store().failure);
    platform::MainQueue::main().async([completion, ok] { completion(ok); });
}

bool FakeAppFile::isEqual(const AppFile& other) const
{
    auto* fake = dynamic_cast<const FakeAppFile*>(&other);
    return fake && fake->type_ == type_ && fake->displayPath_ == displayPath_;
}

std::size_t FakeAppFile::hash() const
{
    return std::hash<std::string> {}(displayPath_);
}

AppFileRef FakeAppFile::copy() const
{
    return std::make_shared<FakeAppFile>(*this);
}

void FakeAppFile::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeString("PathKey", displayPath_);
    coder.encodeInt64("TypeKey", type_);
}

}  // namespace orvanta::test
