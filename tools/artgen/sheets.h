// Sprite sheets of Cairnholt: every sheet's path and the procedural art that fills it.
// Paths are relative to the data root (assets/mapData); room files prefix them with kDataPrefix.
#pragma once

#include <string>
#include <string_view>

namespace sheet {

inline constexpr int kCell = 32;  // pixels per cell side, the rooms' tile size

inline constexpr std::string_view kMissing = "assets/default/Missing.png";

inline constexpr std::string_view kFlagstone = "assets/floor/Flagstone.png";
inline constexpr std::string_view kMossyFlagstone = "assets/floor/MossyFlagstone.png";
inline constexpr std::string_view kWoodPlanks = "assets/floor/WoodPlanks.png";
inline constexpr std::string_view kFloodedFlagstone = "assets/floor/FloodedFlagstone.png";
inline constexpr std::string_view kCobbles = "assets/floor/Cobbles.png";
inline constexpr std::string_view kWarning = "assets/floor/Warning.png";

inline constexpr std::string_view kWallTop = "assets/wall/WallTop.png";
inline constexpr std::string_view kWallBottom = "assets/wall/WallBottom.png";
inline constexpr std::string_view kWallLeft = "assets/wall/WallLeft.png";
inline constexpr std::string_view kWallRight = "assets/wall/WallRight.png";
inline constexpr std::string_view kCornerTopLeft = "assets/wall/CornerTopLeft.png";
inline constexpr std::string_view kCornerTopRight = "assets/wall/CornerTopRight.png";
inline constexpr std::string_view kCornerBottomLeft = "assets/wall/CornerBottomLeft.png";
inline constexpr std::string_view kCornerBottomRight = "assets/wall/CornerBottomRight.png";
inline constexpr std::string_view kRock = "assets/wall/Rock.png";

inline constexpr std::string_view kDoorTop = "assets/door/DoorTop.png";
inline constexpr std::string_view kDoorBottom = "assets/door/DoorBottom.png";
inline constexpr std::string_view kDoorLeft = "assets/door/DoorLeft.png";
inline constexpr std::string_view kDoorRight = "assets/door/DoorRight.png";
// Stone door posts, drawn over the wall tile beside an opening, on the edge that touches it.
inline constexpr std::string_view kPostLeftEdge = "assets/door/PostLeftEdge.png";
inline constexpr std::string_view kPostRightEdge = "assets/door/PostRightEdge.png";
inline constexpr std::string_view kPostTopEdge = "assets/door/PostTopEdge.png";
inline constexpr std::string_view kPostBottomEdge = "assets/door/PostBottomEdge.png";

inline constexpr std::string_view kCracks = "assets/overlay/Cracks.png";
inline constexpr std::string_view kMoss = "assets/overlay/Moss.png";
inline constexpr std::string_view kRubble = "assets/overlay/Rubble.png";
inline constexpr std::string_view kBones = "assets/overlay/Bones.png";
inline constexpr std::string_view kCobwebTopLeft = "assets/overlay/CobwebTopLeft.png";
inline constexpr std::string_view kCobwebTopRight = "assets/overlay/CobwebTopRight.png";
inline constexpr std::string_view kPuddles = "assets/overlay/Puddles.png";
inline constexpr std::string_view kTorch = "assets/overlay/Torch.png";
inline constexpr std::string_view kTorchGlow = "assets/overlay/TorchGlow.png";
inline constexpr std::string_view kWallShadow = "assets/overlay/WallShadow.png";

inline constexpr std::string_view kChest = "assets/prop/Chest.png";
inline constexpr std::string_view kGold = "assets/prop/Gold.png";
inline constexpr std::string_view kCandles = "assets/prop/Candles.png";
inline constexpr std::string_view kBookshelf = "assets/prop/Bookshelf.png";
inline constexpr std::string_view kBarrels = "assets/prop/Barrels.png";
inline constexpr std::string_view kBanner = "assets/prop/Banner.png";
inline constexpr std::string_view kPillar = "assets/prop/Pillar.png";
inline constexpr std::string_view kBrazier = "assets/prop/Brazier.png";

// Large decorations, shown whole through "loadRawImage"; sizes in cells.
struct Decoration {
    std::string_view path;
    int columns;
    int rows;
};
inline constexpr Decoration kRug{"assets/decor/Rug.png", 4, 3};
inline constexpr Decoration kSeal{"assets/decor/Seal.png", 4, 3};
inline constexpr Decoration kMosaic{"assets/decor/Mosaic.png", 4, 3};
inline constexpr Decoration kStairsUp{"assets/decor/StairsUp.png", 2, 3};
inline constexpr Decoration kStairsDown{"assets/decor/StairsDown.png", 2, 3};
inline constexpr Decoration kPit{"assets/decor/Pit.png", 2, 3};
inline constexpr Decoration kErrorSign{"assets/decor/ErrorSign.png", 4, 5};

}  // namespace sheet

// Draws every sheet and writes it below outputRoot (the data root); returns false if a file failed.
bool writeSheets(const std::string& outputRoot);
