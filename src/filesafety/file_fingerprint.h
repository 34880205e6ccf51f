#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <span>

namespace qm::filesafety {

// What a document file was when the program last read or wrote it: enough
// to tell later whether someone else has changed it since. The file's
// identity and times settle most questions at once; the hash of its bytes
// settles the rest, so that a file touched or copied back unchanged does
// not count as changed.
struct TFileFingerprint {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNanoseconds = 0;
    // When the state above was read (system clock): a file changed within
    // the clock's granularity of that moment may be changed again without
    // its time moving on, so its state alone proves nothing.
    std::int64_t TakenNanoseconds = 0;
    std::array<std::uint8_t, 32> Hash{};
};

// Where a file stands, from the system alone; Exists is false when there is
// no file there. The hash is left empty.
TFileFingerprint StatFile(const std::filesystem::path& path);

// The fingerprint of `bytes` read from or written to `path`, with the file
// as `statted` found it. Reading takes the file's state before its bytes,
// so that a change in between shows as a difference later rather than
// hiding.
TFileFingerprint FingerprintOf(const TFileFingerprint& statted,
                               std::span<const std::uint8_t> bytes);

// FingerprintOf on a thread of its own, for the caller to go on with other
// work meanwhile; `bytes` must stay as they are until the result is taken.
std::future<TFileFingerprint> FingerprintAlongside(const TFileFingerprint& statted,
                                                   std::span<const std::uint8_t> bytes);

// Reads the whole file.
TFileFingerprint TakeFingerprint(const std::filesystem::path& path);

enum class TDiskState {
    Unchanged,
    // Another program wrote the file.
    Changed,
    // The file was deleted or moved away.
    Missing,
};

// Compares the file as it is now with what was remembered. A file whose
// identity or times differ but whose bytes are the same counts as unchanged,
// and `remembered` then takes its new state, so that the next check is quick
// again; so does one remembered too soon after it was written to trust its
// state. A remembered file that did not exist compares as unchanged while
// there is still none.
TDiskState CompareWithDisk(const std::filesystem::path& path, TFileFingerprint& remembered);

}  // namespace qm::filesafety
