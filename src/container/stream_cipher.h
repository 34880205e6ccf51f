#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "container/memory_stream.h"

namespace qm::container {

// A key that cannot be scheduled, or padding that cannot be removed.
class ECipherError : public std::runtime_error {
public:
    explicit ECipherError(const std::string& message) : std::runtime_error(message) {}
};

// Whether EncipherStream with this key really enciphers: false for a key
// that cannot be scheduled and for a weak one, which leaves the bytes as
// they are.
bool KeyEnciphers(std::string_view key);

// Pads the stream and enciphers all of it in place, block by block without
// chaining. An empty stream, or a weak key, leaves the stream unchanged. Only
// the first (key length mod 256) key bytes are used; when that is 0 the key
// cannot be used and ECipherError is raised.
void EncipherStream(TMemoryStream& stream, std::string_view key);

// Deciphers every whole block in place and removes the padding; the inverse
// of EncipherStream under the same key. Raises ECipherError for an unusable
// key or a padding count larger than the stream.
void DecipherStream(TMemoryStream& stream, std::string_view key);

}  // namespace qm::container
