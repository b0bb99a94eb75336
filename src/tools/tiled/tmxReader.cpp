// Reading TMX maps and TSX tilesets (Tiled's XML formats) with pugixml.
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "core/lineIndex.h"
#include "tiled/layerData.h"
#include "tiled/readerCommon.h"

namespace tiled::reader {
namespace {

// A parsed XML file with the means to name positions in it.
struct XmlFile {
    // The members initialise in declaration order, so `text` is filled before `lines` indexes it.
    // `this->text` is needed because the plain name means the parameter, which has already been
    // moved from.
    XmlFile(std::string path, std::string text) : path(std::move(path)), text(std::move(text)), lines(this->text) {}

    std::string path;
    // Kept for as long as the document: load_buffer parses a copy of its own, so this text stays
    // as it was read and the offsets pugixml reports can be looked up in it.
    std::string text;
    LineIndex lines;
    // Every xml_node passed around below is only a handle into this document, so the XmlFile must
    // outlive the nodes taken from it.
    pugi::xml_document document;

    // pugixml gives the offset of an element's name; the position named is its "<".
    SourcePos at(const pugi::xml_node& node) const {
        // offset_debug gives -1 where pugixml has no offset to offer; the clamp turns that into
        // the start of the file instead of a huge unsigned number.
        std::size_t offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
        // For `<map` with the "<" at offset 40 pugixml reports 41, and this steps back to 40. The
        // look at the character before keeps an offset that doesn't follow a "<" where it is, and
        // the bounds come first so that the read stays inside the text.
        if (offset > 0 && offset <= text.size() && text[offset - 1] == '<') --offset;
        return atOffset(offset);
    }
    SourcePos atOffset(std::size_t offset) const {
        const TextPlace place = lines.place(offset);
        return SourcePos{path, place.line, place.column};
    }
};

// Has to run before any node is looked up, as the document is empty until then. Forcing UTF-8
// stops pugixml from guessing an encoding and converting the text, which would leave its offsets
// out of step with `text`.
void parse(XmlFile& file) {
    const pugi::xml_parse_result result =
        file.document.load_buffer(file.text.data(), file.text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw Refusal(file.atOffset(static_cast<std::size_t>(result.offset)),
                      std::string("not well-formed XML: ") + result.description());
    }
}

// A missing attribute gives the fallback, but one that is present and malformed is refused, never
// replaced by the fallback. That includes an empty one, on which stoll throws.
int intAttribute(const XmlFile& file, const pugi::xml_node& node, const char* name, int fallback) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return fallback;
    const std::string text = attribute.value();
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        // stoll stops quietly at the first character it can't use: "32px" gives 32 with `used` 2
        // against a size of 4, and is refused here. The range keeps the cast to int below free of
        // loss. The throw lands in the catch below, together with stoll's own errors, so that all
        // get one message and position.
        if (used != text.size() || value < -1000000000LL || value > 1000000000LL) throw std::invalid_argument(text);
        return static_cast<int>(value);
    } catch (const std::exception&) {
        throw Refusal(file.at(node), std::string("attribute ") + name + "=\"" + text + "\" is not a whole number");
    }
}

float floatAttribute(const XmlFile& file, const pugi::xml_node& node, const char* name, float fallback) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return fallback;
    const std::string text = attribute.value();
    try {
        std::size_t used = 0;
        const float value = std::stof(text, &used);
        // stof accepts "inf" and "nan" as numbers, hence the test for a finite value; one such
        // value would otherwise spread through the sums and products of offsets and opacities in
        // readLayers. A trailing rest, as in "1.5x", is refused as well.
        if (used != text.size() || !std::isfinite(value)) throw std::invalid_argument(text);
        return value;
    } catch (const std::exception&) {
        throw Refusal(file.at(node), std::string("attribute ") + name + "=\"" + text + "\" is not a number");
    }
}

