// The catalogue of quantities for the page: md.quantities() gives every quantity md2d
// measures as {key, label, unit, shownUnit, scale, digits, description, show, summary}, in the
// catalogue's order (the summary's rows first).
#include "Quantities.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <string_view>
#include <variant>

namespace {

using emscripten::val;

std::string Text(std::string_view text) { return std::string(text); }

val QuantityList() {
    val list = val::array();
    for (const md2d::Quantity& q : md2d::Quantities()) {
        val entry = val::object();
        entry.set("key", Text(q.Key));
        entry.set("label", Text(q.Label));
        entry.set("unit", Text(q.Unit));
        entry.set("shownUnit", Text(q.ShownUnit));
        entry.set("scale", q.Scale);
        entry.set("digits", q.Digits);
        entry.set("description", Text(q.Description));
        entry.set("show", Text(md2d::ShownName(q.Show)));
        entry.set("summary", !std::holds_alternative<std::monostate>(q.Summary));
        list.call<void>("push", entry);
    }
    return list;
}

}  // namespace

EMSCRIPTEN_BINDINGS(md2d_catalogue) { emscripten::function("quantities", &QuantityList); }
