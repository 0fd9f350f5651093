// md2d.QUANTITIES: the catalogue of what md2d measures, for Python. A dict from each key (as
// in run.summary() and the summary table) to a dict of its label, unit, description, how it is
// shown and whether the summary has a row for it, in the catalogue's order.
#include "md2d_catalogue.h"

#include "Quantities.h"

#include <string>
#include <variant>

namespace py = pybind11;

namespace {

py::str Str(std::string_view text) { return py::str(text.data(), text.size()); }

}  // namespace

void AddQuantityCatalogue(py::module_& module) {
    py::dict quantities;
    for (const md2d::Quantity& q : md2d::Quantities()) {
        py::dict entry;
        entry["label"] = Str(q.Label);
        entry["unit"] = Str(q.Unit);
        entry["description"] = Str(q.Description);
        entry["shown"] = Str(md2d::ShownName(q.Show));
        entry["in_summary"] = !std::holds_alternative<std::monostate>(q.Summary);
        quantities[Str(q.Key)] = entry;
    }
    module.attr("QUANTITIES") = quantities;
}