// A global tile id with its flags: a whole number of 32 bits at most.
std::uint32_t gidAttribute(const XmlFile& file, const pugi::xml_node& node) {
    // intAttribute won't do here, since the flags sit in the top bits: tile 5 flipped horizontally
    // is written 2147483653 (0x80000005), above that function's limit. A missing gid reads as 0,
    // the empty cell.
    const std::string text = node.attribute("gid").as_string("0");
    std::uint64_t value = 0;
    for (const char digit : text) {
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
        // Checked after each digit, not at the end: `value` is then at most 0xffffffff before the
        // next multiplication, so 64 bits can't overflow however long the text is. "4294967296"
        // fails on its last digit. A character that is no digit may wrap the sum above, but is
        // refused in the same turn.
        if (digit < '0' || digit > '9' || value > 0xffffffffull) {
            throw Refusal(file.at(node), "attribute gid=\"" + text + "\" is not a tile id");
        }
    }
    // An attribute that is present but empty skips the loop and would otherwise pass as 0.
    if (text.empty()) throw Refusal(file.at(node), "attribute gid=\"\" is not a tile id");
    return static_cast<std::uint32_t>(value);
}

// An absent attribute gives a default Rgba, which a caller can't tell from a colour that was
// written; where the difference matters, as for "trans" in readTilesetBody, the caller tests for
// the attribute first.
Rgba colourAttribute(const XmlFile& file, const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return Rgba{};
    const std::optional<Rgba> colour = parseColour(attribute.value());
    if (!colour) throw Refusal(file.at(node), std::string(name) + " \"" + attribute.value() + "\" is not a colour");
    return *colour;
}

// Serves tilesets, tiles and objects alike. Properties with other names are passed over without a
// word, and an owner with no <properties> element gives an empty loop, as pugixml's null nodes
// have no children. If a name occurs twice, the last one counts.
TileProperties readProperties(const XmlFile& file, const pugi::xml_node& owner) {
    TileProperties properties;
    for (const pugi::xml_node& property : owner.child("properties").children("property")) {
        const std::string name = property.attribute("name").value();
        const std::string type = property.attribute("type").value();
        const std::string value = property.attribute("value").value();
        if (name == "exit") {
            // Tiled leaves the type out for string properties, so a "2" entered as a string
            // arrives with an empty type and is refused here too.
            if (type != "int") {
                throw Refusal(file.at(property),
                              "property \"exit\" must be of type int (0 up, 1 right, 2 down, 3 left)");
            }
            // The fallback of -1 lies outside 0 to 3, so a property without a value is refused by
            // the range check below.
            const int exit = intAttribute(file, property, "value", -1);
            if (exit < 0 || exit > 3) {
                throw Refusal(file.at(property),
                              "property \"exit\" is " + value + ", not 0 up, 1 right, 2 down or 3 left");
            }
            properties.exit = exit;
        } else if (name == "variants") {
            if (type != "bool") throw Refusal(file.at(property), "property \"variants\" must be of type bool");
            properties.variants = value == "true";
        }
    }
    return properties;
}

// An <image> element: the file it names, resolved, and its declared size (0 where not given).
void readImage(const XmlFile& file, const pugi::xml_node& image, std::string& path, int& width, int& height) {
    if (!image.attribute("source")) {
        throw Refusal(file.at(image), "embedded image data is not supported: use an image file");
    }
    // Resolved against the file that holds the element, so an image named in a TSX file is found
    // relative to that TSX file, not to the map using it.
    path = resolve(file.path, image.attribute("source").value());
    width = intAttribute(file, image, "width", 0);
    height = intAttribute(file, image, "height", 0);
}

