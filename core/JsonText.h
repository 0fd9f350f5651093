// JSON documents as text for people as well as programs, and the checks a text passes before it
// is parsed into a document. For the run files; nlohmann-json stays inside the core.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace md2d {

// Keys keep the order they were written in, so that a file reads from the top down.
using Json = nlohmann::ordered_json;

// `text` in single quotes, as messages show a key, a path or a text.
std::string Quoted(std::string_view text);

// "line L, column C" (both from 1) of the byte at `offset` of `text`.
std::string PlaceOf(std::string_view text, std::size_t offset);

// The document as text, ending in a newline: each field of an object on its own line, the
// numbers of a list packed into lines of at most 100 characters. nlohmann-json writes every
// number (the shortest form that reads back to the same double), text (broken UTF-8 as
// U+FFFD) and key.
std::string LaidOut(const Json& document);

// The first reason `text` cannot be parsed safely, found without building anything: a syntax
// error (with its place), a number beyond the range of a double, objects and lists nested more
// than `depthLimit` deep, or a key repeated within one object (with where). None: the parse
// that builds the document meets none of them.
std::optional<std::string> PrecheckJson(std::string_view text, int depthLimit);

}  // namespace md2d
