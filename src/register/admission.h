#pragma once
// The two tests a status record passes before it may change the vehicle table: a plausible
// registration field, then the admission list of the settings file.
//
// Texts are UTF-8. Registration numbers come from the units as code page 1250 and the list from
// the settings file in the same code page, so case is folded in that code page: "ł" matches "Ł".
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace serwer {

// The vehicles this server serves, filled once at start and only read afterwards, so connection
// threads share it without a lock. An empty item still makes the list non-empty, yet matches
// nothing: a list holding only "" admits no vehicle at all.
class AdmissionList {
public:
    AdmissionList() = default;
    explicit AdmissionList(std::vector<std::string> items);

    const std::vector<std::string>& Items() const { return items_; }
    bool IsEmpty() const { return items_.empty(); }
    // Compared without regard to case.
    bool Contains(std::string_view registration) const;

private:
    std::vector<std::string> items_;
    std::unordered_set<std::string> upperCp1250_;
};

// False when the 8-byte registration field, zero bytes included, is one byte repeated (eight
// zeros, eight 0xFF, eight blanks) or shorter than two bytes.
bool CzPoprawnyNumer(std::span<const std::uint8_t> registrationField);
bool CzPoprawnyNumer(std::string_view registrationField);

// True when the list is empty or holds the registration number (trimmed text, UTF-8).
bool IsOnAdmissionList(std::string_view registration, const AdmissionList& list);

}  // namespace serwer
