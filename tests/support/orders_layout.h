// The fields of DEMOLIB/ORDERS as the CSV tests read and write them: a
// packed order number and amount around a character name, then a date.
#pragma once

#include "operations/field_layout.h"

namespace velmora::testing {

inline const FieldLayout kOrdersLayout = {
    {"ORDNO", 'P', 4, 7, 0, ""},
    {"CUSTNAME", 'A', 12, 0, 0, ""},
    {"AMOUNT", 'P', 6, 11, 2, ""},
    {"ORDDATE", 'L', 10, 0, 0, ""},
};

}  // namespace velmora::testing