// Shared by tilesets embedded in a map and those in a TSX file. It leaves firstGid alone, because
// that number belongs to the map's reference to the tileset; readTmx sets it.
void readTilesetBody(const XmlFile& file, const pugi::xml_node& node, Tileset& tileset, Warnings& warnings) {
    tileset.where = file.at(node);
    tileset.name = node.attribute("name").value();
    tileset.tileWidth = intAttribute(file, node, "tilewidth", 0);
    tileset.tileHeight = intAttribute(file, node, "tileheight", 0);
    tileset.margin = intAttribute(file, node, "margin", 0);
    tileset.spacing = intAttribute(file, node, "spacing", 0);
    tileset.columns = intAttribute(file, node, "columns", 0);
    tileset.tileCount = intAttribute(file, node, "tilecount", 0);
    tileset.objectAlignment = node.attribute("objectalignment").value();
    if (const pugi::xml_node offset = node.child("tileoffset")) {
        tileset.offsetX = intAttribute(file, offset, "x", 0);
        tileset.offsetY = intAttribute(file, offset, "y", 0);
    }
    if (const pugi::xml_node image = node.child("image")) {
        readImage(file, image, tileset.imagePath, tileset.imageWidth, tileset.imageHeight);
        tileset.imageWhere = file.at(image);
        // Tested first so that transparentColour keeps its initial value when no colour is named;
        // colourAttribute would hand back a default Rgba to store.
        if (image.attribute("trans")) tileset.transparentColour = colourAttribute(file, image, "trans");
    }
    tileset.properties = readProperties(file, node);
    for (const pugi::xml_node& tileNode : node.children("tile")) {
        TileInfo info;
        info.where = file.at(tileNode);
        info.properties = readProperties(file, tileNode);
        if (const pugi::xml_node image = tileNode.child("image")) {
            readImage(file, image, info.imagePath, info.imageWidth, info.imageHeight);
            info.imageWhere = file.at(image);
        }
        for (const pugi::xml_node& frame : tileNode.child("animation").children("frame")) {
            info.frames.push_back(
                AnimationFrame{intAttribute(file, frame, "tileid", 0), intAttribute(file, frame, "duration", 0)});
        }
        // An animated tile's first frame may be another tile than the tile itself, so it is kept
        // apart. Without an animation firstFrame keeps its default.
        if (!info.frames.empty()) info.firstFrame = info.frames.front().tileId;
        // Keyed by the id local to the tileset, counted from 0 and not a global id. A second
        // <tile> with the same id replaces the first.
        tileset.tiles[intAttribute(file, tileNode, "id", 0)] = info;
    }
    (void)warnings;
}

// Where each of the `count` values of CSV text starting at `offset` of the file is written; empty
// where the text holds another number of values.
std::vector<SourcePlace> csvPlaces(const XmlFile& file, std::size_t offset, std::size_t count) {
    // One place per cell or none at all: a partial list would pair cells with the wrong places.
    std::vector<SourcePlace> places;
    places.reserve(count);
    const std::string& text = file.text;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // Each value's place is counted on from the one before, as the line index counts: a line break
    // starts a line, a UTF-8 continuation byte adds no column.
    std::optional<TextPlace> place;
    // The offset that `place` stands for. The lambda only moves forward, so it must be called with
    // rising offsets; in return the whole text is walked once, with a single lookup in the line
    // index for the first value.
    std::size_t placeAt = 0;
    const auto placeOf = [&](std::size_t at) {
        if (!place) {
            place = file.lines.place(at);
            placeAt = at;
        }
        for (; placeAt < at; ++placeAt) {
            const auto byte = static_cast<unsigned char>(text[placeAt]);
            if (byte == '\n') {
                ++place->line;
                place->column = 1;
            } else if ((byte & 0xC0) != 0x80) {
                ++place->column;
            }
        }
        return SourcePlace{place->line, place->column};
    };
    for (std::size_t at = offset; at < text.size() && text[at] != '<';) {
        while (at < text.size() && blank(text[at])) ++at;
        if (at >= text.size() || text[at] == '<') break;
        // One value too many: give up before storing it, so the list never outgrows what was
        // reserved.
        if (places.size() == count) return {};
        places.push_back(placeOf(at));
        while (at < text.size() && text[at] != ',' && text[at] != '<') ++at;
        if (at < text.size() && text[at] == ',') ++at;
    }
    if (places.size() != count) places.clear();
    return places;
}

