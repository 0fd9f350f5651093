// md2d.QUANTITIES: the catalogue of what md2d measures, for Python. A dict from each key (as
// in run.summary() and the summary table) to a dict of its label, unit, description, how it is
// shown and whether the summary has a row for it, in the catalogue's order.
#include "md2d_catalogue.h"

#include "Quantities.h"

#include <string>
#include <variant>

namespace py = pybind11;

namespace {

const char* ShownName(md2d::Shown shown) {
    switch (shown) {
    case md2d::Shown::Average:
        return "average";
    case md2d::Shown::Count:
        return "count";
    case md2d::Shown::Judged:
        return "judged";
    case md2d::Shown::Value:
        break;
    }
    return "value";
}

py::str Str(std::string_view text) { return py::str(text.data(), text.size()); }

}  // namespace

void AddQuantityCatalogue(py::module_& module) {
    py::dict quantities;
    for (const md2d::Quantity& q : md2d::Quantities()) {
        py::dict entry;
        entry["label"] = Str(q.Label);
        entry["unit"] = Str(q.Unit);
        entry["description"] = Str(q.Description);
        entry["shown"] = ShownName(q.Show);
        entry["in_summary"] = !std::holds_alternative<std::monostate>(q.Summary);
        quantities[Str(q.Key)] = entry;
    }
    module.attr("QUANTITIES") = quantities;
}
