/*
 * Takes the 127-byte status record out of the unescaped status text. A record in the newer layout
 * is rebuilt into the older layout that the decoders read.
 */
#include "protocol/status_record.h"

#include <algorithm>

namespace serwer {

TStatusRecord ConvertStatusRecord(const TNewStatusRecord& source) {
    namespace oldf = status_field;
    namespace newf = new_status_field;
    TStatusRecord result;  // all zero, the variant marker included
    const auto& in = source.bytes;
    auto& out = result.bytes;
    // Bytes 0..42 are the same in both layouts. The fuel and mileage bytes then move to 47, 48, 51
    // and 52. Every other byte, the marker at 53 included, stays zero, so a converted record reads
    // as the older layout.
    std::copy_n(in.begin(), newf::kSharedPrefixSize, out.begin());
    out[oldf::kFuelSensorType] = in[newf::kFuelSensorType];
    out[oldf::kFuelReading] = in[newf::kFuelReading];
    out[oldf::kMileage] = in[newf::kMileage];
    out[oldf::kMileage + 1] = in[newf::kMileage + 1];
    return result;
}

std::optional<TakenStatusRecord> TakeStatusRecord(std::string_view unescapedText) {
    if (unescapedText.size() != kStatusTextSize) {
        return std::nullopt;
    }
    StatusRecordBytes bytes;
    // Only the first 127 bytes are copied; the 128th, the "$", is not examined.
    std::transform(unescapedText.begin(), unescapedText.begin() + kStatusRecordSize, bytes.begin(),
                   [](char c) { return std::uint8_t(c); });
    // A zero marker means the older layout, which is taken as it is.
    if (bytes[status_field::kVariantMarker] == 0) {
        return TakenStatusRecord{TStatusRecord{bytes}, StatusLayout::Old};
    }
    return TakenStatusRecord{ConvertStatusRecord(TNewStatusRecord{bytes}), StatusLayout::New};
}

std::string RawRegistration(const TStatusRecord& record) {
    const auto field =
        record.Field<status_field::kRegistration, status_field::kRegistrationWidth>();
    return std::string(field.begin(), field.end());
}

}  // namespace serwer
