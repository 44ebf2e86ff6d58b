/*
 * Holds the two admission checks for status records: a registration field made of one repeated
 * byte is refused, and the admission list is matched after both sides go through the same
 * conversion to code page 1250 and upper-casing.
 */
#include "register/admission.h"

#include <algorithm>

#include "platform/cp1250.h"

namespace serwer {
namespace {

// The list items and the number asked about both pass through here, so the set is filled and
// searched with the same upper-cased code page 1250 bytes.
std::string UpperCp1250(std::string_view utf8) {
    return UpperCaseCp1250(Utf8ToCp1250(utf8));
}

}  // namespace

AdmissionList::AdmissionList(std::vector<std::string> items) : items_(std::move(items)) {
    for (const auto& item : items_) {
        // An empty item keeps the list non-empty but admits nothing, not even an empty number.
        if (!item.empty()) {
            upperCp1250_.insert(UpperCp1250(item));
        }
    }
}

bool AdmissionList::Contains(std::string_view registration) const {
    return upperCp1250_.contains(UpperCp1250(registration));
}

bool CzPoprawnyNumer(std::span<const std::uint8_t> registrationField) {
    if (registrationField.size() < 2) {
        return false;
    }
    const auto first = registrationField.front();
    return std::any_of(registrationField.begin() + 1, registrationField.end(),
                       [first](std::uint8_t b) { return b != first; });
}

bool CzPoprawnyNumer(std::string_view registrationField) {
    return CzPoprawnyNumer(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(registrationField.data()), registrationField.size()));
}

bool IsOnAdmissionList(std::string_view registration, const AdmissionList& list) {
    return list.IsEmpty() || list.Contains(registration);
}

}  // namespace serwer
