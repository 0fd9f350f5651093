// The catalogue of quantities as the module's attribute QUANTITIES.
#pragma once

#include <pybind11/pybind11.h>

void AddQuantityCatalogue(pybind11::module_& module);
