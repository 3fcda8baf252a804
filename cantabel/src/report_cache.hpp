#pragma once
// Reports repeat themselves every second, covers included (up to 14 MB of base64 each), so the encoded
// covers and the serialised records of the last reports are kept and reused while they stay the same.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace cantabel {

// The cached base64 text of the thumbnail known by `identity`, if any.
[[nodiscard]] bool FindCover(const std::string& identity, std::string& base64);
void KeepCover(const std::string& identity, const std::string& base64);

// The compact text of an array of records; a record equal to one of the last report reuses its text.
// Raises what the serialiser raises (invalid UTF-8).
[[nodiscard]] std::string SerializeRecords(nlohmann::json records);

// Frees what is kept; done when the registration ends and at unload.
void ClearReportCache() noexcept;
void DestroyReportCache() noexcept;

}  // namespace cantabel
