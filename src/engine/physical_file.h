#pragma once

#include "engine/abstract_file.h"

namespace qm::engine {

// Engine error code for an operating-system error number.
int EngineCodeForErrno(int error);

// A disk file behind the same interface as a memory file. The descriptor is
// opened with the first handle and closed with the last; a temporary file is
// removed from disk at its last close.
class TPhysicalFile final : public TAbstractFile {
public:
    explicit TPhysicalFile(std::string path) : TAbstractFile(std::move(path)) {}
    ~TPhysicalFile() override;

    // Opens (or, with `create`, creates or empties) the disk file; 0 or a
    // negated engine error code.
    int OpenOnDisk(bool create);

    int SetFileName(const std::string& name) override;
    int RemoveFile() override;
    bool IsMemoryFile() const override { return false; }
    std::int64_t Size() const override;
    // Asks the operating system to write the file's data through to disk.
    void Flush() const;

protected:
    void Truncate() override;
    std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
    std::int32_t WriteAt(std::int64_t position, const void* buffer, std::int32_t count) override;
    void CutAt(std::int64_t position) override;
    void Detach() override;

private:
    int fd_ = -1;
};

}  // namespace qm::engine
