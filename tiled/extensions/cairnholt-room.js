// The "Cairnholt room" map format for Tiled 1.8: opens a room file of the game as a map and saves a
// map back as a room file, by the rules of cairnholt_tiled (export when reading, import when
// writing). A map that only that tool can turn into a room (one that needs new sheets drawn:
// flips, opacity, tints, single cells of a sheet, tiles under or over a large tile) is refused
// with the reason, and nothing is written. Both ways keep to the game's budgets: a room or sheet
// file is opened only when it is a regular file within its bytes, a sheet decoded only when its
// header declares pixels within the budgets left, and a map whose room the game would refuse is not
// saved.
//
// Room files name their sheets relative to the data root, the folder holding assets/mapData that
// the game runs from; the root of a room is the nearest folder above it that holds assets/mapData.
"use strict";

var cairnholtRoom = (function () {
    // The game's bounds on a room file and budgets for its sheets, as src/data/tilemap/mapFile.h,
    // buildBudget.h and sheetStore.h set them. Generated: the extension's unit test prints this
    // block from those headers and fails while the two differ.
    // BEGIN GENERATED LIMITS
    var kMaxMapSide = 256;
    var kMaxTileSide = 4096;
    var kMaxTileLayers = 16;
    var kMaxRowEntries = 256;
    var kMaxRoomFileBytes = 4194304;
    var kMaxRoomLayers = 65536;
    var kMaxDungeonTextures = 16384;
    var kMaxSheetFileBytes = 67108864;
    var kMaxSheetPixels = 16777216;
    var kMaxDecodedSheetPixels = 25165824;
    // END GENERATED LIMITS
    var kSideCount = 4;
    // The image a layer shows where its sheet cannot be read, relative to the data root.
    var kMissingTexturePath = "assets/mapData/assets/default/Missing.png";
    var kDataFolder = "assets/mapData";
    var kDoorLayer = "doors";

    // --- Messages ---

    // A map or room the format cannot take; its message names the reason.
    function Refusal(message) {
        this.message = message;
    }

    function refuse(message) {
        throw new Refusal(message);
    }

    // Warnings go to Tiled's Console and Issues view, and to standard error for the command line.
    function warn(text) {
        console.warn("Cairnholt room: warning: " + text);
        tiled.warn("Cairnholt room: " + text);
    }

    // --- Paths ---

    function isAbsolute(path) {
        return path.charAt(0) === "/";
    }

    // Resolves "." and ".." and doubled slashes, as std::filesystem's lexically_normal does.
    function normalised(path) {
        var absolute = isAbsolute(path);
        var parts = [];
        path.split("/").forEach(function (part) {
            if (part === "" || part === ".") return;
            if (part === ".." && parts.length > 0 && parts[parts.length - 1] !== "..") {
                parts.pop();
            } else if (part !== ".." || !absolute) {
                parts.push(part);
            }
        });
        var text = parts.join("/");
        if (absolute) return "/" + text;
        return text === "" ? "." : text;
    }

    function parentOf(path) {
        var at = path.lastIndexOf("/");
        if (at < 0) return ".";
        return at === 0 ? "/" : path.substring(0, at);
    }

    function joined(folder, path) {
        return isAbsolute(path) ? normalised(path) : normalised(folder + "/" + path);
    }

    // `path` (absolute) as seen from the absolute folder `from`.
    function relativeTo(path, from) {
        var target = normalised(path).split("/").filter(Boolean);
        var base = normalised(from).split("/").filter(Boolean);
        var common = 0;
        while (common < target.length && common < base.length && target[common] === base[common]) ++common;
        var parts = [];
        for (var up = common; up < base.length; ++up) parts.push("..");
        var relative = parts.concat(target.slice(common)).join("/");
        return relative === "" ? normalised(path) : relative;
    }

    function stemOf(path) {
        var name = path.substring(path.lastIndexOf("/") + 1);
        var dot = name.lastIndexOf(".");
        return dot > 0 ? name.substring(0, dot) : name;
    }

    // Tiled hands over file names as given on its command line, which may be relative.
    var cachedWorkingDirectory = null;
    function workingDirectory() {
        if (cachedWorkingDirectory === null) {
            var process = new Process();
            if (process.exec("pwd", []) !== 0) refuse("cannot tell the folder Tiled runs in");
            cachedWorkingDirectory = process.readStdOut().trim();
        }
        return cachedWorkingDirectory;
    }

    function absolutePath(path) {
        return isAbsolute(path) ? normalised(path) : joined(workingDirectory(), path);
    }

    // The nearest folder at or above `folder` that holds assets/mapData, or null.
    function dataRootAbove(folder) {
        for (var at = folder; ; at = parentOf(at)) {
            if (File.exists(joined(at, kDataFolder))) return at;
            if (at === "/" || at === ".") return null;
        }
    }

    // This script's own file, as the engine names it in a stack trace.
    var kScriptUrl = (function () {
        var found = /file:\/\/([^:]*\.js)/.exec(new Error().stack || "");
        return found ? decodeURIComponent(found[1]) : null;
    })();

    // The data this extension came with: the repository or installed folder two levels above it
    // (tiled/extensions), through any link to it from Tiled's own extensions folder.
    function extensionDataRoot() {
        if (kScriptUrl === null) return null;
        var process = new Process();
        if (process.exec("readlink", ["-f", kScriptUrl]) !== 0) return null;
        return dataRootAbove(parentOf(process.readStdOut().trim()));
    }

    // Where a room's sheet paths start: the data root above the room, else the folder Tiled runs
    // in if it is one, else the data this extension came with.
    function readingRoot(roomPath) {
        var root = dataRootAbove(parentOf(roomPath));
        if (root !== null) return root;
        if (File.exists(joined(workingDirectory(), kDataFolder))) return workingDirectory();
        root = extensionDataRoot();
        if (root === null) {
            refuse("no folder above the room, nor the folder Tiled runs in, holds " + kDataFolder +
                   ", which the room's sheet paths start from");
        }
        return root;
    }

    // --- Files, looked at before they are opened ---

    // What each path names, links followed, asked of bash in one run with the paths on its standard
    // input (never on a command line): "f" a regular file, "d" a folder, "p" a FIFO, "c" or "b" a
    // device, "S" a socket, "m" nothing. Only a regular file is opened: opening a FIFO waits for a
    // writer, and Tiled would wait with it.
    var kKindWords = {d: "is a directory", p: "is a FIFO", c: "is a character device", b: "is a block device",
                      S: "is a socket"};
    var kKindScript = 'while IFS= read -r -d "" path; do ' +
                      'if [ -f "$path" ]; then printf f; elif [ -d "$path" ]; then printf d; ' +
                      'elif [ -p "$path" ]; then printf p; elif [ -c "$path" ]; then printf c; ' +
                      'elif [ -b "$path" ]; then printf b; elif [ -S "$path" ]; then printf S; ' +
                      "else printf m; fi; done";
    function fileKinds(paths) {
        // A path holding a NUL names no file.
        var asked = paths.filter(function (path) { return path.indexOf("\0") < 0; });
        var answers = "";
        if (asked.length > 0) {
            var process = new Process();
            if (!process.start("bash", ["-c", kKindScript])) refuse("cannot run bash to look at the room's files");
            process.write(asked.join("\0") + "\0");
            process.closeWriteChannel();
            if (!process.waitForFinished(60000) || process.exitCode !== 0) {
                refuse("cannot look at the room's files: " + process.readStdErr().trim());
            }
            answers = process.readStdOut();
            if (answers.length !== asked.length) refuse("cannot look at the room's files");
        }
        var next = 0;
        return paths.map(function (path) { return path.indexOf("\0") < 0 ? answers.charAt(next++) : "m"; });
    }

    function bigEndian32(bytes, at) {
        return ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3];
    }
    function littleEndian32(bytes, at) {
        return ((bytes[at + 3] << 24) >>> 0) + (bytes[at + 2] << 16) + (bytes[at + 1] << 8) + bytes[at];
    }
    function littleEndian16(bytes, at) {
        return (bytes[at + 1] << 8) + bytes[at];
    }
    function startsWith(bytes, signature) {
        if (bytes.length < signature.length) return false;
        for (var at = 0; at < signature.length; ++at) {
            if (bytes[at] !== signature.charCodeAt(at)) return false;
        }
        return true;
    }

    // The size an image file's header declares, for the formats the game decodes (PNG, GIF, BMP,
    // QOI, DDS), as the game reads it; null for any other file, which the game cannot decode.
    function declaredSize(bytes) {
        var size = function (width, height) { return {width: width, height: height, pixels: width * height}; };
        if (startsWith(bytes, "\x89PNG\r\n\x1a\n") && bytes.length >= 24) {
            return size(bigEndian32(bytes, 16), bigEndian32(bytes, 20));
        }
        if ((startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) && bytes.length >= 10) {
            return size(littleEndian16(bytes, 6), littleEndian16(bytes, 8));
        }
        if (startsWith(bytes, "BM") && bytes.length >= 26) {
            if (littleEndian32(bytes, 14) === 12) return size(littleEndian16(bytes, 18), littleEndian16(bytes, 20));
            // A negative height means rows stored top to bottom.
            return size(littleEndian32(bytes, 18), Math.abs(littleEndian32(bytes, 22) | 0));
        }
        if (startsWith(bytes, "qoif") && bytes.length >= 12) return size(bigEndian32(bytes, 4), bigEndian32(bytes, 8));
        if (startsWith(bytes, "DDS ") && bytes.length >= 20) {
            return size(littleEndian32(bytes, 16), littleEndian32(bytes, 12));
        }
        return null;
    }

    // The length and first bytes of a regular file, or null where it cannot be opened.
    function fileStart(path, count) {
        try {
            var file = new BinaryFile(path, BinaryFile.ReadOnly);
            var length = file.size;
            var bytes = new Uint8Array(file.read(count));
            file.close();
            return {length: length, bytes: bytes};
        } catch (error) {
            return null;
        }
    }

    // Sheets let in as the game lets them in: a regular file within a sheet's bytes whose header
    // declares at most a sheet's pixels, decoded while the pixels decoded for the room stay within
    // the game's budget for one dungeon. Anything else shows the missing image; `admit` gives the
    // reason where the game reports one.
    function SheetGate() {
        this.pixelsLeft = kMaxDecodedSheetPixels;
    }
    // {width, height} of the image at path, a regular file (kind "f"), or {refusal} or null. The
    // missing image is `exempt` from the room's pixels, so that it still stands in once they are used.
    SheetGate.prototype.admit = function (path, kind, exempt) {
        if (kind !== "f") return kKindWords[kind] && kind !== "d" ? {refusal: kKindWords[kind]} : null;
        var start = fileStart(path, 26);
        if (start === null) return null;
        if (start.length > kMaxSheetFileBytes) {
            return {refusal: "is " + start.length + " bytes long, more than the " + kMaxSheetFileBytes +
                             " bytes a sheet may hold"};
        }
        var declared = declaredSize(start.bytes);
        if (declared === null) return null;
        if (declared.pixels > kMaxSheetPixels) {
            return {refusal: "declares " + declared.pixels + " pixels, more than the " + kMaxSheetPixels +
                             " a sheet may hold"};
        }
        if (!exempt && declared.pixels > this.pixelsLeft) {
            return {refusal: "is not decoded: its " + declared.pixels +
                             " pixels would pass the dungeon's budget of decoded sheet pixels"};
        }
        var image = new Image(path);
        if (image.width <= 0 || image.height <= 0) return null;
        // What the header did not tell still cannot pass the budgets.
        var decoded = image.width * image.height;
        var left = exempt ? kMaxSheetPixels : Math.min(kMaxSheetPixels, this.pixelsLeft);
        if (decoded > left) return {refusal: "decodes to " + decoded + " pixels, past the budget of " + left + " it had left"};
        if (!exempt) this.pixelsLeft -= decoded;
        return {width: image.width, height: image.height};
    };

    // The text of a room file, which must be a regular file within a room file's bytes.
    function readRoomFile(roomPath) {
        var kind = fileKinds([roomPath])[0];
        if (kind === "m") refuse("cannot open it: no such file");
        if (kind !== "f") refuse("cannot open it: it " + kKindWords[kind]);
        var start = fileStart(roomPath, 0);
        if (start === null) refuse("cannot open it");
        if (start.length > kMaxRoomFileBytes) {
            refuse("the game cannot load this room: it is " + start.length + " bytes long, more than the " +
                   kMaxRoomFileBytes + " bytes a room file may hold");
        }
        var file = new TextFile(roomPath, TextFile.ReadOnly);
        var text = file.readAll();
        file.close();
        return text;
    }

    // --- Reading a room by the game's rules ---

    // A whole number as the game reads it: fractions truncated toward zero, booleans as 1 and 0.
    function toInteger(value, what, low, high) {
        if (typeof value === "boolean") return value ? 1 : 0;
        if (typeof value !== "number") refuse(what + " must be a number, not " + JSON.stringify(value));
        if (!isFinite(value) || value <= low - 1 || value >= high + 1) {
            refuse(what + " " + JSON.stringify(value) + " is out of range");
        }
        return Math.trunc(value);
    }

    function isObject(value) {
        return value !== null && typeof value === "object" && !Array.isArray(value);
    }

    function member(object, key) {
        if (!isObject(object)) refuse("a room file and its tile entries must be JSON objects");
        return Object.prototype.hasOwnProperty.call(object, key) ? object[key] : null;
    }

    function dimension(pair, index, key, maximum) {
        if (!Array.isArray(pair) || pair.length <= index) refuse('"' + key + '" must be a list of two numbers');
        var what = '"' + key + '"[' + index + "]";
        var value = toInteger(pair[index], what, -2147483648, 2147483647);
        if (value < 1 || value > maximum) refuse(what + " is " + value + ", not from 1 to " + maximum);
        return value;
    }

    // The "properties" of an entry (or of the document, for the tiles after a row's last entry).
    function tileProperties(entry) {
        var properties = {exit: null, rawLayer: null};
        if (!isObject(entry) || !isObject(entry.properties)) return properties;
        if (entry.properties.exit !== undefined) {
            properties.exit = toInteger(entry.properties.exit, '"exit"', -2147483648, 2147483647);
        }
        if (entry.properties.loadRawImage !== undefined) {
            if (typeof entry.properties.loadRawImage === "number" && entry.properties.loadRawImage < 0) {
                refuse('"loadRawImage" ' + entry.properties.loadRawImage + " must not be negative");
            }
            properties.rawLayer = toInteger(entry.properties.loadRawImage, '"loadRawImage"', 0, 4294967295);
        }
        return properties;
    }

    // One tile as the game builds it: a gap's default tile takes the following entry's properties.
    function buildTile(entry, isDefault, column, row, defaultTexture) {
        if (column < 0) {
            column = toInteger(member(entry, "tile"), '"tile"', -2147483648, 2147483647);
            if (column < 0 || column >= kMaxMapSide) {
                refuse('"tile" is ' + column + ", not from 0 to " + (kMaxMapSide - 1));
            }
        }
        var sprites;
        if (isDefault) {
            sprites = [defaultTexture];
        } else {
            sprites = member(entry, "sprites");
            if (!Array.isArray(sprites) || !sprites.every(function (path) { return typeof path === "string"; })) {
                refuse('"sprites" of the tile at column ' + column + ", row " + row + " must be a list of paths");
            }
            if (sprites.length > kMaxTileLayers) {
                refuse("the tile at column " + column + " has " + sprites.length + " layers, more than the " +
                       kMaxTileLayers + " a tile may have");
            }
        }
        var properties = tileProperties(entry);
        var exit = properties.exit !== null && properties.exit >= 0 && properties.exit < kSideCount
                       ? properties.exit : -1;
        var raw = sprites.map(function () { return false; });
        if (properties.rawLayer !== null && properties.rawLayer < sprites.length) raw[properties.rawLayer] = true;
        return {column: column, row: row, sprites: sprites, raw: raw, exit: exit};
    }

    // Every tile of the rows in the order the game appends them.
    function readRoom(document) {
        var room = {};
        room.width = dimension(member(document, "size"), 0, "size", kMaxMapSide);
        room.height = dimension(document.size, 1, "size", kMaxMapSide);
        room.tileWidth = dimension(member(document, "sizeTile"), 0, "sizeTile", kMaxTileSide);
        room.tileHeight = dimension(document.sizeTile, 1, "sizeTile", kMaxTileSide);
        var defaultTexture = member(document, "defaultTexture");
        if (typeof defaultTexture !== "string") refuse('"defaultTexture" must be the path of a sheet');
        var rows = member(document, "rows");
        if (rows === null) rows = [];
        if (!Array.isArray(rows)) refuse('"rows" must be a list of rows');
        if (rows.length > kMaxMapSide) refuse('"rows" holds more than ' + kMaxMapSide + " rows");
        room.tiles = [];
        var layers = 0;
        var add = function (tile) {
            layers += tile.sprites.length;
            if (layers > kMaxRoomLayers) {
                refuse("the room has more than the " + kMaxRoomLayers + " layers the game builds for a room");
            }
            room.tiles.push(tile);
        };
        rows.forEach(function (row, rowNumber) {
            if (!Array.isArray(row)) refuse("row " + rowNumber + " must be a list of tile entries");
            if (row.length > kMaxRowEntries) {
                refuse("row " + rowNumber + " holds more than " + kMaxRowEntries + " tile entries");
            }
            var last = -1;
            for (var index = 0; index < row.length && last + 1 < room.width; ++index) {
                var tile = buildTile(row[index], false, -1, rowNumber, defaultTexture);
                for (var column = last + 1; column < tile.column; ++column) {
                    add(buildTile(row[index], true, column, rowNumber, defaultTexture));
                }
                last = tile.column;
                add(tile);
            }
            for (var rest = last + 1; rest < room.width; ++rest) {
                add(buildTile(document, true, rest, rowNumber, defaultTexture));
            }
        });
        return room;
    }

    // --- Room to map ---

    // The size of an image a map shows, within the game's budgets for one sheet.
    var imageSizes = {};
    function imageSize(path) {
        if (imageSizes[path] === undefined) {
            var found = new SheetGate().admit(path, fileKinds([path])[0], true);
            imageSizes[path] = found !== null && found.refusal === undefined ? found : null;
        }
        return imageSizes[path];
    }

    // What a layer holds, as cairnholt_tiled export names it: the folders of its sheets ("floor",
    // "wall"; a sheet in no folder by its own name), the most used first, at most three; a name given
    // twice is numbered.
    function layerNames(foldersByLayer) {
        var given = {};
        return foldersByLayer.map(function (folders) {
            var byUse = Object.keys(folders).map(function (folder) { return [-folders[folder], folder]; });
            byUse.sort(function (a, b) {
                if (a[0] !== b[0]) return a[0] - b[0];
                return a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0;
            });
            var name = byUse.slice(0, 3).map(function (use) { return use[1]; }).join(", ");
            if (name === "") name = "empty";
            given[name] = (given[name] || 0) + 1;
            return given[name] === 1 ? name : name + " " + given[name];
        });
    }

    function folderOf(sheet) {
        var parts = sheet.split("/");
        return parts.length > 1 ? parts[parts.length - 2] : stemOf(sheet);
    }

    // The map of a room, as cairnholt_tiled export writes it: one tileset per sheet (marked
    // "variants" when it holds several cells, the map showing the first; a sheet shown only at doors
    // of one side carries that "exit" on every tile), one tile layer per layer depth named by what it
    // holds, layers drawn whole as image-collection tiles, doors as rectangles on the hidden layer
    // "doors". Unlike the export, the tilesets are the map's own: Tiled saves them where the author
    // says.
    function roomToMap(fileName) {
        var roomPath = absolutePath(fileName);
        var text = readRoomFile(roomPath);
        var document;
        try {
            document = JSON.parse(text);
        } catch (error) {
            refuse("the game cannot load this room: " + error.message);
        }
        var room = readRoom(document);
        var root = readingRoot(roomPath);

        // Every sheet is looked at, and the room's layer pictures counted, before any is decoded.
        var sheets = [];
        var shownWhole = {};
        room.tiles.forEach(function (tile) {
            tile.sprites.forEach(function (sheet, layer) {
                var whole = tile.raw[layer];
                var key = (whole ? "whole:" : "cell:") + sheet;
                if (shownWhole[key] !== undefined) return;
                shownWhole[key] = whole;
                sheets.push({sheet: sheet, whole: whole, path: joined(root, sheet)});
            });
        });
        var kinds = fileKinds(sheets.map(function (entry) { return entry.path; }));
        var regular = kinds.filter(function (kind) { return kind === "f"; }).length;
        if (regular > kMaxDungeonTextures) {
            refuse("the game cannot load this room: it shows " + regular + " layer pictures, more than the " +
                   kMaxDungeonTextures + " a dungeon may show");
        }
        var kindOf = {};
        sheets.forEach(function (entry, index) { kindOf[entry.path] = kinds[index]; });
        var gate = new SheetGate();
        var admitted = {};
        var unreadable = 0;
        var kMissingNamed = 10;  // unreadable sheets named one by one, the rest counted
        var admittedSheet = function (sheet) {
            var path = joined(root, sheet);
            if (admitted[path] !== undefined) return admitted[path];
            var found = gate.admit(path, kindOf[path] !== undefined ? kindOf[path] : fileKinds([path])[0],
                                   sheet === kMissingTexturePath);
            if (found === null || found.refusal !== undefined) {
                if (++unreadable <= kMissingNamed) {
                    warn('sheet "' + sheet + '" ' + (found !== null ? found.refusal : "cannot be read") +
                         ": shown as the missing image, as the game shows it");
                }
                found = null;
            } else {
                found.path = path;
            }
            admitted[path] = found;
            return found;
        };

        var tilesets = [];
        var byKey = {};
        var missing = null;
        var indexOf = new Map();
        var tilesetOf = function (sheet, whole) {
            var key = (whole ? "whole:" : "cell:") + sheet;
            if (byKey[key] !== undefined) return tilesets[byKey[key]];
            var found = admittedSheet(sheet);
            if (found === null) {
                // Every unreadable sheet shows the one missing image, as in the game.
                if (missing === null) {
                    missing = admittedSheet(kMissingTexturePath);
                    if (missing === null) refuse('neither "' + sheet + '" nor the missing image can be read');
                }
                found = missing;
                var missingKey = (whole ? "whole:" : "cell:") + kMissingTexturePath;
                if (byKey[missingKey] === undefined) {
                    tilesetOf(kMissingTexturePath, whole);
                }
                byKey[key] = byKey[missingKey];
                return tilesets[byKey[key]];
            }
            var imagePath = found.path;
            var size = found;
            // A sheet smaller than a cell is shown whole by the game, from the tile's corner.
            if (size.width < room.tileWidth || size.height < room.tileHeight) whole = true;
            var tileset;
            if (whole) {
                tileset = new Tileset(stemOf(sheet) + " (whole)");
                var tile = tileset.addTile();
                tile.imageFileName = imagePath;
                // Tiled 1.8 sizes an image collection when its tiles are added or removed, not when
                // an image is set; the size is written to the map, and readers of maps refuse 0 x 0.
                tileset.removeTiles([tileset.addTile()]);
                // Tiled draws a tile from its cell's bottom-left, the game a layer from its top-left.
                tileset.tileOffset = Qt.point(0, size.height - room.tileHeight);
            } else {
                tileset = new Tileset(stemOf(sheet));
                tileset.setTileSize(room.tileWidth, room.tileHeight);
                tileset.image = imagePath;
                if (tileset.tileCount > 1) tileset.setProperty("variants", true);
            }
            byKey[key] = tilesets.length;
            indexOf.set(tileset, tilesets.length);
            tilesets.push(tileset);
            return tileset;
        };

        var cells = [];
        var exits = [];
        for (var at = 0; at < room.width * room.height; ++at) {
            cells.push([]);
            exits.push(-1);
        }
        var depth = 0;
        var warnedOutside = false;
        var warnedTwice = false;
        var doorUses = [];  // by tileset: {exit, mixed}
        var foldersByLayer = [];
        room.tiles.forEach(function (tile) {
            if (tile.column >= room.width || tile.row >= room.height) {
                if (tile.sprites.length > 0 && !warnedOutside) {
                    warn("tiles beyond the room's \"size\" are drawn by the game but not shown in Tiled");
                    warnedOutside = true;
                }
                return;
            }
            var place = tile.row * room.width + tile.column;
            if (cells[place].length > 0 || exits[place] >= 0) {
                if (!warnedTwice) {
                    warn("a column is given twice in row " + tile.row + ": only its first tile is shown");
                    warnedTwice = true;
                }
                return;
            }
            tile.sprites.forEach(function (sheet, layer) {
                var tileset = tilesetOf(sheet, tile.raw[layer]);
                cells[place].push(tileset);
                var index = indexOf.get(tileset);
                var use = doorUses[index] || (doorUses[index] = {exit: null, mixed: false});
                if (tile.exit < 0 || (use.exit !== null && use.exit !== tile.exit)) use.mixed = true;
                else use.exit = tile.exit;
                if (foldersByLayer.length <= layer) foldersByLayer.push({});
                var folder = folderOf(sheet);
                foldersByLayer[layer][folder] = (foldersByLayer[layer][folder] || 0) + 1;
            });
            exits[place] = tile.exit;
            depth = Math.max(depth, tile.sprites.length);
        });
        if (unreadable > kMissingNamed) {
            warn((unreadable - kMissingNamed) + " more sheets cannot be read: shown as the missing image");
        }

        var map = new TileMap();
        map.setSize(room.width, room.height);
        map.setTileSize(room.tileWidth, room.tileHeight);
        map.orientation = TileMap.Orthogonal;
        map.renderOrder = TileMap.RightDown;
        tilesets.forEach(function (tileset, index) {
            var use = doorUses[index];
            // Every cell of a door sheet is a door, so that any of them painted makes one.
            if (use && !use.mixed && use.exit !== null) {
                for (var id = 0; id < tileset.tileCount; ++id) tileset.tile(id).setProperty("exit", use.exit | 0);
            }
            map.addTileset(tileset);
        });
        var names = layerNames(foldersByLayer);
        for (var layerIndex = 0; layerIndex < depth; ++layerIndex) {
            var layer = new TileLayer(names[layerIndex]);
            layer.width = room.width;
            layer.height = room.height;
            var edit = layer.edit();
            for (var place = 0; place < cells.length; ++place) {
                if (layerIndex < cells[place].length) {
                    edit.setTile(place % room.width, Math.floor(place / room.width), cells[place][layerIndex].tile(0));
                }
            }
            edit.apply();
            map.addLayer(layer);
        }
        var doors = new ObjectGroup(kDoorLayer);
        doors.visible = false;
        for (var door = 0; door < exits.length; ++door) {
            if (exits[door] < 0) continue;
            var object = new MapObject();
            object.x = (door % room.width) * room.tileWidth;
            object.y = Math.floor(door / room.width) * room.tileHeight;
            object.width = room.tileWidth;
            object.height = room.tileHeight;
            object.setProperty("exit", exits[door] | 0);  // stored as an int, not a float
            doors.addObject(object);
        }
        map.addLayer(doors);
        return map;
    }

    // --- Map to room ---

    // A custom property's value, whether plain or of a custom type such as the project's Exit.
    function plainValue(value) {
        if (isObject(value) && value.value !== undefined) return value.value;
        return value;
    }

    function exitValue(value, owner) {
        value = plainValue(value);
        if (value === undefined || value === null) return null;
        if (typeof value !== "number" || Math.floor(value) !== value) {
            refuse(owner + ' has "exit" ' + JSON.stringify(value) +
                   ", which must be of type int (0 up, 1 right, 2 down, 3 left)");
        }
        if (value < 0 || value > 3) refuse(owner + ' has "exit" ' + value + ", not 0 up, 1 right, 2 down or 3 left");
        return value;
    }

    function variantsValue(value, owner) {
        value = plainValue(value);
        if (value === undefined || value === null) return null;
        if (typeof value !== "boolean") refuse(owner + ' has "variants" that is not of type bool');
        return value;
    }

    // The tileset of each tile of the map's tilesets. Tiled 1.8 may lose a tile's link to its
    // tileset when the script engine collects garbage between reading a map made by a script and
    // writing it, so the tilesets are looked up once and held while the map is written.
    function tilesetFinder(map) {
        var byTile = new Map();
        var tilesets = map.tilesets;
        tilesets.forEach(function (tileset) {
            tileset.tiles.forEach(function (tile) { byTile.set(tile, tileset); });
        });
        return function (tile) {
            var tileset = byTile.get(tile) || tile.tileset;
            if (!tileset) refuse("tile " + tile.id + " belongs to no tileset of the map");
            return tileset;
        };
    }

    function tileExit(tile, tileset) {
        var own = exitValue(tile.property("exit"), "tile " + tile.id + ' of tileset "' + tileset.name + '"');
        return own !== null ? own : exitValue(tileset.property("exit"), 'tileset "' + tileset.name + '"');
    }

    // Warns, once for each tile, of a tile without "exit" painted from a door sheet, as
    // cairnholt_tiled import warns of it: a tileset of which some tile marked "variants" carries
    // "exit". The game draws any cell of such a sheet where one is painted, so every marked tile of it
    // looks like that door.
    // By tileset: null for no door sheet, else the ids warned of. Set anew for every map saved.
    var doorSheets = new Map();
    function warnOfDoorlessDoorTile(tile, tileset, layer, column, row) {
        if (!doorSheets.has(tileset)) {
            var isDoorSheet = tileset.tiles.some(function (other) {
                return plainValue(other.property("exit")) !== undefined && isMarkedVariant(tileset, other.id);
            });
            doorSheets.set(tileset, isDoorSheet ? new Set() : null);
        }
        var warned = doorSheets.get(tileset);
        if (warned === null || warned.has(tile.id) || !isMarkedVariant(tileset, tile.id)) return;
        warned.add(tile.id);
        warn("tile " + tile.id + ' of tileset "' + tileset.name + '" has no "exit", though other tiles of it do: ' +
             "painted at column " + column + ", row " + row + ' of layer "' + layer.name +
             '", it marks no door (give it "exit" as the others have)');
    }

    function isMarkedVariant(tileset, id) {
        var tile = tileset.tile(id);
        var own = tile ? variantsValue(tile.property("variants"), "tile " + id + ' of tileset "' + tileset.name + '"')
                       : null;
        if (own !== null) return own;
        return variantsValue(tileset.property("variants"), 'tileset "' + tileset.name + '"') === true;
    }

    // Tiled gives an unset colour as black with no alpha information; a tint is set where it names
    // another colour than white.
    function isTinted(layer) {
        var colour = layer.tintColor;
        if (colour === undefined || colour === null) return false;
        var name = String(colour).toLowerCase();
        return name !== "#000000" && name !== "#ffffff" && name !== "#ffffffff";
    }

    // The start of a refusal of a map that would make a room the game refuses, worded as
    // cairnholt_tiled import words it.
    var kRefusedByTheGame = "the room would be refused by the game: ";

    var kOnlyTheTool = ": save the map as TMX and run cairnholt_tiled import, which draws it into new sheets";

    function requirePlainLayer(layer, what) {
        if (layer.opacity < 1) refuse(what + " has an opacity of " + layer.opacity + kOnlyTheTool);
        if (isTinted(layer)) refuse(what + " has a tint colour" + kOnlyTheTool);
        if (layer.offset && (layer.offset.x !== 0 || layer.offset.y !== 0)) {
            refuse(what + " is offset" + kOnlyTheTool);
        }
        if (layer.parallaxFactor && (layer.parallaxFactor.x !== 1 || layer.parallaxFactor.y !== 1)) {
            refuse(what + " has a parallax factor, which a room cannot hold");
        }
    }

    // The visible tile layers, bottom first, and every object with the offsets of its layers.
    function collectLayers(container, visible, offset, found) {
        for (var index = 0; index < container.layerCount; ++index) {
            var layer = container.layerAt(index);
            var what = 'layer "' + layer.name + '"';
            var shown = visible && layer.visible;
            var layerOffset = {x: offset.x + (layer.offset ? layer.offset.x : 0),
                               y: offset.y + (layer.offset ? layer.offset.y : 0)};
            if (layer.isObjectLayer) {
                layer.objects.forEach(function (object) {
                    found.objects.push({object: object, x: object.x + layerOffset.x, y: object.y + layerOffset.y,
                                        drawn: shown && object.visible});
                });
                continue;
            }
            if (!shown) {
                if (layer.isTileLayer || layer.isGroupLayer) warn(what + " is hidden and left out");
                continue;
            }
            if (layer.isGroupLayer) {
                requirePlainLayer(layer, "group " + what);
                collectLayers(layer, shown, layerOffset, found);
            } else if (layer.isTileLayer) {
                requirePlainLayer(layer, what);
                found.tileLayers.push(layer);
            } else {
                refuse(what + " is an image layer, which a room cannot hold");
            }
        }
    }

    // A tile painted at (column, row) as the room takes it: the sheet of one cell, or a layer drawn
    // whole with the pixels it covers, or a refusal where new sheets would have to be drawn.
    function placementOf(map, layer, column, row, tilesetOf) {
        var cell = layer.cellAt(column, row);
        var tile = layer.tileAt(column, row);
        var what = 'the tile of layer "' + layer.name + '" at column ' + column + ", row " + row;
        if (cell.flippedHorizontally || cell.flippedVertically || cell.flippedAntiDiagonally) {
            refuse(what + " is flipped or rotated" + kOnlyTheTool);
        }
        if (cell.rotatedHexagonal120) refuse(what + " uses the hexagonal rotation flag");
        var tileset = tilesetOf(tile);
        var exit = tileExit(tile, tileset);
        if (exit === null) warnOfDoorlessDoorTile(tile, tileset, layer, column, row);
        var shown = tile;
        if (tile.frames && tile.frames.length > 0) {
            warn("tile " + tile.id + ' of tileset "' + tileset.name + '" is animated: taken as its first frame');
            shown = tileset.tile(tile.frames[0].tileId);
        }
        var placement = {what: what, exit: exit, raw: false};
        if (tileset.image !== "") {
            if (tileset.tileWidth !== map.tileWidth || tileset.tileHeight !== map.tileHeight) {
                refuse('tileset "' + tileset.name + '" has tiles of ' + tileset.tileWidth + " x " +
                       tileset.tileHeight + ", not the map's " + map.tileWidth + " x " + map.tileHeight + kOnlyTheTool);
            }
            if (tileset.margin !== 0 || tileset.tileSpacing !== 0) {
                refuse('tileset "' + tileset.name + '" has a margin or spacing' + kOnlyTheTool);
            }
            if (String(tileset.transparentColor).toLowerCase() !== "#000000") {
                refuse('tileset "' + tileset.name + '" has a transparent colour' + kOnlyTheTool);
            }
            var width = tileset.imageWidth;
            var height = tileset.imageHeight;
            if (width <= 0 || height <= 0) refuse('cannot read the image "' + tileset.image + '"');
            var offsetX = tileset.tileOffset ? tileset.tileOffset.x : 0;
            var offsetY = tileset.tileOffset ? tileset.tileOffset.y : 0;
            if (offsetX !== 0 || offsetY !== 0) refuse('tileset "' + tileset.name + '" has a drawing offset' + kOnlyTheTool);
            if (isMarkedVariant(tileset, tile.id)) {
                var columns = Math.floor(width / map.tileWidth);
                var rows = Math.floor(height / map.tileHeight);
                var marked = 0;
                for (var id = 0; id < tileset.tileCount; ++id) marked += isMarkedVariant(tileset, id) ? 1 : 0;
                if (width % map.tileWidth !== 0 || height % map.tileHeight !== 0 || marked !== columns * rows) {
                    refuse('tileset "' + tileset.name + '" marks only some of its tiles as "variants", or its ' +
                           "image is no whole number of cells, so its variants make a new sheet" + kOnlyTheTool);
                }
            } else if (width !== map.tileWidth || height !== map.tileHeight) {
                refuse(what + " is one cell of the sheet " + tileset.image + ', which is not marked "variants": ' +
                       "the game would draw any of its cells. Mark the tileset \"variants\", or" + kOnlyTheTool.substring(1));
            }
            placement.sheet = tileset.image;
            placement.x = column * map.tileWidth;
            placement.y = row * map.tileHeight;
            placement.width = map.tileWidth;
            placement.height = map.tileHeight;
            return placement;
        }
        if (!shown || shown.imageFileName === "") {
            refuse("tile " + tile.id + ' of image collection "' + tileset.name + '" has no image');
        }
        if (isMarkedVariant(tileset, tile.id)) {
            refuse('image collection "' + tileset.name + '" marks tiles as "variants", which makes a new sheet' +
                   kOnlyTheTool);
        }
        var size = imageSize(shown.imageFileName);
        if (size === null) refuse('cannot read the image "' + shown.imageFileName + '"');
        var offset = tileset.tileOffset || {x: 0, y: 0};
        // Tiled draws a tile from its cell's bottom-left corner, moved by the tileset's offset.
        placement.sheet = shown.imageFileName;
        placement.x = column * map.tileWidth + offset.x;
        placement.y = (row + 1) * map.tileHeight - size.height + offset.y;
        placement.width = size.width;
        placement.height = size.height;
        return placement;
    }

    function mapToRoom(map, fileName) {
        if (map.orientation !== TileMap.Orthogonal) refuse("the map is not orthogonal, which a room must be");
        if (map.renderOrder !== TileMap.RightDown) refuse("the map is not drawn right-down, which a room must be");
        if (map.infinite) refuse("the map is infinite: a room has a size");
        if (map.width < 1 || map.width > kMaxMapSide || map.height < 1 || map.height > kMaxMapSide) {
            refuse("the map is " + map.width + " x " + map.height + " tiles, a room from 1 to " + kMaxMapSide + " a side");
        }
        if (map.tileWidth < 1 || map.tileWidth > kMaxTileSide || map.tileHeight < 1 || map.tileHeight > kMaxTileSide) {
            refuse("the map's tiles are " + map.tileWidth + " x " + map.tileHeight + " pixels, a room's from 1 to " +
                   kMaxTileSide);
        }
        var roomPath = absolutePath(fileName);
        doorSheets = new Map();
        var found = {tileLayers: [], objects: []};
        collectLayers(map, true, {x: 0, y: 0}, found);
        var tilesetOf = tilesetFinder(map);

        var tiles = [];
        for (var at = 0; at < map.width * map.height; ++at) tiles.push({layers: [], exit: null, covered: false});
        var tileAt = function (column, row) { return tiles[row * map.width + column]; };
        var setExit = function (column, row, exit) {
            var tile = tileAt(column, row);
            if (tile.exit !== null && tile.exit !== exit) {
                refuse("the tile at column " + column + ", row " + row + " is marked as door " + tile.exit +
                       " and as door " + exit);
            }
            tile.exit = exit;
        };

        var firstImage = null;
        var layerCount = 0;
        var sequence = 0;  // Tiled's drawing order: layer by layer, right-down within a layer
        var inCell = [];
        var large = [];
        var mapWidth = map.width * map.tileWidth;
        var mapHeight = map.height * map.tileHeight;
        found.tileLayers.forEach(function (layer) {
            for (var row = 0; row < map.height; ++row) {
                for (var column = 0; column < map.width; ++column) {
                    if (layer.cellAt(column, row).empty) continue;
                    var placement = placementOf(map, layer, column, row, tilesetOf);
                    placement.sequence = sequence++;
                    if (firstImage === null) firstImage = placement.sheet;
                    var right = placement.x + placement.width;
                    var bottom = placement.y + placement.height;
                    if (right <= 0 || bottom <= 0 || placement.x >= mapWidth || placement.y >= mapHeight) {
                        warn(placement.what + " is drawn wholly outside the map; left out");
                        continue;
                    }
                    // Every tile drawn is a layer of the room: past the game's budget the map is
                    // refused before the rest is looked at.
                    if (++layerCount > kMaxRoomLayers) {
                        refuse(kRefusedByTheGame + "it would have more than the " + kMaxRoomLayers +
                               " layers a room may have");
                    }
                    var cellColumn = Math.floor(placement.x / map.tileWidth);
                    var cellRow = Math.floor(placement.y / map.tileHeight);
                    placement.column = cellColumn;
                    placement.row = cellRow;
                    var fits = placement.x >= 0 && placement.y >= 0 && right <= (cellColumn + 1) * map.tileWidth &&
                               bottom <= (cellRow + 1) * map.tileHeight;
                    if (!fits) {
                        large.push(placement);
                    } else if (placement.x === cellColumn * map.tileWidth && placement.y === cellRow * map.tileHeight &&
                               placement.width === map.tileWidth && placement.height === map.tileHeight) {
                        inCell.push(placement);
                    } else {
                        refuse(placement.what + " is smaller than a cell" + kOnlyTheTool);
                    }
                }
            }
        });

        // A large tile is a layer drawn whole on the top-left cell it covers, the cells it covers
        // left empty; anything under or over it elsewhere would have to be drawn into one picture.
        large.forEach(function (placement) {
            var right = placement.x + placement.width;
            var bottom = placement.y + placement.height;
            if (placement.x % map.tileWidth !== 0 || placement.y % map.tileHeight !== 0 || placement.x < 0 ||
                placement.y < 0 || right > mapWidth || bottom > mapHeight) {
                refuse(placement.what + " is larger than a cell and does not start at a cell's corner inside the map" +
                       kOnlyTheTool);
            }
            var lastColumn = Math.floor((right - 1) / map.tileWidth);
            var lastRow = Math.floor((bottom - 1) / map.tileHeight);
            var overlapping = function (other) {
                return other !== placement && other.x < right && placement.x < other.x + other.width &&
                       other.y < bottom && placement.y < other.y + other.height;
            };
            if (large.some(overlapping)) refuse(placement.what + " overlaps another large tile" + kOnlyTheTool);
            inCell.forEach(function (other) {
                if (overlapping(other) && (other.column !== placement.column || other.row !== placement.row)) {
                    refuse(placement.what + " is drawn over or under other tiles" + kOnlyTheTool);
                }
            });
            for (var row = placement.row; row <= lastRow; ++row) {
                for (var column = placement.column; column <= lastColumn; ++column) tileAt(column, row).covered = true;
            }
            placement.raw = true;
        });

        inCell.forEach(function (placement) {
            var tile = tileAt(placement.column, placement.row);
            if (tile.covered) {
                // Only the anchor's own tiles remain (checked above); they join it in order.
                tile.anchored = (tile.anchored || []).concat([placement]);
                return;
            }
            tile.layers.push({sheet: placement.sheet, raw: false});
            if (placement.exit !== null) setExit(placement.column, placement.row, placement.exit);
        });
        large.forEach(function (placement) {
            var tile = tileAt(placement.column, placement.row);
            var members = (tile.anchored || []).concat([placement]);
            members.sort(function (a, b) { return a.sequence - b.sequence; });
            tile.layers = members.map(function (member) { return {sheet: member.sheet, raw: member.raw}; });
            members.forEach(function (member) {
                if (member.exit !== null) setExit(placement.column, placement.row, member.exit);
            });
        });
        applyObjectDoors(map, found.objects, setExit, tilesetOf);
        tiles.forEach(function (tile, at) {
            if (tile.layers.length > kMaxTileLayers) {
                refuse(kRefusedByTheGame + "the tile at column " + (at % map.width) + ", row " +
                       Math.floor(at / map.width) + " would have more than the " + kMaxTileLayers +
                       " layers a tile may have");
            }
        });

        var root = dataRootAbove(parentOf(roomPath)) ||
                   (firstImage !== null ? dataRootAbove(parentOf(firstImage)) : null) || workingDirectory();
        tiles.forEach(function (tile) {
            tile.layers.forEach(function (layer) { layer.sheet = relativeTo(layer.sheet, root); });
        });
        var text = roomText(map, tiles);
        var bytes = utf8Length(text);
        if (bytes > kMaxRoomFileBytes) {
            refuse(kRefusedByTheGame + "its file would be " + bytes + " bytes, more than the " + kMaxRoomFileBytes +
                   " bytes a room file may hold");
        }
        return text;
    }

    function utf8Length(text) {
        var bytes = 0;
        for (var at = 0; at < text.length; ++at) {
            var code = text.charCodeAt(at);
            if (code < 0x80) bytes += 1;
            else if (code < 0x800) bytes += 2;
            else if (code >= 0xd800 && code < 0xdc00 && at + 1 < text.length) {
                bytes += 4;  // a surrogate pair
                ++at;
            } else bytes += 3;
        }
        return bytes;
    }

    // Doors marked on objects: every cell whose centre the object covers, or the cell at its middle.
    function applyObjectDoors(map, objects, setExit, tilesetOf) {
        var undrawn = 0;
        objects.forEach(function (found) {
            var object = found.object;
            var isTile = object.tile !== null && object.tile !== undefined;
            if (isTile && found.drawn) {
                refuse("tile object " + object.id + " is drawn on the map" + kOnlyTheTool);
            }
            var exit = exitValue(object.property("exit"), "object " + object.id);
            if (found.drawn && object.shape !== MapObject.Point && exit === null) ++undrawn;
            if (exit === null && isTile) exit = tileExit(object.tile, tilesetOf(object.tile));
            if (exit === null) return;
            var left = found.x;
            var top = found.y;
            var width = object.width;
            var height = object.height;
            if (isTile) {
                // A tile object's position is its bottom-left corner.
                if (width === 0) width = map.tileWidth;
                if (height === 0) height = map.tileHeight;
                top = found.y - height;
            }
            var any = false;
            for (var row = 0; row < map.height; ++row) {
                for (var column = 0; column < map.width; ++column) {
                    var centreX = (column + 0.5) * map.tileWidth;
                    var centreY = (row + 0.5) * map.tileHeight;
                    if (centreX >= left && centreX < left + width && centreY >= top && centreY < top + height) {
                        setExit(column, row, exit);
                        any = true;
                    }
                }
            }
            if (any) return;
            var middleColumn = Math.floor((left + width / 2) / map.tileWidth);
            var middleRow = Math.floor((top + height / 2) / map.tileHeight);
            if (middleColumn < 0 || middleRow < 0 || middleColumn >= map.width || middleRow >= map.height) {
                warn("door object " + object.id + " lies outside the map; left out");
                return;
            }
            setExit(middleColumn, middleRow, exit);
        });
        if (undrawn > 0) {
            warn(undrawn + ' visible object(s) without "exit" are not drawn: in a room, objects only mark doors');
        }
    }

    // The room file, laid out as cairnholt_tiled import writes it: one tile entry a line, the
    // sheet used most by plain single-layer tiles as "defaultTexture", and those tiles left out
    // where the game gives them back by itself.
    function roomText(map, tiles) {
        var uses = {};
        var firstSheet = null;
        var isPlain = function (tile) { return tile.layers.length === 1 && !tile.layers[0].raw && tile.exit === null; };
        tiles.forEach(function (tile) {
            if (isPlain(tile)) uses[tile.layers[0].sheet] = (uses[tile.layers[0].sheet] || 0) + 1;
            if (firstSheet === null && tile.layers.length > 0) firstSheet = tile.layers[0].sheet;
        });
        var defaultSheet = firstSheet === null ? kMissingTexturePath : firstSheet;
        var best = 0;
        tiles.forEach(function (tile) {
            if (isPlain(tile) && uses[tile.layers[0].sheet] > best) {
                best = uses[tile.layers[0].sheet];
                defaultSheet = tile.layers[0].sheet;
            }
        });
        var rowTexts = [];
        for (var row = 0; row < map.height; ++row) {
            var entries = [];
            // From the right: a default tile may be left out unless the entry after its gap has
            // properties, which the game would hand to the tiles of the gap.
            var nextHasProperties = false;
            for (var column = map.width - 1; column >= 0; --column) {
                var tile = tiles[row * map.width + column];
                var rawLayer = -1;
                tile.layers.forEach(function (layer, index) { if (layer.raw) rawLayer = index; });
                var hasProperties = tile.exit !== null || rawLayer >= 0;
                var isDefault = tile.layers.length === 1 && tile.layers[0].sheet === defaultSheet && !hasProperties;
                if (isDefault && !nextHasProperties) continue;
                var entry = {tile: column, sprites: tile.layers.map(function (layer) { return layer.sheet; })};
                if (hasProperties) {
                    entry.properties = {};
                    if (tile.exit !== null) entry.properties.exit = tile.exit;
                    if (rawLayer >= 0) entry.properties.loadRawImage = rawLayer;
                }
                entries.push(JSON.stringify(entry));
                nextHasProperties = hasProperties;
            }
            entries.reverse();
            rowTexts.push(entries.length === 0 ? "    []" : "    [\n      " + entries.join(",\n      ") + "\n    ]");
        }
        return "{\n" +
               '  "size": ' + JSON.stringify([map.width, map.height]) + ",\n" +
               '  "sizeTile": ' + JSON.stringify([map.tileWidth, map.tileHeight]) + ",\n" +
               '  "defaultTexture": ' + JSON.stringify(defaultSheet) + ",\n" +
               '  "rows": ' + (rowTexts.length === 0 ? "[]" : "[\n" + rowTexts.join(",\n") + "\n  ]") + "\n}\n";
    }

    // --- The Cairnholt commands of the Map menu ---

    // Runs a tool on the data this extension came with, as the project's commands do, and shows
    // each finding it prints (FILE:LINE:COLUMN: error|warning: MESSAGE) in the Issues view, where
    // activating it opens the file; the rest goes to the Console. From the repository the tool runs
    // through scripts/tiledCommand, which builds it first where needed; installed, through its
    // launcher cairnholt-TOOL.
    var kFinding = /^(.+?):([0-9]+):([0-9]+): (error|warning): (.*)$/;
    function runTool(tool, args) {
        var root = extensionDataRoot();
        if (root === null) {
            tiled.error("Cairnholt: the data this extension came with cannot be found");
            return;
        }
        var process = new Process();
        process.workingDirectory = root;
        var script = joined(root, "scripts/tiledCommand");
        // A tool that finds errors exits with a status of its own, which is no failure to run it.
        var status = File.exists(script) ? process.exec("bash", [script, tool].concat(args), false)
                                         : process.exec("cairnholt-" + tool, args, false);
        var output = (process.readStdOut() + "\n" + process.readStdErr()).split("\n");
        var findings = 0;
        output.forEach(function (line) {
            var found = kFinding.exec(line);
            if (found === null) {
                if (line !== "") tiled.log(line);
                return;
            }
            ++findings;
            var file = joined(root, found[1]);
            var where = file + ", line " + found[2] + ", column " + found[3];
            var open = function () {
                var asset = null;
                try {
                    asset = tiled.open(file);
                } catch (error) {
                    asset = null;
                }
                if (!asset) tiled.alert("Tiled cannot open " + where + ": open it in a text editor.", "Cairnholt");
            };
            if (found[4] === "error") tiled.error(line, open);
            else tiled.warn(line, open);
        });
        tiled.log("Cairnholt: " + tool + " finished with status " + status + ", " + findings + " finding" +
                  (findings === 1 ? "" : "s") + " in the Issues view");
    }

    function registerCommands() {
        var check = tiled.registerAction("CairnholtCheckRooms", function () { runTool("check", []); });
        check.text = "Check Cairnholt Rooms";
        var importer = tiled.registerAction("CairnholtImport", function () {
            var asset = tiled.activeAsset;
            if (!asset || !asset.isTileMap || asset.fileName === "") {
                tiled.alert("Save the map as TMX or TMJ first: Import into Cairnholt imports the map being edited.",
                            "Cairnholt");
                return;
            }
            if (asset.modified) tiled.trigger("Save");
            runTool("tiled", ["import", asset.fileName]);
        });
        importer.text = "Import into Cairnholt";
        tiled.extendMenu("Map", [{separator: true}, {action: "CairnholtImport"}, {action: "CairnholtCheckRooms"}]);
    }
    // Tiled's command line has no menus; there the format alone is wanted.
    if (tiled.menus.indexOf("Map") >= 0) registerCommands();

    // --- The format ---

    function messageOf(error) {
        return error instanceof Refusal ? error.message : String(error);
    }

    return {
        name: "Cairnholt room",
        extension: "json",
        read: function (fileName) {
            try {
                return roomToMap(fileName);
            } catch (error) {
                console.error("Cairnholt room: error: " + fileName + ": " + messageOf(error));
                throw new Error(fileName + ": " + messageOf(error));
            }
        },
        write: function (map, fileName) {
            var text;
            try {
                text = mapToRoom(map, fileName);
            } catch (error) {
                console.error("Cairnholt room: error: " + fileName + ": " + messageOf(error));
                return fileName + ": " + messageOf(error);
            }
            // Written to a temporary file that replaces the room only once complete.
            try {
                var file = new TextFile(absolutePath(fileName), TextFile.WriteOnly);
                file.write(text);
                file.commit();
            } catch (error) {
                console.error("Cairnholt room: error: " + fileName + ": cannot be written: " + messageOf(error));
                return fileName + ": cannot be written: " + messageOf(error);
            }
            return undefined;
        }
    };
})();

tiled.registerMapFormat("cairnholt", cairnholtRoom);
