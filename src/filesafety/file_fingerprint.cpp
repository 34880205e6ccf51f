/*
 * Decides whether a file has changed since it was remembered, reading its bytes when its state
 * alone cannot settle the matter. A fingerprint is made in two steps: StatFile records the state,
 * and FingerprintOf adds the hash of the bytes to a copy of it, on the caller's thread or on
 * another. CompareWithDisk uses the first step alone where it can and both where it must, and
 * updates the caller's remembered fingerprint when the hashes agree.
 */
#include "filesafety/file_fingerprint.h"

#include <sys/stat.h>

#include <chrono>

#include "container/file_io.h"
#include "container/stream_error.h"
#include "engine/sha256.h"

namespace qm::filesafety {
namespace {

// Time stamps of some file systems step by two seconds.
constexpr std::int64_t kCoarsestClockStep = 2'000'000'000;

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool SameState(const TFileFingerprint& a, const TFileFingerprint& b) {
    return a.Exists == b.Exists && a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
           a.ModifiedNanoseconds == b.ModifiedNanoseconds;
}

}  // namespace

TFileFingerprint StatFile(const std::filesystem::path& path) {
    struct stat status {};
    TFileFingerprint fingerprint;
    // The clock is read before the stat call, so that a delay between the two makes the file look
    // more recently written, and CompareWithDisk then errs towards hashing.
    fingerprint.TakenNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
    // A stat that fails for some other reason, such as a folder that may not be searched, also
    // reports the file as absent.
    if (::stat(path.c_str(), &status) != 0)
        return fingerprint;
    fingerprint.Exists = true;
    fingerprint.Device = static_cast<std::uint64_t>(status.st_dev);
    fingerprint.Inode = static_cast<std::uint64_t>(status.st_ino);
    fingerprint.Size = static_cast<std::int64_t>(status.st_size);
    fingerprint.ModifiedNanoseconds = Nanoseconds(status.st_mtim);
    return fingerprint;
}

TFileFingerprint FingerprintOf(const TFileFingerprint& statted,
                               std::span<const std::uint8_t> bytes) {
    TFileFingerprint fingerprint = statted;
    fingerprint.Hash = engine::Sha256(bytes);
    return fingerprint;
}

std::future<TFileFingerprint> FingerprintAlongside(const TFileFingerprint& statted,
                                                   std::span<const std::uint8_t> bytes) {
    // Without std::launch::async the library could put the hashing off until the result is asked
    // for. The future's destructor waits for the thread to finish.
    return std::async(std::launch::async, [statted, bytes] { return FingerprintOf(statted, bytes); });
}

TFileFingerprint TakeFingerprint(const std::filesystem::path& path) {
    const TFileFingerprint statted = StatFile(path);
    if (!statted.Exists)
        return statted;
    const container::TMemoryStream bytes = container::ReadWholeFile(path);
    return FingerprintOf(statted, bytes.Bytes());
}

TDiskState CompareWithDisk(const std::filesystem::path& path, TFileFingerprint& remembered) {
    const TFileFingerprint now = StatFile(path);
    if (!now.Exists)
        return remembered.Exists ? TDiskState::Missing : TDiskState::Unchanged;
    // A file modified at 10 s and looked at at 11 s is racy, since 10 + 2 >= 11, and gets hashed
    // even when its state matches; looked at at 13 s, its state is believed.
    const bool racy =
        remembered.ModifiedNanoseconds + kCoarsestClockStep >= remembered.TakenNanoseconds;
    if (SameState(now, remembered) && !racy)
        return TDiskState::Unchanged;
    // There was no file to hash then, so one that has appeared since counts as changed without
    // being read.
    if (!remembered.Exists)
        return TDiskState::Changed;
    TFileFingerprint current;
    try {
        current = TakeFingerprint(path);
    } catch (const container::EFOpenError&) {
        // Gone between the two looks.
        return TDiskState::Missing;
    }
    if (current.Hash != remembered.Hash)
        return TDiskState::Changed;
    // This moves TakenNanoseconds on as well, so a file left alone for more than two seconds stops
    // being racy.
    remembered = current;
    return TDiskState::Unchanged;
}

}  // namespace qm::filesafety
