#pragma once

#include <nlohmann/json.hpp>

namespace qm::exchange {

// Objects keep their members in the order written, so that exports read
// as the format shows them.
using Json = nlohmann::ordered_json;

// The names of the exchange form, each written in one place.
namespace member {
inline constexpr const char* kTopics = "topics";
inline constexpr const char* kArticles = "articles";
inline constexpr const char* kId = "id";
inline constexpr const char* kCategory = "category";
inline constexpr const char* kLanguage = "language";
inline constexpr const char* kSource = "source";
inline constexpr const char* kUrl = "url";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kBody = "body";
inline constexpr const char* kText = "text";
}  // namespace member

}  // namespace qm::exchange