// The layer's cells; where each is written as text of its own (CSV, or a <tile> element), `places`
// gets the place of each.
std::vector<std::uint32_t> readData(const XmlFile& file, const pugi::xml_node& layer, std::size_t count,
                                    std::vector<SourcePlace>& places) {
    // A layer without <data> counts as all empty cells, and `places` stays empty for it.
    const pugi::xml_node data = layer.child("data");
    if (!data) return std::vector<std::uint32_t>(count, 0);
    if (data.child("chunk")) throw Refusal(file.at(data), "chunked layer data belongs to infinite maps, not supported");
    const std::string encoding = data.attribute("encoding").value();
    const std::string compression = data.attribute("compression").value();
    try {
        if (encoding.empty()) {
            // The oldest form: one <tile gid="..."/> element per cell.
            std::vector<std::uint32_t> gids;
            for (const pugi::xml_node& tile : data.children("tile")) {
                // Checked before the push, so an overlong list is refused at the first surplus
                // tile instead of being collected in full.
                if (gids.size() == count) throw std::runtime_error("layer data holds more tiles than cells");
                gids.push_back(gidAttribute(file, tile));
                const SourcePos where = file.at(tile);
                places.push_back(SourcePlace{where.line, where.column});
            }
            if (gids.size() != count) throw std::runtime_error("layer data holds fewer tiles than cells");
            return gids;
        }
        // The decoder works on the text pugixml holds and knows no positions, so for CSV the
        // places come from a second pass over the original file text, made only once decoding has
        // succeeded.
        std::vector<std::uint32_t> gids = decodeLayerData(data.text().get(), encoding, compression, count);
        if (encoding == "csv" && data.first_child().offset_debug() >= 0)
            places = csvPlaces(file, static_cast<std::size_t>(data.first_child().offset_debug()), count);
        return gids;
    } catch (const Refusal&) {
        // A Refusal, such as one from gidAttribute, already names the exact element, so it passes
        // unchanged. The other errors carry no position and get that of <data> and the layer's
        // name below.
        throw;
    } catch (const std::exception& error) {
        throw Refusal(file.at(data), std::string("layer \"") + layer.attribute("name").value() + "\": " + error.what());
    }
}

// An object's own attributes, shape and properties: of an object of a map, or of a template.
ObjectFields readObjectFields(const XmlFile& file, const pugi::xml_node& node) {
    // Absent attributes stay unset instead of taking a default, so that a rotation written as 0
    // can be told from one left out; templates.complete needs that to know what the object itself
    // gives. x and y aren't read here: readLayers takes them from the object in the map.
    ObjectFields fields;
    const auto given = [&](const char* name) -> std::optional<float> {
        if (!node.attribute(name)) return std::nullopt;
        return floatAttribute(file, node, name, 0.0f);
    };
    fields.width = given("width");
    fields.height = given("height");
    fields.rotation = given("rotation");
    if (node.attribute("visible")) fields.visible = intAttribute(file, node, "visible", 1) != 0;
    if (node.attribute("gid")) fields.gid = gidAttribute(file, node);
    const std::pair<const char*, ObjectShape> shapes[] = {{"ellipse", ObjectShape::Ellipse},
                                                          {"point", ObjectShape::Point},
                                                          {"polygon", ObjectShape::Polygon},
                                                          {"polyline", ObjectShape::Polyline},
                                                          {"text", ObjectShape::Text}};
    // The first element found in table order decides. With none of them, `shape` is left as it was
    // constructed.
    for (const auto& [element, shape] : shapes) {
        if (node.child(element)) {
            fields.shape = shape;
            break;
        }
    }
    fields.properties = readProperties(file, node);
    return fields;
}

