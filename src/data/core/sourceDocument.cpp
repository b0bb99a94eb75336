#include "core/sourceDocument.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

using nlohmann::json;

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// A character iterator that tells how far the parser has read, so that each SAX event can be
// placed: the library reports a value only once its last character (and, after a number, the
// character that ends it) has been read.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, const char* start, std::size_t* consumed)
        : at(at), start(start), consumed(consumed) {}
    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        ++at;
        *consumed = static_cast<std::size_t>(at - start);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
    bool operator!=(const CountingIterator& other) const { return at != other.at; }

private:
    const char* at;
    const char* start;
    std::size_t* consumed;
};

// Builds the tree of places from the parser's events. Between two tokens there is only white
// space and the separators "," and ":", so a token starts at the first other byte after the end of
// the one before.
//
// The value itself is built from the same events by the library's own builder, so that the text is
// parsed once.
class Locator {
public:
    Locator(const std::string& text, const std::size_t& consumed, SourceNode& root, json& value)
        : text(text), consumed(consumed), root(root), builder(value) {}

    bool null() { return builder.null() && scalar(false); }
    bool boolean(bool value) { return builder.boolean(value) && scalar(false); }
    bool number_integer(json::number_integer_t value) { return builder.number_integer(value) && scalar(true); }
    bool number_unsigned(json::number_unsigned_t value) { return builder.number_unsigned(value) && scalar(true); }
    bool number_float(json::number_float_t value, const std::string& written) {
        return builder.number_float(value, written) && scalar(true);
    }
    bool string(std::string& value) {
        // The builder takes the string first; the locator needs only that one was read.
        return builder.string(value) && scalar(false);
    }
    bool binary(json::binary_t& value) { return builder.binary(value) && scalar(false); }
    bool start_object(std::size_t size) { return builder.start_object(size) && open(true); }
    bool start_array(std::size_t size) { return builder.start_array(size) && open(false); }
    bool end_object() { return builder.end_object() && close(); }
    bool end_array() { return builder.end_array() && close(); }
    bool key(std::string& name) {
        if (!builder.key(name)) return false;
        const std::size_t start = tokenStart();
        SourceNode& object = *containers.back();
        if (!keySets.back().insert(name).second) {
            duplicates.emplace_back(start, name);
        }
        object.keys.push_back(name);
        pendingKey = start;
        endToken(false);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        // The token that failed, from its start: "tru" rather than the byte after it.
        errorOffset = std::min(tokenStart(), position == 0 ? 0 : position - 1);
        errorText = error.what();
        return false;
    }

