#include "JsonText.h"

#include <algorithm>
#include <set>
#include <vector>

namespace md2d {

namespace {

// The document as text: nlohmann-json writes every number, text and key; the layout puts each
// field of an object on its own line and packs the numbers of a list into lines of at most
// LineWidth characters, so that a file of 500 particles stays a few hundred lines long.
constexpr std::size_t LineWidth = 100;

std::string Scalar(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::size_t Column(const std::string& out) {
    const std::size_t newline = out.rfind('\n');
    return newline == std::string::npos ? out.size() : out.size() - newline - 1;
}

// A scalar, or a short list of scalars such as an [x, y] pair, on one line; empty otherwise.
std::string Inline(const Json& value) {
    if (!value.is_structured() || value.empty())
        return Scalar(value);
    if (!value.is_array() ||
        std::any_of(value.begin(), value.end(), [](const Json& e) { return e.is_structured(); }))
        return {};
    std::string line = "[";
    for (std::size_t k = 0; k < value.size(); ++k)
        line.append(k == 0 ? "" : ", ").append(Scalar(value[k]));
    line += "]";
    return line;
}

void Layout(const Json& value, std::size_t indent, std::string& out) {
    const std::string inner(indent + 2, ' ');
    if (value.is_object() && !value.empty()) {
        out += "{";
        const char* separator = "\n";
        for (auto field = value.begin(); field != value.end(); ++field) {
            out.append(separator).append(inner).append(Scalar(field.key())).append(": ");
            Layout(field.value(), indent + 2, out);
            separator = ",\n";
        }
        out.append("\n").append(indent, ' ').append("}");
        return;
    }
    if (!value.is_array() || value.empty()) {
        // A number, text, {} or []: one piece, on the line however long it is.
        out += Scalar(value);
        return;
    }
    if (const std::string line = Inline(value);
        !line.empty() && Column(out) + line.size() <= LineWidth) {
        out += line;
        return;
    }
    // A list: short entries packed into lines, longer ones on lines of their own.
    out.append("[\n").append(inner);
    bool lineHasEntries = false;
    for (const Json& entry : value) {
        const std::string text = Inline(entry);
        if (text.empty() || text.size() > LineWidth / 2) {
            if (lineHasEntries)
                out.append(",\n").append(inner);
            Layout(entry, indent + 2, out);
        } else {
            if (lineHasEntries)
                out += Column(out) + 2 + text.size() + 1 > LineWidth ? ",\n" + inner : ", ";
            out += text;
        }
        lineHasEntries = true;
    }
    out.append("\n").append(indent, ' ').append("]");
}

// A pass over the text without building anything: stops at the first syntax error, the first
// level of nesting beyond the limit, or the first key repeated within one object, so that the
// parse that builds the document meets none of them.
class Precheck final : public nlohmann::json_sax<Json> {
public:
    Precheck(std::string_view text, int depthLimit) : text_(text), depthLimit_(depthLimit) {}

    const std::string& Problem() const { return problem_; }

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }

    bool start_object(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return Close(); }

    bool key(string_t& key) override {
        Frame& frame = frames_.back();
        if (!frame.keys.insert(key).second) {
            problem_ = "the key " + Quoted(key) + " appears twice in " +
                       (frames_.size() == 1 ? std::string("the document") : Quoted(Path()));
            return false;
        }
        frame.key = key;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const Json::exception& error) override {
        if (error.id == 406) {  // out_of_range: a number beyond the double range
            problem_ = "a number beyond the range of a double at " + PlaceOf(text_, position - 1);
        } else if (position > text_.size()) {
            problem_ = "the text ends before the JSON document does";
        } else {
            const std::size_t at = position > 0 ? position - 1 : 0;
            std::string near = lastToken.substr(lastToken.size() > 20 ? lastToken.size() - 20 : 0);
            problem_ = "not valid JSON at " + PlaceOf(text_, at);
            // The parser spells control characters "<U+000A>"; such a token shows nothing.
            if (!near.empty() && near.find("<U+") == std::string::npos)
                problem_ += " (after " + Quoted(near) + ")";
        }
        return false;
    }

private:
    struct Frame {
        bool object;
        std::set<std::string> keys;
        std::string key;
        std::size_t entries = 0;
    };

    bool Value() {
        if (!frames_.empty() && !frames_.back().object)
            ++frames_.back().entries;
        return true;
    }

    bool Open(bool object) {
        Value();
        if (frames_.size() >= static_cast<std::size_t>(depthLimit_)) {
            problem_ =
                "objects and lists are nested more than " + std::to_string(depthLimit_) + " deep";
            return false;
        }
        frames_.push_back({object, {}, {}, 0});
        return true;
    }

    bool Close() {
        frames_.pop_back();
        return true;
    }

    // Where the current object is, as keys and entries (from 1) below the document.
    std::string Path() const {
        std::string path;
        for (std::size_t f = 0; f + 1 < frames_.size(); ++f) {
            const Frame& frame = frames_[f];
            if (frame.object)
                path += (path.empty() ? "" : ".") + frame.key;
            else
                path += "[" + std::to_string(frame.entries) + "]";
        }
        return path;
    }

    std::string_view text_;
    int depthLimit_;
    std::vector<Frame> frames_;
    std::string problem_;
};

}  // namespace

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '\'').append(text).append(1, '\'');
    return quoted;
}

// Line and column (from 1) of the byte at `offset`.
std::string PlaceOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < offset; ++k)
        if (text[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

std::string LaidOut(const Json& document) {
    std::string text;
    Layout(document, 0, text);
    return text + "\n";
}

std::optional<std::string> PrecheckJson(std::string_view text, int depthLimit) {
    Precheck precheck(text, depthLimit);
    if (!Json::sax_parse(text, &precheck) || !precheck.Problem().empty())
        return precheck.Problem().empty() ? "not valid JSON" : precheck.Problem();
    return std::nullopt;
}

}  // namespace md2d