// Walks the layers in document order and calls itself for groups. `group` holds what the enclosing
// groups add up to, while `map` is shared by all levels, so layers and objects from nested groups
// end up in the same flat lists.
void readLayers(const XmlFile& file, const pugi::xml_node& parent, const GroupState& group, int depth, TiledMap& map,
                ExternalTilesets& externals, ObjectTemplates& templates, Warnings& warnings) {
    for (const pugi::xml_node& node : parent.children()) {
        const std::string kind = node.name();
        // Other children of <map>, such as <tileset> and <properties>, are skipped; readTmx has
        // already read the tilesets.
        if (kind != "layer" && kind != "group" && kind != "objectgroup" && kind != "imagelayer") continue;
        const std::string name = node.attribute("name").value();
        const SourcePos where = file.at(node);
        // A copy, so that one layer's values don't leak into its siblings. Opacities multiply and
        // offsets add: a layer of opacity 0.5 and offset 12 in a group of 0.5 and 16 ends at 0.25
        // and 28. Visibility needs every level to be visible.
        GroupState state = group;
        state.opacity *= floatAttribute(file, node, "opacity", 1.0f);
        state.tint = multiply(group.tint, colourAttribute(file, node, "tintcolor"));
        state.offsetX += floatAttribute(file, node, "offsetx", 0.0f);
        state.offsetY += floatAttribute(file, node, "offsety", 0.0f);
        state.visible = group.visible && intAttribute(file, node, "visible", 1) != 0;
        const std::string what = kind == "group"        ? "group layer"
                                 : kind == "layer"      ? "layer"
                                 : kind == "imagelayer" ? "image layer"
                                                        : "object layer";
        if (kind != "objectgroup") {
            checkParallax(where, what, name, floatAttribute(file, node, "parallaxx", 1.0f),
                          floatAttribute(file, node, "parallaxy", 1.0f));
        }
        if (kind == "imagelayer") {
            // A hidden image layer is dropped without a warning; only one that would show makes
            // the map unusable. The parallax check above has run by then for both.
            if (!state.visible) continue;
            throw Refusal(where, "image layer \"" + name +
                                     "\" is not supported: place the image as a tile of an image-collection tileset");
        }
        if (kind == "group") {
            checkGroupDepth(depth + 1, where);
            // Hidden groups are entered too: their tile layers are then each reported as hidden,
            // and their objects are still read, with the hidden state passed on to applyFields.
            readLayers(file, node, state, depth + 1, map, externals, templates, warnings);
            continue;
        }
        if (kind == "objectgroup") {
            const bool byIndex = std::string(node.attribute("draworder").value()) == "index";
            // Marks where this layer's objects begin in the shared list, so that the sort below is
            // given a start and doesn't mix them with those of earlier layers.
            const std::size_t firstObject = map.objects.size();
            int order = 0;
            for (const pugi::xml_node& objectNode : node.children("object")) {
                checkObjectCount(map, file.at(objectNode));
                MapObject object;
                object.where = file.at(objectNode);
                object.id = intAttribute(file, objectNode, "id", 0);
                // Group and layer offsets are added into the position here, unlike tile layers,
                // which carry theirs as offsetX and offsetY.
                object.x = floatAttribute(file, objectNode, "x", 0.0f) + state.offsetX;
                object.y = floatAttribute(file, objectNode, "y", 0.0f) + state.offsetY;
                ObjectFields fields = readObjectFields(file, objectNode);
                if (const pugi::xml_attribute source = objectNode.attribute("template")) {
                    // Must come before applyFields, which builds the object from the completed
                    // fields. The template's path is relative to the map file.
                    templates.complete(fields, resolve(file.path, source.value()), object.where, map, externals,
                                       warnings);
                }
                applyFields(object, fields, state.visible);
                // Places the object among the tile layers: with one imported layer before its
                // object layer and one after, it gets 1. Hidden layers aren't in map.layers and so
                // don't count.
                object.tileLayersBefore = static_cast<int>(map.layers.size());
                // Position in the document within this object layer, from 0, taken before any
                // sorting.
                object.orderInLayer = order++;
                object.opacity = state.opacity;
                object.tint = state.tint;
                map.objects.push_back(object);
            }
            // A missing "draworder" means top-down, Tiled's default, so anything but "index" is
            // sorted.
            if (!byIndex) sortTopDown(map.objects, firstObject);
            continue;
        }
        // Comes before the size and count checks, so a hidden layer can't make the map fail on
        // those.
        if (!state.visible) {
            warnings.add(where, "layer \"" + name + "\" is hidden and not imported");
            continue;
        }
        // With the map's own size as fallback, a layer that states no size passes.
        if (intAttribute(file, node, "width", map.width) != map.width ||
            intAttribute(file, node, "height", map.height) != map.height) {
            throw Refusal(where, "layer \"" + name + "\" is not the map's size");
        }
        checkLayerCount(map, where);
        TileLayer layer;
        layer.where = where;
        layer.name = name;
        layer.opacity = state.opacity;
        layer.tint = state.tint;
        layer.offsetX = state.offsetX;
        layer.offsetY = state.offsetY;
        // Each factor is widened before the multiplication, so the product isn't formed in int.
        // readData returns exactly this many ids or throws.
        layer.gids = readData(file, node, static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height),
                              layer.cellPlaces);
        map.layers.push_back(std::move(layer));
    }
}

}  // namespace