    std::size_t valueEnd = 0;  // end of the top-level value
    std::optional<std::size_t> errorOffset;
    std::string errorText;
    std::vector<std::pair<std::size_t, std::string>> duplicates;

private:
    std::size_t tokenStart() const {
        std::size_t at = previousEnd;
        // A byte order mark before the value is skipped by the parser too.
        if (at == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
        while (at < text.size() && (isSpace(text[at]) || text[at] == ',' || text[at] == ':')) ++at;
        return at;
    }
    // A number is only known to end when the byte after it has been read.
    void endToken(bool number) {
        previousEnd = consumed;
        if (number && previousEnd > 0 && !isNumberChar(text[previousEnd - 1])) --previousEnd;
        if (containers.empty()) valueEnd = previousEnd;
    }
    SourceNode& addNode(std::size_t start) {
        if (containers.empty()) {
            root.offset = start;
            return root;
        }
        SourceNode& parent = *containers.back();
        SourceNode& node = parent.elements.emplace_back();
        node.offset = start;
        node.keyOffset = parent.isObject ? pendingKey : start;
        return node;
    }
    bool scalar(bool number) {
        addNode(tokenStart());
        endToken(number);
        return true;
    }
    bool open(bool isObject) {
        // The parent's list does not grow while this container is read, so the pointer holds.
        SourceNode& node = addNode(tokenStart());
        node.isObject = isObject;
        containers.push_back(&node);
        keySets.emplace_back();
        endToken(false);
        return true;
    }
    bool close() {
        containers.pop_back();
        keySets.pop_back();
        endToken(false);
        return true;
    }

    const std::string& text;
    const std::size_t& consumed;
    SourceNode& root;
    std::size_t previousEnd = 0;
    std::size_t pendingKey = 0;
    std::vector<SourceNode*> containers;
    std::vector<std::unordered_set<std::string>> keySets;
    nlohmann::detail::json_sax_dom_parser<json> builder;
};

// "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error ..." without
// the library's prefix and its own place, which the finding gives.
std::string parserReason(const std::string& what) {
    const std::size_t column = what.find(", column ");
    if (column != std::string::npos) {
        const std::size_t colon = what.find(": ", column);
        if (colon != std::string::npos) return what.substr(colon + 2);
    }
    const std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

// The two slips of hand-written JSON that the parser names only by the character it met: a comment
// (named at its start) and a comma before a closing bracket (named at the comma). `offset` is where
// the parser stopped; it becomes the place of the slip.
std::optional<std::string> handSlip(const std::string& text, std::size_t& offset) {
    if (offset >= text.size()) return std::nullopt;
    const char met = text[offset];
    if (met == '/' && offset + 1 < text.size() && (text[offset + 1] == '/' || text[offset + 1] == '*')) {
        return std::string("a comment: JSON has no comments, so the file cannot be read from here on");
    }
    if (met != ']' && met != '}') return std::nullopt;
    std::size_t before = offset;
    while (before > 0 && isSpace(text[before - 1])) --before;
    if (before == 0 || text[before - 1] != ',') return std::nullopt;
    offset = before - 1;
    return std::string("trailing comma: JSON allows no comma before '") + met + "'";
}

}  // namespace

SourceDocument SourceDocument::fromText(const std::string& path, std::string text) {
    SourceDocument document;
    document.path = path;
    document.lines = LineIndex(text);
    std::size_t consumed = 0;
    json value;
    Locator locator(text, consumed, document.root, value);
    const CountingIterator first(text.data(), text.data(), &consumed);
    const CountingIterator last(text.data() + text.size(), text.data(), &consumed);
    // Not strict: like the programs, read the first value and stop there.
    const bool parsed = json::sax_parse(first, last, &locator, json::input_format_t::json, false);
    if (!parsed) {
        std::size_t offset = locator.errorOffset.value_or(consumed);
        const std::optional<std::string> slip = handSlip(text, offset);
        document.syntaxError = slip ? *slip : parserReason(locator.errorText);
        document.syntaxPlace = document.placeOf(offset);
        return document;
    }
    document.value = std::move(value);
    for (const auto& [offset, name] : locator.duplicates) {
        const SourcePlace place = document.placeOf(offset);
        addAt(document.notes, Severity::Warning, path, place, "",
              "key \"" + name + "\" is written twice in one object: only its last value is read");
    }
    std::size_t after = locator.valueEnd;
    while (after < text.size() && isSpace(text[after])) ++after;
    if (after < text.size()) {
        const SourcePlace place = document.placeOf(after);
        addAt(document.notes, Severity::Warning, path, place, "", "text after the JSON value is not read");
    }
    return document;
}

SourceDocument SourceDocument::fromParsed(const std::string& path, std::string text, json value, KnownOffsets known) {
    SourceDocument document;
    document.path = path;
    document.value = std::move(value);
    document.known = std::move(known);
    document.unplacedText = std::move(text);
    document.placesRead = false;
    document.linesRead = false;
    return document;
}

void SourceDocument::readLines() const {
    if (linesRead) return;
    lines = LineIndex(unplacedText);
    linesRead = true;
}

void SourceDocument::readPlaces() const {
    if (placesRead) return;
    readLines();
    root = fromText(path, std::move(unplacedText)).root;
    unplacedText = std::string();
    placesRead = true;
}

const SourceNode& SourceDocument::rootNode() const {
    readPlaces();
    return root;
}

SourcePlace SourceDocument::placeOf(std::size_t offset) const {
    readLines();
    const TextPlace place = lines.place(offset);
    return SourcePlace{place.line, place.column};
}

const SourceNode* SourceDocument::follow(const JsonPath& at, bool& reached) const {
    readPlaces();
    const SourceNode* node = &root;
    reached = true;
    JsonPath rest = at;
    std::vector<std::string> tokens;
    while (!rest.empty()) {
        tokens.push_back(rest.back());
        rest.pop_back();
    }
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        const SourceNode* next = nullptr;
        if (node->isObject) {
            // The last of a repeated key is the one the value holds.
            for (std::size_t i = node->keys.size(); i-- > 0;) {
                if (node->keys[i] == *token) {
                    next = &node->elements[i];
                    break;
                }
            }
        } else if (!token->empty() &&
                   std::all_of(token->begin(), token->end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const std::size_t index = token->size() > 9 ? node->elements.size() : std::stoul(*token);
            if (index < node->elements.size()) next = &node->elements[index];
        }
        if (next == nullptr) {
            reached = false;
            return node;
        }
        node = next;
    }
    return node;
}

SourcePlace SourceDocument::valueAt(const JsonPath& at) const {
    if (!parsed()) return {};
    if (known) {
        if (const std::optional<std::size_t> offset = known(at)) return placeOf(*offset);
    }
    bool reached = false;
    return placeOf(follow(at, reached)->offset);
}

SourcePlace SourceDocument::keyAt(const JsonPath& at) const {
    if (!parsed()) return {};
    bool reached = false;
    const SourceNode* node = follow(at, reached);
    return placeOf(reached && !at.empty() ? node->keyOffset : node->offset);
}

void SourceDocument::add(Findings& findings, Severity severity, const JsonPath& at, const std::string& message,
                         bool onKey) const {
    const SourcePlace place = onKey ? keyAt(at) : valueAt(at);
    addAt(findings, severity, path, place, keyPath(at), message);
}

// --- Places by value ---

namespace {

// Pairs each object and array of `value` with its node, `node` being the node of `value` itself.
// With a stack of its own, not recursion: a hostile file nests thousands deep.
void indexContainers(const json& value, const SourceNode& node,
                     std::unordered_map<const json*, const SourceNode*>& containers) {
    std::vector<std::pair<const json*, const SourceNode*>> pending{{&value, &node}};
    while (!pending.empty()) {
        const auto [container, containerNode] = pending.back();
        pending.pop_back();
        if (!container->is_structured()) continue;
        containers[container] = containerNode;
        if (container->is_array()) {
            for (std::size_t i = 0; i < container->size() && i < containerNode->elements.size(); ++i) {
                pending.emplace_back(&(*container)[i], &containerNode->elements[i]);
            }
            continue;
        }
        // A key written twice: the value holds the last, so the last node is the one kept.
        std::unordered_map<const json*, const SourceNode*> lastOf;
        for (std::size_t i = 0; i < containerNode->keys.size() && i < containerNode->elements.size(); ++i) {
            const auto member = container->find(containerNode->keys[i]);
            if (member != container->end()) lastOf[&*member] = &containerNode->elements[i];
        }
        for (const auto& [member, memberNode] : lastOf) pending.emplace_back(member, memberNode);
    }
}

}  // namespace

JsonPlaces::JsonPlaces(const SourceDocument& document) : document(&document) {
    if (document.parsed()) indexContainers(document.value, document.rootNode(), containers);
}

const SourceNode* JsonPlaces::nodeOf(const json& value) const {
    const auto found = containers.find(&value);
    return found == containers.end() ? nullptr : found->second;
}

SourcePlace JsonPlaces::of(const json& value) const {
    const SourceNode* node = nodeOf(value);
    return document->placeOf(node != nullptr ? node->offset : document->rootNode().offset);
}

SourcePlace JsonPlaces::member(const json& object, std::string_view key) const {
    const SourceNode* node = nodeOf(object);
    if (node == nullptr) return of(object);
    for (std::size_t i = node->keys.size(); i-- > 0;) {
        if (node->keys[i] == key && i < node->elements.size()) return document->placeOf(node->elements[i].offset);
    }
    return document->placeOf(node->offset);
}

SourcePlace JsonPlaces::element(const json& array, std::size_t index) const {
    const SourceNode* node = nodeOf(array);
    if (node == nullptr) return of(array);
    return document->placeOf(index < node->elements.size() ? node->elements[index].offset : node->offset);
}

// --- Key paths ---

std::string keyPath(const JsonPath& at) {
    std::vector<std::pair<std::string, bool>> tokens;  // (token, is an index)
    JsonPath rest = at;
    while (!rest.empty()) {
        tokens.emplace_back(rest.back(), false);
        rest.pop_back();
    }
    std::reverse(tokens.begin(), tokens.end());
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i].first;
        const bool index = !token.empty() && token.size() < 10 &&
                           std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (index && i > 0) {
            text += "[" + token + "]";
        } else if (i == 0) {
            text += "\"" + token + "\"";
        } else {
            text += "." + token;
        }
    }
    return text;
}
