// Reading TMJ maps and TSJ tilesets (Tiled's JSON formats) with nlohmann/json.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/sourceDocument.h"
#include "tiled/layerData.h"
#include "tiled/readerCommon.h"

using nlohmann::json;

namespace tiled::reader {
namespace {

// A file being read: its path, and where its values stand, so that findings name file:line:column.
struct JsonFile {
    std::string path;
    // Held by reference, so the JsonPlaces must outlive this struct; the three read functions at
    // the end of the file keep it as a local for as long as the JsonFile is in use.
    const JsonPlaces& places;
    // The place of an object or array of the file.
    SourcePos at(const json& value) const { return here(places.of(value)); }
    // The place of the value of `object`'s member `key` (of the object where it has none).
    SourcePos at(const json& object, const char* key) const { return here(places.member(object, key)); }
    SourcePos atElement(const json& array, std::size_t index) const { return here(places.element(array, index)); }

private:
    SourcePos here(SourcePlace place) const { return SourcePos{path, place.line, place.column}; }
};

// The text parsed, its places found as it is read; Refusal at the place where it stops being JSON
// (a number past a double's range, "1e400", among them). What the parser reads past without a
// word (a key written twice, text after the value) becomes a warning where there are warnings.
SourceDocument parse(const std::string& path, const std::string& text, Warnings* warnings) {
    SourceDocument document = SourceDocument::fromText(path, text);
    // fromText hands a syntax error back inside the document instead of throwing it, so it must be
    // tested before the value is used.
    if (document.syntaxError) {
        throw Refusal(SourcePos{path, document.syntaxPlace.line, document.syntaxPlace.column},
                      "not valid JSON: " + *document.syntaxError);
    }
    // Null comes from readTjTemplate, which has no list to add to; the notes are then dropped,
    // while a syntax error is still refused.
    if (warnings != nullptr) {
        warnings->list.insert(warnings->list.end(), document.notes.begin(), document.notes.end());
    }
    return document;
}

// A value as a message shows it: a number, string or literal as written (cut short), a list or an
// object by its kind, so that no message grows with the value or walks its depth.
std::string shown(const json& value) {
    // Lists and objects leave here, before dump, so only a scalar is ever turned into text.
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    constexpr std::size_t kLongest = 40;
    // With the default handler dump throws on a string that is not valid UTF-8; replacing the bad
    // bytes lets the message about the value still be built.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    // The quotes of a string count towards the limit: 50 plain letters dump as 52 characters and
    // are shown as the opening quote, 39 letters and "...".
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// Null both for a missing key and for a value that is no object, so callers need not test the kind
// first. A member written as JSON null is found, and the type tests of the callers then refuse it.
// The pointer leads into the parsed document and is good only while that lives.
const json* find(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The fallback stands in for a missing member only; one that is present but wrong is refused, not
// replaced.
int intMember(const JsonFile& file, const json& object, const char* key, int fallback, const std::string& context) {
    const json* value = find(object, key);
    if (value == nullptr) return fallback;
    // The kind is tested first because get<double> throws on a value that is no number. A fraction
    // is judged by value, not by spelling: 16.0 passes as 16, 16.5 is refused. The limit of 1e9
    // keeps the later cast inside the range of int.
    if (!value->is_number() || (value->is_number_float() && value->get<double>() != std::floor(value->get<double>())) ||
        std::fabs(value->get<double>()) > 1e9) {
        throw Refusal(file.at(object, key), context + ": \"" + key + "\" is " + shown(*value) + ", not a whole number");
    }
    return static_cast<int>(value->get<double>());
}

float floatMember(const JsonFile& file, const json& object, const char* key, float fallback,
                  const std::string& context) {
    const json* value = find(object, key);
    if (value == nullptr) return fallback;
    // As in intMember, is_number guards the get<double> behind it, which would throw the library's
    // own error, without a place in the file.
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
        throw Refusal(file.at(object, key), context + ": \"" + key + "\" is " + shown(*value) + ", not a number");
    }
    return value->get<float>();
}

// A missing member and an empty string both come back as "", and callers treat the two alike.
std::string stringMember(const JsonFile& file, const json& object, const char* key, const std::string& context) {
    const json* value = find(object, key);
    if (value == nullptr) return "";
    if (!value->is_string()) throw Refusal(file.at(object, key), context + ": \"" + key + "\" is not a string");
    return value->get<std::string>();
}

// Numbers and strings are not converted: 1 or "true" is refused.
bool boolMember(const JsonFile& file, const json& object, const char* key, bool fallback, const std::string& context) {
    const json* value = find(object, key);
    if (value == nullptr) return fallback;
    if (!value->is_boolean()) throw Refusal(file.at(object, key), context + ": \"" + key + "\" is not true or false");
    return value->get<bool>();
}

// A missing or empty colour gives a default Rgba, so a caller that must tell "none" from a colour
// has to look at the text first, as readTilesetBody does for transparentcolor.
Rgba colourMember(const JsonFile& file, const json& object, const char* key, const std::string& context) {
    const std::string text = stringMember(file, object, key, context);
    if (text.empty()) return Rgba{};
    const std::optional<Rgba> colour = parseColour(text);
    if (!colour) throw Refusal(file.at(object, key), context + ": " + key + " \"" + text + "\" is not a colour");
    return *colour;
}

// Acts on "exit" and "variants" and passes over other names, though their "name" and "type" must
// still be strings. When a property is listed twice, the later one wins.
TileProperties readProperties(const JsonFile& file, const json& owner, const std::string& context) {
    TileProperties properties;
    const json* list = find(owner, "properties");
    if (list == nullptr) return properties;
    if (!list->is_array()) throw Refusal(file.at(owner, "properties"), context + ": \"properties\" is not a list");
    for (const json& property : *list) {
        const std::string name = stringMember(file, property, "name", context);
        const std::string type = stringMember(file, property, "type", context);
        const json* value = find(property, "value");
        if (name == "exit") {
            // Both the declared type and the stored value must be integers, so 1.0 is refused even
            // under type "int".
            if (type != "int" || value == nullptr || !value->is_number_integer()) {
                throw Refusal(file.at(property, "value"),
                              context + ": property \"exit\" must be of type int (0 up, 1 right, 2 down, 3 left)");
            }
            // Read at 64 bits and range-checked before it is narrowed: 4294967297 cast straight to
            // int would typically wrap to 1 and pass as a valid exit.
            const long long exit = value->get<long long>();
            if (exit < 0 || exit > 3) {
                throw Refusal(file.at(property, "value"), context + ": property \"exit\" is " + shown(*value) +
                                                              ", not 0 up, 1 right, 2 down or 3 left");
            }
            properties.exit = static_cast<int>(exit);
        } else if (name == "variants") {
            if (type != "bool" || value == nullptr || !value->is_boolean()) {
                throw Refusal(file.at(property, "value"), context + ": property \"variants\" must be of type bool");
            }
            properties.variants = value->get<bool>();
        }
    }
    return properties;
}

// Serves both a tileset embedded in a map and a TSJ file. It does not touch firstGid, which
// belongs to the map and is set by readTmj. Missing numbers become 0 here and are left to
// checkTileset, which readTmj runs afterwards.
void readTilesetBody(const JsonFile& file, const json& node, Tileset& tileset) {
    tileset.where = file.at(node);
    // Read under the bare context "tileset", since the fuller context of the messages below is
    // built from this name.
    tileset.name = stringMember(file, node, "name", "tileset");
    const std::string context = "tileset \"" + tileset.name + "\"";
    tileset.tileWidth = intMember(file, node, "tilewidth", 0, context);
    tileset.tileHeight = intMember(file, node, "tileheight", 0, context);
    tileset.margin = intMember(file, node, "margin", 0, context);
    tileset.spacing = intMember(file, node, "spacing", 0, context);
    tileset.columns = intMember(file, node, "columns", 0, context);
    tileset.tileCount = intMember(file, node, "tilecount", 0, context);
    tileset.objectAlignment = stringMember(file, node, "objectalignment", context);
    if (const json* offset = find(node, "tileoffset")) {
        tileset.offsetX = intMember(file, *offset, "x", 0, context);
        tileset.offsetY = intMember(file, *offset, "y", 0, context);
    }
    // A tileset without an image of its own is no error: its tiles may each name one, and those
    // are read further down.
    const std::string image = stringMember(file, node, "image", context);
    if (!image.empty()) {
        // Resolved against the file that names the image, so for an external tileset that is the
        // tileset's path, not the map's.
        tileset.imagePath = resolve(file.path, image);
        tileset.imageWhere = file.at(node, "image");
        tileset.imageWidth = intMember(file, node, "imagewidth", 0, context);
        tileset.imageHeight = intMember(file, node, "imageheight", 0, context);
        const std::string trans = stringMember(file, node, "transparentcolor", context);
        // Assigned only where a text is written; colourMember answers a missing colour with a
        // default Rgba, which would otherwise be stored as though the file had named it.
        if (!trans.empty()) tileset.transparentColour = colourMember(file, node, "transparentcolor", context);
    }
    tileset.properties = readProperties(file, node, context);
    if (const json* tiles = find(node, "tiles")) {
        if (!tiles->is_array()) throw Refusal(file.at(node, "tiles"), context + ": \"tiles\" is not a list");
        for (const json& tile : *tiles) {
            const int id = intMember(file, tile, "id", 0, context);
            const std::string tileContext = context + " tile " + std::to_string(id);
            TileInfo info;
            info.where = file.at(tile);
            info.properties = readProperties(file, tile, tileContext);
            const std::string tileImage = stringMember(file, tile, "image", tileContext);
            if (!tileImage.empty()) {
                info.imagePath = resolve(file.path, tileImage);
                info.imageWhere = file.at(tile, "image");
                info.imageWidth = intMember(file, tile, "imagewidth", 0, tileContext);
                info.imageHeight = intMember(file, tile, "imageheight", 0, tileContext);
            }
            // An animation that is empty or not a list is passed over, which also guarantees that
            // front() below has a frame to return.
            if (const json* animation = find(tile, "animation");
                animation != nullptr && animation->is_array() && !animation->empty()) {
                for (const json& frame : *animation) {
                    info.frames.push_back(AnimationFrame{intMember(file, frame, "tileid", 0, tileContext),
                                                         intMember(file, frame, "duration", 0, tileContext)});
                }
                info.firstFrame = info.frames.front().tileId;
            }
            // The id is the key, and a repeated id replaces the whole earlier entry, its image,
            // frames and properties included.
            tileset.tiles[id] = info;
        }
    }
}

// The layer's cells; where they are a list, `places` gets the place of each.
std::vector<std::uint32_t> readData(const JsonFile& file, const json& layer, std::size_t count,
                                    const std::string& context, std::vector<SourcePlace>& places) {
    // Tested before "data": a chunked layer carries its cells in "chunks" instead, and would
    // otherwise pass below as a layer without data and come out empty.
    if (find(layer, "chunks") != nullptr) {
        throw Refusal(file.at(layer, "chunks"),
                      context + ": chunked layer data belongs to infinite maps, not supported");
    }
    const json* data = find(layer, "data");
    // A layer without data reads as all zeros, gid 0 being Tiled's empty cell; `places` stays
    // empty, as it does for base64 data.
    if (data == nullptr) return std::vector<std::uint32_t>(count, 0);
    if (data->is_array()) {
        // Checked before the loop, which indexes up to count. A 20 by 15 map needs exactly 300
        // cells.
        if (data->size() != count) {
            throw Refusal(file.at(layer, "data"), context + ": layer data holds " + std::to_string(data->size()) +
                                                      " cells, not " + std::to_string(count));
        }
        std::vector<std::uint32_t> gids;
        gids.reserve(count);
        places.reserve(count);
        for (std::size_t cell = 0; cell < count; ++cell) {
            // Pushed in step with gids, so that the same index finds a cell's value and its place.
            places.push_back(file.places.element(*data, cell));
            const json& gid = (*data)[cell];
            // The parser stores a non-negative integer as unsigned, so this turns away -1, 1.0 and
            // strings alike. The full 32 bits are allowed because Tiled keeps flip flags in the
            // top bits: 2147483649 (0x80000001) is tile 1 flipped horizontally.
            if (!gid.is_number_unsigned() || gid.get<std::uint64_t>() > 0xffffffffull) {
                throw Refusal(file.atElement(*data, cell),
                              context + ": layer data holds " + shown(gid) + ", not a tile id");
            }
            gids.push_back(gid.get<std::uint32_t>());
        }
        return gids;
    }
    if (!data->is_string()) {
        throw Refusal(file.at(layer, "data"), context + ": layer data is neither a list nor a base64 string");
    }
    try {
        std::string encoding = stringMember(file, layer, "encoding", context);
        // String data that names no encoding is taken as base64; a missing compression is handed
        // on as "".
        if (encoding.empty()) encoding = "base64";
        return decodeLayerData(data->get<std::string>(), encoding, stringMember(file, layer, "compression", context),
                               count);
    } catch (const Refusal&) {
        // A Refusal, such as the one for an "encoding" that is not a string, already names its
        // place and must not be wrapped again by the handler below.
        throw;
    } catch (const std::exception& error) {
        // Other decoding errors know nothing of the file, so they are given the place of "data"
        // and the layer's name here.
        throw Refusal(file.at(layer, "data"), context + ": " + error.what());
    }
}

// An object's own members, shape and properties: of an object of a map, or of a template.
ObjectFields readObjectFields(const JsonFile& file, const json& node, const std::string& context) {
    ObjectFields fields;
    // Keeps "not written" apart from "written as 0": a missing width stays nullopt, a width of 0
    // gives 0.0f. Without that a template's value could not be told from one the object sets
    // itself.
    const auto given = [&](const char* key) -> std::optional<float> {
        if (find(node, key) == nullptr) return std::nullopt;
        return floatMember(file, node, key, 0.0f, context);
    };
    fields.width = given("width");
    fields.height = given("height");
    fields.rotation = given("rotation");
    if (find(node, "visible") != nullptr) fields.visible = boolMember(file, node, "visible", true, context);
    if (const json* gid = find(node, "gid")) {
        if (!gid->is_number_unsigned() || gid->get<std::uint64_t>() > 0xffffffffull) {
            throw Refusal(file.at(node, "gid"), context + ": \"gid\" is " + shown(*gid) + ", not a tile id");
        }
        fields.gid = gid->get<std::uint32_t>();
    }
    // The first match wins. "ellipse" and "point" are flags, so false counts as absent, while the
    // others are recognised by their presence alone. With none of them the shape keeps its
    // default.
    if (boolMember(file, node, "ellipse", false, context))
        fields.shape = ObjectShape::Ellipse;
    else if (boolMember(file, node, "point", false, context))
        fields.shape = ObjectShape::Point;
    else if (find(node, "polygon"))
        fields.shape = ObjectShape::Polygon;
    else if (find(node, "polyline"))
        fields.shape = ObjectShape::Polyline;
    else if (find(node, "text"))
        fields.shape = ObjectShape::Text;
    fields.properties = readProperties(file, node, context);
    return fields;
}

// Walks the list depth first in file order and appends to map.layers and map.objects. `group` is
// what the enclosing groups add up to, and `depth` is 0 for the map's own list.
void readLayers(const JsonFile& file, const json& list, const GroupState& group, int depth, TiledMap& map,
                ExternalTilesets& externals, ObjectTemplates& templates, Warnings& warnings) {
    if (!list.is_array()) throw Refusal(file.at(list), "\"layers\" is not a list");
    for (const json& node : list) {
        const std::string kind = stringMember(file, node, "type", "layer");
        const std::string name = stringMember(file, node, "name", "layer");
        // Wording for messages only; an unknown type also gets the last one here and is refused by
        // name further down.
        const std::string what = kind == "group"        ? "group layer"
                                 : kind == "tilelayer"  ? "layer"
                                 : kind == "imagelayer" ? "image layer"
                                                        : "object layer";
        const std::string context = what + " \"" + name + "\"";
        // A copy for each layer, so that one layer's values never reach its siblings. Opacity and
        // tint multiply and offsets add: a layer of opacity 0.5 and offset 8 in a group of 0.5 and
        // 16 ends at 0.25 and 24.
        GroupState state = group;
        state.opacity *= floatMember(file, node, "opacity", 1.0f, context);
        state.tint = multiply(group.tint, colourMember(file, node, "tintcolor", context));
        state.offsetX += floatMember(file, node, "offsetx", 0.0f, context);
        state.offsetY += floatMember(file, node, "offsety", 0.0f, context);
        // A hidden group hides everything inside it, whatever the children say.
        state.visible = group.visible && boolMember(file, node, "visible", true, context);
        // Runs before the visibility tests, so hidden layers are checked for parallax too.
        if (kind != "objectgroup") {
            checkParallax(file.at(node), what, name, floatMember(file, node, "parallaxx", 1.0f, context),
                          floatMember(file, node, "parallaxy", 1.0f, context));
        }
        if (kind == "imagelayer") {
            // A hidden image layer, or one in a hidden group, is dropped without a warning; only a
            // visible one stops the import.
            if (!state.visible) continue;
            throw Refusal(file.at(node),
                          "image layer \"" + name +
                              "\" is not supported: place the image as a tile of an image-collection tileset");
        }
        if (kind == "group") {
            const json* children = find(node, "layers");
            // Checked before descending, so the limit also bounds the recursion. A group in the
            // map's own list counts as depth 1. Hidden groups are entered as well, and their tile
            // layers then get their own warnings.
            checkGroupDepth(depth + 1, file.at(node));
            if (children != nullptr) readLayers(file, *children, state, depth + 1, map, externals, templates, warnings);
            continue;
        }
        if (kind == "objectgroup") {
            const json* objects = find(node, "objects");
            if (objects == nullptr) continue;
            if (!objects->is_array()) throw Refusal(file.at(node, "objects"), context + ": \"objects\" is not a list");
            // Any other value, a missing one included, means the objects are sorted below.
            const bool byIndex = stringMember(file, node, "draworder", context) == "index";
            // Objects of all layers share one list; this marks where the current layer begins, so
            // that the sort leaves earlier layers alone.
            const std::size_t firstObject = map.objects.size();
            int order = 0;
            for (const json& objectNode : *objects) {
                checkObjectCount(map, file.at(objectNode));
                MapObject object;
                object.where = file.at(objectNode);
                // Read under the layer's context, because the object's own context needs the id.
                object.id = intMember(file, objectNode, "id", 0, context);
                const std::string objectContext = context + " object " + std::to_string(object.id);
                // Stored with the offsets of the layer and its groups already added: x 32 under a
                // summed offset of 24 becomes 56.
                object.x = floatMember(file, objectNode, "x", 0.0f, objectContext) + state.offsetX;
                object.y = floatMember(file, objectNode, "y", 0.0f, objectContext) + state.offsetY;
                // The object's own members are read first, then completed from the template, and
                // only then applied; applying them earlier would miss what the template adds.
                ObjectFields fields = readObjectFields(file, objectNode, objectContext);
                const std::string source = stringMember(file, objectNode, "template", objectContext);
                if (!source.empty()) {
                    templates.complete(fields, resolve(file.path, source), object.where, map, externals, warnings);
                }
                applyFields(object, fields, state.visible);
                // Counts the tile layers kept so far, which places the object between them: 2
                // means after the second. Hidden tile layers never enter map.layers and so do not
                // count.
                object.tileLayersBefore = static_cast<int>(map.layers.size());
                // Numbered in file order, from 0 in each layer and before the sort, so the written
                // order is still known afterwards.
                object.orderInLayer = order++;
                object.opacity = state.opacity;
                object.tint = state.tint;
                map.objects.push_back(object);
            }
            if (!byIndex) sortTopDown(map.objects, firstObject);
            continue;
        }
        // Groups, image layers and object layers have all left the loop by now, so this catches
        // unknown types, hidden ones among them.
        if (kind != "tilelayer")
            throw Refusal(file.at(node, "type"), "layer \"" + name + "\" has unknown type \"" + kind + "\"");
        if (!state.visible) {
            warnings.add(file.at(node), "layer \"" + name + "\" is hidden and not imported");
            continue;
        }
        // A size left out counts as the map's own; one that differs is refused, since readData
        // expects exactly width times height cells.
        if (intMember(file, node, "width", map.width, context) != map.width ||
            intMember(file, node, "height", map.height, context) != map.height) {
            throw Refusal(file.at(node), "layer \"" + name + "\" is not the map's size");
        }
        checkLayerCount(map, file.at(node));
        TileLayer layer;
        layer.where = file.at(node);
        layer.name = name;
        layer.opacity = state.opacity;
        layer.tint = state.tint;
        layer.offsetX = state.offsetX;
        layer.offsetY = state.offsetY;
        // Widened before multiplying: 50000 by 50000 is 2500000000, past the range of a 32-bit
        // int.
        layer.gids = readData(file, node, static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height),
                              context, layer.cellPlaces);
        map.layers.push_back(std::move(layer));
    }
}

}  // namespace

// Fills everything but firstGid, which only the referring map knows.
void readTsjTileset(const std::string& path, const std::string& text, Tileset& tileset, Warnings& warnings) {
    const SourceDocument source = parse(path, text, &warnings);
    const JsonPlaces places(source);
    const json& document = source.value;
    if (!document.is_object()) throw Refusal(SourcePos{path, 1, 1}, "not a Tiled tileset: the file is not an object");
    readTilesetBody(JsonFile{path, places}, document, tileset);
}

// Takes no warnings list, so what the parser merely notes about a template goes unreported.
ObjectTemplate readTjTemplate(const std::string& path, const std::string& text) {
    const SourceDocument source = parse(path, text, nullptr);
    const JsonPlaces places(source);
    const JsonFile file{path, places};
    const json& document = source.value;
    // A missing "type" reads as "" and is refused too.
    if (!document.is_object() || stringMember(file, document, "type", "template") != "template") {
        throw Refusal(file.at(document, "type"), "not a Tiled template: its \"type\" is not \"template\"");
    }
    const json* object = find(document, "object");
    if (object == nullptr || !object->is_object())
        throw Refusal(file.at(document, "object"), "the template holds no \"object\"");
    ObjectTemplate objectTemplate;
    // Only the shared fields are taken; the template object's id, x and y are not read, as each
    // map object has its own.
    objectTemplate.object = readObjectFields(file, *object, "template object");
    if (const json* tileset = find(document, "tileset")) {
        const std::string tilesetSource = stringMember(file, *tileset, "source", "template tileset");
        if (tilesetSource.empty())
            throw Refusal(file.at(*tileset), "the template's tileset is embedded; Tiled names an external one");
        objectTemplate.tilesetPath = resolve(path, tilesetSource);
        // The template's gid counts from this number, not from the map's firstgid: gid 5 with
        // firstgid 1 is tile 4 of the tileset. Both are kept so that the gid can be carried over
        // to the map's numbering.
        objectTemplate.tilesetFirstGid = intMember(file, *tileset, "firstgid", 1, "template tileset");
    }
    return objectTemplate;
}

// The order matters: the header is checked before its sizes are used, and tilesets are read before
// layers, whose templates are completed against the map.
TiledMap readTmj(const std::string& path, Warnings& warnings) {
    // Position 0:0, since nothing in the file has been read yet that a failure could point to.
    const std::string text = readText(path, SourcePos{path, 0, 0}, "map");
    const SourceDocument source = parse(path, text, &warnings);
    const JsonPlaces places(source);
    const JsonFile file{path, places};
    const json& document = source.value;
    if (!document.is_object() || stringMember(file, document, "type", "map") != "map") {
        throw Refusal(SourcePos{path, 1, 1}, "not a Tiled map: the file is not an object of \"type\": \"map\"");
    }
    TiledMap map;
    map.path = path;
    map.where = file.at(document);
    map.orientation = stringMember(file, document, "orientation", "map");
    map.renderOrder = stringMember(file, document, "renderorder", "map");
    map.infinite = boolMember(file, document, "infinite", false, "map");
    map.width = intMember(file, document, "width", 0, "map");
    map.height = intMember(file, document, "height", 0, "map");
    map.tileWidth = intMember(file, document, "tilewidth", 0, "map");
    map.tileHeight = intMember(file, document, "tileheight", 0, "map");
    // Missing sizes arrive here as 0. The places are passed along so that a refusal can point to
    // the member at fault and not just to the map.
    checkHeader(map,
                HeaderPlaces{file.at(document, "orientation"), file.at(document, "infinite"),
                             file.at(document, "renderorder"), file.at(document, "width"), file.at(document, "height"),
                             file.at(document, "tilewidth"), file.at(document, "tileheight")});
    if (find(document, "backgroundcolor") != nullptr) {
        warnings.add(file.at(document, "backgroundcolor"),
                     "the background colour is not kept: the game draws rooms on black");
    }
    // One of each for the whole map, shared by all its layers; templates are handed the same
    // externals the map's own tilesets go through.
    ExternalTilesets externals;
    ObjectTemplates templates;
    if (const json* tilesets = find(document, "tilesets")) {
        if (!tilesets->is_array()) throw Refusal(file.at(document, "tilesets"), "\"tilesets\" is not a list");
        for (const json& node : *tilesets) {
            checkTilesetCount(map, file.at(node));
            Tileset tileset;
            tileset.firstGid = intMember(file, node, "firstgid", 0, "tileset");
            const std::string tileSource = stringMember(file, node, "source", "tileset");
            if (!tileSource.empty()) {
                tileset = externals.read(resolve(path, tileSource), file.at(node, "source"), warnings);
            } else {
                readTilesetBody(file, node, tileset);
            }
            // Set again because the assignment from externals.read replaced the whole tileset,
            // firstGid with it. It must be right before the checks below.
            tileset.firstGid = intMember(file, node, "firstgid", 0, "tileset");
            checkTileset(tileset);
            checkDescribedTiles(map, tileset, file.at(node));
            // Moved only after the checks, which still need the tileset.
            map.tilesets.push_back(std::move(tileset));
        }
    }
    if (const json* layers = find(document, "layers")) {
        // Starts from a default GroupState, which is what layers outside any group inherit.
        readLayers(file, *layers, GroupState{}, 0, map, externals, templates, warnings);
    }
    return map;
}

}  // namespace tiled::reader