void readTsxTileset(const std::string& path, const std::string& text, Tileset& tileset, Warnings& warnings) {
    XmlFile file(path, text);
    parse(file);
    const pugi::xml_node root = file.document.child("tileset");
    // With no element found there is no node to point at, so the start of the file is named.
    if (!root) throw Refusal(SourcePos{path, 1, 1}, "not a Tiled tileset: no <tileset> element");
    readTilesetBody(file, root, tileset, warnings);
}

ObjectTemplate readTxTemplate(const std::string& path, const std::string& text) {
    XmlFile file(path, text);
    parse(file);
    const pugi::xml_node root = file.document.child("template");
    if (!root) throw Refusal(SourcePos{path, 1, 1}, "not a Tiled template: no <template> element");
    const pugi::xml_node object = root.child("object");
    if (!object) throw Refusal(file.at(root), "the template holds no <object>");
    ObjectTemplate objectTemplate;
    objectTemplate.object = readObjectFields(file, object);
    if (const pugi::xml_node tileset = root.child("tileset")) {
        if (!tileset.attribute("source")) {
            throw Refusal(file.at(tileset), "the template's tileset is embedded; Tiled names an external one");
        }
        // Relative to the template file, which may lie in another directory than the map.
        objectTemplate.tilesetPath = resolve(path, tileset.attribute("source").value());
        // The gid of the template's object counts from this number, not from the map's numbering:
        // with firstgid 1, gid 5 is the tileset's tile 4.
        objectTemplate.tilesetFirstGid = intAttribute(file, tileset, "firstgid", 1);
    }
    return objectTemplate;
}

TiledMap readTmx(const std::string& path, Warnings& warnings) {
    // Line and column 0 because there is no text to point into until the file has been read.
    XmlFile file(path, readText(path, SourcePos{path, 0, 0}, "map"));
    parse(file);
    const pugi::xml_node root = file.document.child("map");
    if (!root) throw Refusal(SourcePos{path, 1, 1}, "not a Tiled map: no <map> element");
    TiledMap map;
    map.path = path;
    map.where = file.at(root);
    map.orientation = root.attribute("orientation").value();
    map.renderOrder = root.attribute("renderorder").value();
    map.infinite = intAttribute(file, root, "infinite", 0) != 0;
    map.width = intAttribute(file, root, "width", 0);
    map.height = intAttribute(file, root, "height", 0);
    map.tileWidth = intAttribute(file, root, "tilewidth", 0);
    map.tileHeight = intAttribute(file, root, "tileheight", 0);
    // Runs before tilesets and layers are read, as the layers rely on the map's size for their
    // cell count. The place of <map> serves for the header values, since `at` locates elements,
    // not attributes.
    checkHeader(map, HeaderPlaces::all(map.where));
    if (root.attribute("backgroundcolor")) {
        warnings.add(map.where, "the background colour is not kept: the game draws rooms on black");
    }
    // Declared outside the loop because it is also handed to readLayers, where object templates
    // may name external tilesets of their own.
    ExternalTilesets externals;
    for (const pugi::xml_node& node : root.children("tileset")) {
        checkTilesetCount(map, file.at(node));
        Tileset tileset;
        tileset.firstGid = intAttribute(file, node, "firstgid", 0);
        if (node.attribute("source")) {
            tileset = externals.read(resolve(path, node.attribute("source").value()), file.at(node), warnings);
        } else {
            readTilesetBody(file, node, tileset, warnings);
        }
        // Set after reading because the external branch assigns a whole Tileset over this one,
        // firstGid included. The number comes from the map's element, so two maps can use one TSX
        // file with different numbers. It has to be in place before the checks below.
        tileset.firstGid = intAttribute(file, node, "firstgid", 0);
        checkTileset(tileset);
        checkDescribedTiles(map, tileset, file.at(node));
        map.tilesets.push_back(std::move(tileset));
    }
    ObjectTemplates templates;
    // Comes last so that map.tilesets is filled when templates are completed against the map. The
    // default GroupState is the starting point for layers outside any group, at depth 0.
    readLayers(file, root, GroupState{}, 0, map, externals, templates, warnings);
    return map;
}

}  // namespace tiled::reader
