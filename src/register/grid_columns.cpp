/*
 * Column titles come from the display table's field labels, with PROBA_ODCZYTU given its own text.
 */
#include "register/grid_columns.h"

#include "register/vehicle_fields.h"

namespace serwer {

std::string_view GridColumnTitleText(VehicleField field) {
    if (field == VehicleField::PROBA_ODCZYTU) {
        return "Proba odczytu";
    }
    return FieldLabel(field, VehicleTable::Display);
}

}  // namespace serwer
