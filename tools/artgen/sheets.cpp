// Sprite sheets of Cairnholt: procedural pixel art for floors, walls, doors, overlays, props and decorations.
#include "sheets.h"

#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include "canvas.h"

namespace {

constexpr int kCell = sheet::kCell;

// --- Palette ---
const Rgba kStone = rgb(98, 94, 104);
const Rgba kMortar = rgb(46, 42, 50);
const Rgba kCapStone = rgb(64, 60, 74);
const Rgba kBrick = rgb(122, 104, 96);
const Rgba kOutline = rgb(28, 24, 32);
const Rgba kRimLight = rgb(140, 132, 142);
const Rgba kBone = rgb(226, 218, 194);
const Rgba kBoneShade = rgb(150, 138, 116);
const Rgba kGoldTone = rgb(226, 180, 62);
const Rgba kWood = rgb(112, 74, 46);
const Rgba kIron = rgb(48, 44, 48);
const Rgba kShadow = rgb(8, 6, 12, 90);

// --- Sheet assembly ---

using CellPainter = std::function<Canvas(Dice&, int variant)>;

Canvas makeSheet(std::string_view name, int columns, int rows, const CellPainter& paintCell) {
    Dice dice(name);
    Canvas sheetImage(columns * kCell, rows * kCell);
    for (int variant = 0; variant < columns * rows; ++variant)
        sheetImage.copyFrom(paintCell(dice, variant), (variant % columns) * kCell, (variant / columns) * kCell);
    return sheetImage;
}

// Applies a transform to every cell of a sheet made of square cells.
Canvas transformCells(const Canvas& source, const std::function<Canvas(const Canvas&)>& transform) {
    Canvas result(source.width(), source.height());
    for (int y = 0; y < source.height(); y += kCell)
        for (int x = 0; x < source.width(); x += kCell)
            result.copyFrom(transform(source.cropped(x, y, kCell, kCell)), x, y);
    return result;
}

void speckle(Canvas& canvas, Dice& dice, int x, int y, int width, int height, int amount) {
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) {
            const Rgba pixel = canvas.get(column, row);
            if (pixel.a != 0) canvas.set(column, row, shade(pixel, dice.between(-amount, amount)));
        }
}

// A stone block with lit top-left and shaded bottom-right edges; the mortar is what lies around it.
void block(Canvas& canvas, Dice& dice, int x, int y, int width, int height, Rgba tone, int bevel) {
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) {
            const bool cornerPixel = (column == x || column == x + width - 1) && (row == y || row == y + height - 1);
            Rgba pixel = shade(tone, dice.between(-4, 4));
            if (row == y || column == x) pixel = shade(pixel, bevel);
            if (row == y + height - 1 || column == x + width - 1) pixel = shade(pixel, -bevel - 4);
            if (cornerPixel) pixel = mix(pixel, kMortar, 140);
            canvas.set(column, row, pixel);
        }
}

// --- Floors ---

struct Slab {
    int x, y, width, height;
};

// Each layout puts mortar on the cell's top and left edges, so neighbouring cells share one joint.
const std::vector<std::vector<Slab>> kSlabLayouts = {
    {{0, 0, 16, 16}, {16, 0, 16, 16}, {0, 16, 16, 16}, {16, 16, 16, 16}},
    {{0, 0, 32, 16}, {0, 16, 12, 16}, {12, 16, 20, 16}},
    {{0, 0, 18, 32}, {18, 0, 14, 14}, {18, 14, 14, 18}},
    {{0, 0, 20, 12}, {20, 0, 12, 20}, {0, 12, 20, 20}, {20, 20, 12, 12}},
    {{0, 0, 14, 20}, {14, 0, 18, 20}, {0, 20, 32, 12}},
    {{0, 0, 10, 16}, {10, 0, 22, 16}, {0, 16, 22, 16}, {22, 16, 10, 16}},
};

Canvas flagstoneCell(Dice& dice, Rgba base, Rgba mortar) {
    Canvas cell(kCell, kCell, mortar);
    const auto& layout = kSlabLayouts[static_cast<std::size_t>(dice.below(static_cast<int>(kSlabLayouts.size())))];
    for (const Slab& slab : layout) {
        // Slabs differ in wear and in a warm or cool cast, so a floor never reads as one grid.
        const Rgba cast = dice.chance(50) ? rgb(118, 102, 86) : rgb(86, 92, 112);
        const Rgba tone = mix(shade(base, dice.between(-14, 10)), cast, dice.below(70));
        block(cell, dice, slab.x + 1, slab.y + 1, slab.width - 1, slab.height - 1, tone, 9);
        const int spots = slab.width * slab.height / 45;
        for (int spot = 0; spot < spots; ++spot) {
            const int x = slab.x + 2 + dice.below(slab.width - 3);
            const int y = slab.y + 2 + dice.below(slab.height - 3);
            cell.set(x, y, shade(cell.get(x, y), dice.chance(60) ? -14 : 10));
        }
        if (dice.chance(4)) {  // a hairline crack across the slab
            int x = slab.x + 2 + dice.below(slab.width - 3);
            int y = slab.y + 2;
            while (y < slab.y + slab.height - 1) {
                cell.set(x, y, shade(tone, -30));
                x += dice.between(-1, 1);
                x = std::max(slab.x + 1, std::min(x, slab.x + slab.width - 2));
                ++y;
            }
        }
    }
    return cell;
}

Canvas mossyFlagstoneCell(Dice& dice) {
    Canvas cell = flagstoneCell(dice, rgb(92, 96, 90), rgb(40, 48, 38));
    const std::array<Rgba, 3> mossTones{rgb(60, 96, 44), rgb(78, 116, 52), rgb(48, 78, 38)};
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const Rgba pixel = cell.get(x, y);
            const bool joint = pixel.r < 60;
            if (joint && dice.chance(22)) cell.set(x, y, mossTones[static_cast<std::size_t>(dice.below(3))]);
        }
    const int clumps = dice.between(0, 2);
    for (int clump = 0; clump < clumps; ++clump) {
        const int x = dice.below(kCell);
        const int y = dice.below(kCell);
        for (int dot = 0; dot < 7; ++dot)
            cell.disc(x + dice.between(-3, 3), y + dice.between(-3, 3), dice.between(0, 2),
                      withAlpha(mossTones[static_cast<std::size_t>(dice.below(3))], 210));
    }
    return cell;
}

Canvas floodedFlagstoneCell(Dice& dice) {
    Canvas cell = flagstoneCell(dice, kStone, kMortar);
    const Rgba water = rgb(34, 72, 104);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) cell.set(x, y, mix(cell.get(x, y), water, 150));
    const int ripples = dice.between(2, 4);
    for (int ripple = 0; ripple < ripples; ++ripple) {
        const int x = dice.between(2, 22);
        const int y = dice.between(3, 29);
        const int length = dice.between(4, 8);
        cell.line(x, y, x + length, y, rgb(150, 196, 218, 150));
        cell.line(x + 1, y + 1, x + length - 1, y + 1, rgb(20, 44, 70, 110));
    }
    for (int sparkle = 0; sparkle < 3; ++sparkle)
        cell.blend(dice.below(kCell), dice.below(kCell), rgb(200, 230, 245, 170));
    return cell;
}

Canvas woodPlanksCell(Dice& dice) {
    Canvas cell(kCell, kCell, rgb(52, 32, 20));
    constexpr int kPlankHeight = 8;
    for (int plank = 0; plank < kCell / kPlankHeight; ++plank) {
        const int top = plank * kPlankHeight;
        const Rgba tone = mix(shade(kWood, dice.between(-16, 8)), rgb(84, 70, 60), dice.below(90));
        block(cell, dice, 0, top + 1, kCell, kPlankHeight - 1, tone, 6);
        for (int streak = 0; streak < 3; ++streak) {  // grain
            const int y = top + 2 + dice.below(kPlankHeight - 3);
            const int x = dice.below(kCell);
            cell.line(x, y, x + dice.between(4, 12), y, withAlpha(shade(tone, -22), 170));
        }
        const int joint = (plank % 2 == 0 ? 6 : 22) + dice.between(-3, 3);
        cell.line(joint, top + 1, joint, top + kPlankHeight - 1, rgb(46, 28, 18));
        if (dice.chance(40)) cell.set(joint + 2, top + 4, rgb(58, 50, 46));  // a nail beside the joint
    }
    return cell;
}

// Cobbles wrap around the cell's sides, so a row of cells shows one unbroken pattern.
Canvas cobblesCell(Dice& dice) {
    Canvas stones(kCell * 2, kCell, rgb(44, 40, 46));
    for (int row = 0; row < 4; ++row) {
        const int offset = (row % 2) * 4;
        for (int column = 0; column < 4; ++column) {
            const Rgba tone = shade(rgb(104, 98, 100), dice.between(-16, 12));
            block(stones, dice, offset + column * 8 + 1, row * 8 + 1, 7, 7, tone, 12);
        }
    }
    Canvas cell(kCell, kCell);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const Rgba wrapped = stones.get(x + kCell, y);
            cell.set(x, y, x < 4 && wrapped.r != 44 ? wrapped : stones.get(x, y));
        }
    return cell;
}

Canvas warningCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const bool stripe = ((x + y) / 8) % 2 == 0;
            const Rgba tone = stripe ? rgb(168, 28, 30) : rgb(42, 14, 16);
            cell.set(x, y, shade(tone, dice.between(-6, 6)));
        }
    for (int scratch = 0; scratch < 2; ++scratch) {
        const int x = dice.below(kCell);
        const int y = dice.below(kCell);
        cell.line(x, y, x + dice.between(2, 6), y + dice.between(-2, 2), rgb(0, 0, 0, 90));
    }
    return cell;
}

// --- Walls ---

Canvas capCell(Dice& dice, Rgba base) {
    Canvas cell(kCell, kCell, shade(base, -22));
    for (int band = 0; band < 2; ++band) {
        const int split = dice.between(9, 23);
        const int top = band * 16;
        block(cell, dice, 0, top + 1, split, 15, shade(base, dice.between(-6, 6)), 6);
        block(cell, dice, split + 1, top + 1, kCell - split - 1, 15, shade(base, dice.between(-6, 6)), 6);
    }
    speckle(cell, dice, 0, 0, kCell, kCell, 3);
    return cell;
}

// The rim where a wall's top meets the floor: a lit bevel, then the dark drop.
void rimRight(Canvas& cell, int fromY, int toY) {
    for (int y = fromY; y <= toY; ++y) {
        cell.set(kCell - 1, y, kOutline);
        cell.set(kCell - 2, y, kRimLight);
        cell.set(kCell - 3, y, shade(kRimLight, -22));
    }
}

void rimTop(Canvas& cell, int fromX, int toX) {
    for (int x = fromX; x <= toX; ++x) {
        cell.set(x, 0, kOutline);
        cell.set(x, 1, kRimLight);
        cell.set(x, 2, shade(kRimLight, -22));
    }
}

Canvas wallLeftCell(Dice& dice) {
    Canvas cell = capCell(dice, kCapStone);
    rimRight(cell, 0, kCell - 1);
    return cell;
}

Canvas wallBottomCell(Dice& dice) {
    Canvas cell = capCell(dice, kCapStone);
    rimTop(cell, 0, kCell - 1);
    return cell;
}

constexpr int kFaceTop = 8;  // first row of the brick face below the wall's cap

Canvas cornerTopLeftCell(Dice& dice) {
    Canvas cell = capCell(dice, kCapStone);
    rimRight(cell, kFaceTop - 2, kCell - 1);
    cell.set(kCell - 3, kFaceTop - 2, kRimLight);
    return cell;
}

Canvas cornerBottomLeftCell(Dice& dice) {
    Canvas cell = capCell(dice, kCapStone);
    rimRight(cell, 0, 2);
    rimTop(cell, kCell - 3, kCell - 1);
    return cell;
}

// Unhewn bedrock between passages: lumps of stone with no joints, darker than any wall.
Canvas rockCell(Dice& dice) {
    Canvas cell(kCell, kCell, rgb(34, 31, 40));
    for (int lump = 0; lump < 9; ++lump) {
        const int x = dice.below(kCell);
        const int y = dice.below(kCell);
        const int radius = dice.between(3, 7);
        const Rgba tone = shade(rgb(44, 41, 52), dice.between(-6, 6));
        // Drawn at every wrapped position so lumps continue across neighbouring cells.
        for (int wrapX : {-kCell, 0, kCell})
            for (int wrapY : {-kCell, 0, kCell}) {
                cell.disc(x + wrapX, y + wrapY, radius, tone);
                cell.blend(x + wrapX - radius / 2, y + wrapY - radius / 2, shade(tone, 14));
                cell.blend(x + wrapX + radius / 2, y + wrapY + radius / 2 + 1, rgb(16, 14, 20, 160));
            }
    }
    speckle(cell, dice, 0, 0, kCell, kCell, 4);
    return cell;
}

// The wall along the top of a room shows its brick face, seen from the room below.
Canvas wallTopCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell, rgb(60, 48, 48));
    Canvas cap = capCell(dice, kCapStone);
    cell.copyFrom(cap.cropped(0, 0, kCell, kFaceTop - 2), 0, 0);
    for (int x = 0; x < kCell; ++x) {
        cell.set(x, kFaceTop - 2, kRimLight);
        cell.set(x, kFaceTop - 1, kOutline);
    }
    constexpr int kCourseHeight = 7;
    for (int course = 0; course < 3; ++course) {
        const int top = kFaceTop + course * kCourseHeight;
        const int offset = (course % 2) * 8;
        for (int brick = -1; brick < 2; ++brick) {
            const int left = offset + brick * 16;
            Rgba tone = shade(kBrick, dice.between(-12, 8));
            if (variant == 5 && brick == 0 && course == 1) tone = rgb(96, 110, 92);  // a damp, mossy brick
            for (int y = top + 1; y < top + kCourseHeight; ++y)
                for (int x = left + 1; x < left + 16; ++x) {
                    if (x < 0 || x >= kCell) continue;
                    Rgba pixel = shade(tone, dice.between(-4, 4));
                    if (y == top + 1) pixel = shade(pixel, 12);
                    if (y == top + kCourseHeight - 1) pixel = shade(pixel, -14);
                    cell.set(x, y, pixel);
                }
        }
    }
    const int baseTop = kFaceTop + 3 * kCourseHeight;
    for (int x = 0; x < kCell; ++x) {
        cell.set(x, baseTop, rgb(54, 44, 46));
        cell.set(x, baseTop + 1, rgb(44, 36, 40));
        cell.set(x, baseTop + 2, rgb(34, 28, 32));
    }
    switch (variant) {
        case 1: {  // crack running down the face
            int x = dice.between(8, 24);
            for (int y = kFaceTop; y < baseTop; ++y) {
                cell.set(x, y, rgb(40, 30, 32));
                if (dice.chance(40)) x += dice.between(-1, 1);
            }
            break;
        }
        case 2:  // a brick fallen out
            cell.setRect(17, kFaceTop + 8, 14, 5, rgb(30, 24, 28));
            cell.setRect(17, kFaceTop + 8, 14, 1, rgb(18, 14, 18));
            break;
        case 3:  // moss creeping up from the floor
            for (int x = 0; x < kCell; ++x)
                for (int y = baseTop - dice.between(0, 4); y < baseTop + 2; ++y)
                    if (dice.chance(55)) cell.set(x, y, shade(rgb(62, 98, 46), dice.between(-10, 10)));
            break;
        case 4:  // an iron ring for chains
            cell.ring(16, kFaceTop + 12, 3, 1, kIron);
            cell.set(16, kFaceTop + 9, rgb(90, 86, 90));
            break;
        default:
            break;
    }
    return cell;
}

// --- Doors ---

// A threshold continues the floor out through the wall, darkening towards the neighbour's side.
Canvas doorTopCell(Dice& dice) {
    Canvas cell = flagstoneCell(dice, shade(kStone, 6), kMortar);
    constexpr int kSillTop = 18;
    constexpr int kSillBottom = 27;
    for (int y = kSillTop; y <= kSillBottom; ++y)  // a smooth threshold stone, worn pale by feet
        for (int x = 0; x < kCell; ++x) {
            Rgba pixel = shade(rgb(142, 134, 136), dice.between(-4, 4) - std::abs(y - 22));
            if (y == kSillTop) pixel = rgb(176, 168, 170);
            if (y == kSillBottom) pixel = kOutline;
            cell.set(x, y, pixel);
        }
    for (int y = 0; y < kSillTop; ++y)  // the way out sinks into the shade of the wall
        for (int x = 0; x < kCell; ++x) cell.blend(x, y, rgb(10, 8, 14, 40 + (kSillTop - y) * 8));
    return cell;
}

// A dressed stone post along the right edge of a wall tile.
Canvas postRightCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    constexpr int kPostLeft = 24;
    for (int y = 0; y < kCell; ++y) {
        cell.set(kPostLeft - 1, y, rgb(0, 0, 0, 110));
        cell.set(kPostLeft, y, kOutline);
        for (int x = kPostLeft + 1; x < kCell; ++x) {
            Rgba pixel = shade(rgb(136, 128, 134), dice.between(-5, 5));
            if (x == kPostLeft + 1) pixel = shade(pixel, 22);
            if (x >= kCell - 2) pixel = shade(pixel, -26);
            if (y % 8 == 0) pixel = shade(pixel, -34);
            cell.set(x, y, pixel);
        }
    }
    return cell;
}

// --- Overlays ---

Canvas cracksCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    const int cracks = dice.between(1, 2);
    for (int crack = 0; crack < cracks; ++crack) {
        int x = dice.between(6, 25);
        int y = dice.between(6, 25);
        int stepX = dice.chance(50) ? 1 : -1;
        int stepY = dice.chance(50) ? 1 : -1;
        const int length = dice.between(8, 16);
        for (int step = 0; step < length; ++step) {
            cell.blend(x, y, rgb(26, 22, 30, 220));
            cell.blend(x + 1, y + 1, rgb(160, 154, 160, 70));
            if (dice.chance(50)) x += stepX; else y += stepY;
            if (dice.chance(12)) {  // short branch
                cell.blend(x - stepX, y + stepY, rgb(26, 22, 30, 160));
                cell.blend(x - 2 * stepX, y + 2 * stepY, rgb(26, 22, 30, 110));
            }
        }
    }
    return cell;
}

Canvas mossCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    const std::array<Rgba, 4> tones{rgb(56, 92, 42), rgb(76, 118, 50), rgb(44, 74, 36), rgb(98, 138, 62)};
    const int anchorX = dice.chance(50) ? dice.between(2, 8) : dice.between(22, 29);
    const int anchorY = dice.between(4, 27);
    for (int dot = 0; dot < 12; ++dot) {
        const int x = anchorX + dice.between(-6, 6);
        const int y = anchorY + dice.between(-5, 5);
        cell.disc(x, y, dice.between(1, 2), withAlpha(tones[static_cast<std::size_t>(dice.below(3))], 190));
    }
    for (int tip = 0; tip < 6; ++tip)
        cell.blend(anchorX + dice.between(-6, 6), anchorY + dice.between(-5, 5), tones[3]);
    return cell;
}

void pebble(Canvas& cell, Dice& dice, int x, int y, int radius) {
    const Rgba tone = shade(rgb(118, 112, 116), dice.between(-22, 16));
    cell.disc(x + 1, y + 1, radius, kShadow);
    cell.disc(x, y, radius, tone);
    cell.blend(x - radius / 2, y - radius / 2, shade(tone, 30));
    if (radius > 1) cell.blend(x + radius / 2, y + radius / 2, shade(tone, -24));
}

Canvas rubbleCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    const int centerX = dice.between(9, 22);
    const int centerY = dice.between(9, 22);
    const int pebbles = dice.between(3, 7);
    for (int stone = 0; stone < pebbles; ++stone)
        pebble(cell, dice, centerX + dice.between(-7, 7), centerY + dice.between(-6, 6), dice.between(1, 3));
    for (int dust = 0; dust < 10; ++dust)
        cell.blend(centerX + dice.between(-9, 9), centerY + dice.between(-8, 8), rgb(150, 142, 140, 120));
    return cell;
}

void bone(Canvas& cell, int x0, int y0, int x1, int y1) {
    cell.line(x0 + 1, y0 + 1, x1 + 1, y1 + 1, kShadow);
    cell.line(x0, y0, x1, y1, kBone);
    cell.line(x0, y0 + 1, x1, y1 + 1, kBoneShade);
    for (int end : {0, 1}) {
        const int x = end == 0 ? x0 : x1;
        const int y = end == 0 ? y0 : y1;
        cell.disc(x, y, 1, kBone);
        cell.blend(x + 1, y + 1, kBoneShade);
    }
}

void skull(Canvas& cell, int x, int y) {
    cell.disc(x + 1, y + 2, 5, kShadow);
    cell.disc(x, y, 5, kBone);
    cell.setRect(x - 3, y + 4, 7, 3, kBone);
    cell.setRect(x - 3, y - 1, 2, 2, rgb(40, 30, 28));
    cell.setRect(x + 1, y - 1, 2, 2, rgb(40, 30, 28));
    cell.set(x, y + 2, rgb(70, 58, 50));
    for (int tooth = -2; tooth <= 2; tooth += 2) cell.set(x + tooth, y + 5, rgb(110, 98, 84));
    cell.line(x - 4, y - 3, x - 2, y - 5, rgb(246, 240, 222));
}

Canvas bonesCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell);
    const int x = dice.between(11, 20);
    const int y = dice.between(10, 20);
    switch (variant % 4) {
        case 0:
            skull(cell, x, y);
            break;
        case 1:
            bone(cell, x - 7, y - 5, x + 7, y + 5);
            bone(cell, x - 7, y + 5, x + 7, y - 5);
            break;
        case 2:  // ribs beside a spine
            cell.line(x - 8, y, x + 8, y, kBoneShade);
            for (int rib = -6; rib <= 6; rib += 3) {
                cell.line(x + rib, y - 5, x + rib, y + 5, kBone);
                cell.set(x + rib, y - 6, kBoneShade);
            }
            break;
        default:
            for (int piece = 0; piece < 3; ++piece) {
                const int px = dice.between(6, 24);
                const int py = dice.between(6, 24);
                bone(cell, px, py, px + dice.between(-5, 5), py + dice.between(2, 5));
            }
            break;
    }
    return cell;
}

Canvas cobwebTopLeftCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell);
    const Rgba silk = rgb(222, 222, 232, 120);
    const int reach = variant == 0 ? 28 : 20;
    // Spoke ends in eighths of the reach, fanning from the corner.
    const std::array<std::array<int, 2>, 5> spokes{{{8, 0}, {8, 3}, {6, 6}, {3, 8}, {0, 8}}};
    std::array<std::array<int, 2>, 5> previous{};
    for (int ringStep = 1; ringStep <= 4; ++ringStep)
        for (std::size_t spoke = 0; spoke < spokes.size(); ++spoke) {
            const int x = spokes[spoke][0] * reach * ringStep / 32 + dice.between(-1, 1);
            const int y = spokes[spoke][1] * reach * ringStep / 32 + dice.between(-1, 1);
            if (spoke > 0) cell.line(previous[spoke - 1][0], previous[spoke - 1][1], x, y, silk);
            previous[spoke] = {x, y};
        }
    for (const auto& spoke : spokes) cell.line(0, 0, spoke[0] * reach / 8, spoke[1] * reach / 8, silk);
    return cell;
}

// A puddle is one even film of water: its blobs are merged first so overlaps do not darken.
Canvas puddlesCell(Dice& dice) {
    Canvas shape(kCell, kCell);
    const int x = dice.between(11, 20);
    const int y = dice.between(11, 20);
    const int blobs = dice.between(3, 5);
    for (int blob = 0; blob < blobs; ++blob)
        shape.disc(x + dice.between(-6, 6), y + dice.between(-3, 3), dice.between(2, 5), rgb(0, 0, 0));
    Canvas cell(kCell, kCell);
    for (int py = 0; py < kCell; ++py)
        for (int px = 0; px < kCell; ++px) {
            if (shape.get(px, py).a == 0) continue;
            const bool rim = shape.get(px, py - 1).a == 0;
            const bool lowerRim = shape.get(px, py + 1).a == 0;
            Rgba water = rgb(40, 78, 118, 110);
            if (rim) water = rgb(170, 204, 230, 120);
            if (lowerRim) water = rgb(20, 34, 56, 110);
            cell.set(px, py, water);
        }
    cell.blend(x - 2, y - 1, rgb(200, 226, 245, 170));
    cell.blend(x - 1, y - 1, rgb(200, 226, 245, 120));
    return cell;
}

Canvas torchCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell);
    const int flameX = 16;
    const int flameY = 11;
    cell.glow(flameX, flameY, 15, 14, rgb(255, 168, 72, 96));
    cell.setRect(13, 22, 7, 5, kIron);         // wall plate
    cell.setRect(15, 14, 3, 9, rgb(98, 62, 34));  // handle
    cell.setRect(13, 13, 7, 2, rgb(70, 66, 70)); // cup
    const int lean = variant % 2 == 0 ? 0 : (variant == 1 ? -1 : 1);
    cell.disc(flameX, flameY, 4, rgb(232, 104, 28));
    cell.disc(flameX + lean, flameY - 2, 3, rgb(246, 140, 40));
    cell.disc(flameX + lean, flameY - 1, 2, rgb(255, 204, 70));
    cell.set(flameX + lean, flameY - 6, rgb(246, 140, 40));
    cell.set(flameX + 2 * lean, flameY - 7 - variant % 2, rgb(232, 104, 28, 200));
    cell.disc(flameX, flameY + 1, 1, rgb(255, 244, 200));
    for (int spark = 0; spark < 2; ++spark)
        cell.blend(flameX + dice.between(-5, 5), flameY - dice.between(6, 10), rgb(255, 200, 90, 200));
    return cell;
}

Canvas torchGlowCell() {
    Canvas cell(kCell, kCell);
    cell.glow(16, -2, 34, 30, rgb(255, 150, 64, 110));
    return cell;
}

Canvas wallShadowCell() {
    Canvas cell(kCell, kCell);
    constexpr int kDepth = 14;
    for (int y = 0; y < kDepth; ++y)
        for (int x = 0; x < kCell; ++x) cell.set(x, y, rgb(8, 6, 14, 150 * (kDepth - y) / kDepth - 10 * y / kDepth));
    return cell;
}

// --- Props ---

Canvas chestCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell);
    cell.fillRect(6, 26, 23, 3, kShadow);
    cell.setRect(4, 13, 24, 14, kOutline);
    cell.setRect(5, 14, 22, 12, kWood);
    for (int plank = 17; plank < 26; plank += 4) cell.line(5, plank, 26, plank, shade(kWood, -26));
    if (variant == 0) {
        cell.setRect(4, 7, 24, 7, kOutline);
        cell.setRect(5, 8, 22, 5, shade(kWood, 18));
        cell.line(5, 8, 26, 8, shade(kWood, 40));
    } else {  // lid thrown back, gold spilling over the rim
        cell.setRect(4, 4, 24, 6, kOutline);
        cell.setRect(5, 5, 22, 4, shade(kWood, -10));
        cell.setRect(5, 10, 22, 4, rgb(120, 84, 20));
        for (int coin = 0; coin < 14; ++coin) {
            const int x = dice.between(6, 25);
            const int y = dice.between(10, 14);
            cell.disc(x, y, 1, kGoldTone);
            cell.set(x - 1, y - 1, rgb(255, 240, 160));
        }
    }
    for (int band : {8, 22}) cell.setRect(band, 8, 2, 18, kGoldTone);
    cell.setRect(15, 15, 3, 4, rgb(250, 214, 90));
    cell.set(16, 17, kOutline);
    return cell;
}

Canvas goldCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    const int x = dice.between(10, 21);
    const int y = dice.between(12, 21);
    cell.disc(x, y + 2, 7, kShadow);
    for (int coin = 0; coin < 16; ++coin) {
        const int cx = x + dice.between(-6, 6);
        const int cy = y + dice.between(-4, 4);
        cell.disc(cx, cy, 2, shade(kGoldTone, dice.between(-30, 10)));
        cell.blend(cx - 1, cy - 1, rgb(255, 244, 170));
    }
    const Rgba gem = dice.chance(50) ? rgb(200, 30, 50) : rgb(40, 110, 220);
    cell.setRect(x + dice.between(-4, 3), y - 3, 2, 2, gem);
    return cell;
}

void candle(Canvas& cell, int x, int baseY, int height) {
    cell.glow(x, baseY - height - 2, 8, 8, rgb(255, 190, 90, 70));
    cell.fillRect(x, baseY, 4, 2, kShadow);
    cell.setRect(x - 1, baseY - height, 3, height, rgb(232, 222, 196));
    cell.set(x + 1, baseY - height, rgb(200, 190, 166));
    cell.set(x, baseY - height - 1, rgb(60, 50, 40));
    cell.set(x, baseY - height - 2, rgb(255, 210, 90));
    cell.set(x, baseY - height - 3, rgb(255, 150, 50));
}

Canvas candlesCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    const int count = dice.between(1, 3);
    for (int index = 0; index < count; ++index)
        candle(cell, 8 + index * 8 + dice.between(-1, 1), dice.between(20, 27), dice.between(4, 9));
    return cell;
}

Canvas bookshelfCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell);
    const Rgba frame = rgb(78, 48, 28);
    cell.setRect(1, 0, 30, 30, frame);
    cell.fillRect(2, 30, 29, 2, kShadow);
    const std::array<Rgba, 6> covers{rgb(140, 36, 40), rgb(46, 92, 60), rgb(44, 62, 130),
                                     rgb(170, 130, 50), rgb(96, 50, 110), rgb(110, 70, 44)};
    for (int shelf = 0; shelf < 3; ++shelf) {
        const int top = 2 + shelf * 9;
        cell.setRect(3, top, 26, 7, rgb(36, 22, 14));
        cell.setRect(2, top + 7, 28, 2, shade(frame, 26));
        int x = 3;
        while (x < 28) {
            const int width = dice.between(2, 3);
            if (dice.chance(12) || (variant == 3 && shelf == 1 && x > 14 && x < 24)) {  // a gap on the shelf
                x += width + 1;
                continue;
            }
            const int height = dice.between(5, 7);
            const Rgba cover = shade(covers[static_cast<std::size_t>(dice.below(6))], dice.between(-12, 12));
            cell.setRect(x, top + 7 - height, std::min(width, 29 - x), height, cover);
            cell.set(x, top + 7 - height, shade(cover, 40));
            x += width;
        }
        if (variant == 3 && shelf == 1) skull(cell, 19, top + 3);
    }
    return cell;
}

Canvas barrelsCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell);
    const int x = dice.between(13, 18);
    const int y = dice.between(13, 18);
    if (variant < 2) {
        cell.disc(x + 2, y + 2, 10, kShadow);
        cell.disc(x, y, 10, kIron);
        cell.disc(x, y, 9, shade(kWood, 6));
        cell.ring(x, y, 6, 5, kIron);
        for (int stave = -8; stave <= 8; stave += 4) cell.line(x + stave, y - 8, x + stave, y + 8, withAlpha(shade(kWood, -30), 120));
        cell.disc(x, y, 1, rgb(40, 26, 16));
        cell.line(x - 6, y - 6, x - 3, y - 8, rgb(200, 150, 100, 140));
    } else {
        cell.fillRect(x - 8, y - 6, 20, 20, kShadow);
        cell.setRect(x - 10, y - 10, 20, 20, kOutline);
        cell.setRect(x - 9, y - 9, 18, 18, rgb(150, 108, 62));
        cell.line(x - 9, y - 9, x + 8, y + 8, rgb(106, 72, 40));
        cell.line(x - 9, y + 8, x + 8, y - 9, rgb(106, 72, 40));
        cell.setRect(x - 9, y - 9, 18, 2, rgb(176, 132, 80));
    }
    return cell;
}

Canvas bannerCell(Dice& /*dice*/, int variant) {
    Canvas cell(kCell, kCell);
    const Rgba cloth = variant == 0 ? rgb(146, 28, 38) : rgb(38, 58, 136);
    cell.fillRect(11, 4, 12, 24, rgb(0, 0, 0, 70));
    cell.setRect(10, 3, 12, 23, cloth);
    for (int y = 3; y < 26; ++y) {
        cell.set(10, y, shade(cloth, 28));
        cell.set(21, y, shade(cloth, -36));
    }
    for (int x = 10; x < 22; ++x) {  // swallow-tail hem
        const int depth = std::abs(x - 15) < 3 ? 4 - std::abs(x - 15) : 0;
        for (int y = 26 - depth; y < 26; ++y) cell.set(x, y, kClear);
    }
    cell.setRect(8, 1, 16, 3, rgb(90, 58, 30));
    cell.set(8, 1, kGoldTone);
    cell.set(23, 1, kGoldTone);
    for (int step = 0; step < 4; ++step) {  // gold lozenge
        cell.line(16 - step, 10 + step, 15 + step, 10 + step, kGoldTone);
        cell.line(16 - step, 17 - step, 15 + step, 17 - step, kGoldTone);
    }
    cell.setRect(15, 13, 2, 2, cloth);
    return cell;
}

// A bronze fire bowl on three legs: warm light in the middle of a room.
Canvas brazierCell(Dice& dice, int variant) {
    Canvas cell(kCell, kCell);
    const Rgba bronze = rgb(150, 98, 46);
    cell.glow(16, 14, 16, 15, rgb(255, 150, 60, 90));
    cell.disc(17, 27, 7, kShadow);
    for (int leg : {-6, 0, 6}) cell.line(16 + leg, 21, 16 + leg * 3 / 2, 28, rgb(70, 46, 26));
    cell.setRect(8, 16, 17, 6, kOutline);
    cell.setRect(9, 16, 15, 5, bronze);
    cell.line(9, 16, 23, 16, shade(bronze, 50));
    cell.line(10, 20, 22, 20, shade(bronze, -40));
    cell.setRect(10, 14, 13, 2, rgb(60, 28, 16));  // glowing coals
    for (int coal = 0; coal < 6; ++coal) cell.set(dice.between(10, 22), dice.between(14, 15), rgb(255, 120, 40));
    const int lean = variant % 3 - 1;
    cell.disc(16, 11, 4, rgb(232, 104, 28));
    cell.disc(16 + lean, 10, 3, rgb(246, 150, 44));
    cell.disc(16 + lean, 11, 2, rgb(255, 210, 80));
    cell.set(16 + lean, 5, rgb(246, 140, 40));
    cell.set(16 + 2 * lean, 4, rgb(232, 104, 28, 200));
    cell.set(13, 8 + variant % 2, rgb(255, 180, 60));
    cell.set(19, 7 + variant % 2, rgb(255, 180, 60));
    return cell;
}

Canvas pillarCell(Dice& dice) {
    Canvas cell(kCell, kCell);
    cell.fillRect(8, 28, 24, 4, kShadow);
    cell.setRect(4, 26, 24, 5, rgb(70, 66, 76));           // plinth
    block(cell, dice, 6, 10, 20, 17, rgb(112, 106, 116), 8);  // shaft face
    for (int joint = 15; joint < 27; joint += 6) cell.line(6, joint, 25, joint, rgb(80, 76, 86));
    block(cell, dice, 5, 3, 22, 8, rgb(150, 144, 152), 10);  // capital, lit from above
    cell.line(5, 10, 26, 10, kOutline);
    return cell;
}

// --- Large decorations ---

// Flagstones behind a decoration, drawn cell by cell so they match the floor around it.
Canvas flagstoneField(Dice& dice, int columns, int rows) {
    Canvas field(columns * kCell, rows * kCell);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            field.copyFrom(flagstoneCell(dice, kStone, kMortar), column * kCell, row * kCell);
    return field;
}

Canvas rugImage(Dice& dice) {
    const int width = sheet::kRug.columns * kCell;
    const int height = sheet::kRug.rows * kCell;
    Canvas rug(width, height, rgb(40, 14, 18));
    const Rgba field = rgb(128, 30, 40);
    const Rgba border = rgb(34, 46, 92);
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x) {
            const bool inBorder = x < 12 || y < 12 || x >= width - 12 || y >= height - 12;
            Rgba tone = inBorder ? border : field;
            if ((x + y) % 2 == 0) tone = shade(tone, 5);  // weave
            if (inBorder && ((x + y) % 10 == 0 || (x - y + 1000) % 10 == 0)) tone = kGoldTone;
            rug.set(x, y, shade(tone, dice.between(-3, 3)));
        }
    for (int x = 12; x < width - 12; ++x) {
        rug.set(x, 12, kGoldTone);
        rug.set(x, height - 13, kGoldTone);
    }
    for (int y = 12; y < height - 12; ++y) {
        rug.set(12, y, kGoldTone);
        rug.set(width - 13, y, kGoldTone);
    }
    const int centerX = width / 2;
    const int centerY = height / 2;
    for (int y = -26; y <= 26; ++y)  // medallion: a lozenge in two tones
        for (int x = -40; x <= 40; ++x) {
            const int distance = std::abs(x) * 26 + std::abs(y) * 40;
            if (distance > 26 * 40) continue;
            Rgba tone = distance > 22 * 40 ? kGoldTone : (distance > 14 * 40 ? border : rgb(190, 150, 80));
            if (distance < 6 * 40) tone = rgb(150, 36, 44);
            rug.set(centerX + x, centerY + y, shade(tone, (x + y) % 2 == 0 ? 4 : 0));
        }
    for (int corner = 0; corner < 4; ++corner) {
        const int x = corner % 2 == 0 ? 22 : width - 23;
        const int y = corner < 2 ? 22 : height - 23;
        rug.disc(x, y, 4, kGoldTone);
        rug.disc(x, y, 2, border);
    }
    return rug;
}

// Cosine and sine of every 30 degrees, times 1024, so the seal's geometry stays in integers.
constexpr std::array<std::array<int, 2>, 12> kTwelfths{{{1024, 0}, {887, 512}, {512, 887}, {0, 1024},
                                                        {-512, 887}, {-887, 512}, {-1024, 0}, {-887, -512},
                                                        {-512, -887}, {0, -1024}, {512, -887}, {887, -512}}};

Canvas sealImage(Dice& dice) {
    Canvas seal = flagstoneField(dice, sheet::kSeal.columns, sheet::kSeal.rows);
    const int centerX = seal.width() / 2;
    const int centerY = seal.height() / 2;
    const Rgba groove = rgb(34, 30, 42);
    const Rgba rune = rgb(130, 190, 255);
    seal.disc(centerX, centerY, 44, rgb(84, 80, 92));
    seal.ring(centerX, centerY, 44, 41, groove);
    seal.ring(centerX, centerY, 40, 39, kRimLight);
    seal.ring(centerX, centerY, 29, 27, groove);
    seal.glow(centerX, centerY, 40, 40, rgb(90, 150, 255, 60));
    for (std::size_t step = 0; step < kTwelfths.size(); ++step) {  // a rune between the rings every 30 degrees
        const int x = centerX + kTwelfths[step][0] * 34 / 1024;
        const int y = centerY + kTwelfths[step][1] * 34 / 1024;
        const int shape = static_cast<int>(step % 3);
        seal.line(x - 2, y - 3, x - 2, y + 3, rune);
        if (shape == 0) seal.line(x - 2, y - 3, x + 2, y, rune);
        if (shape == 1) seal.line(x - 2, y, x + 2, y + 3, rune);
        if (shape == 2) seal.line(x + 2, y - 3, x + 2, y + 3, rune);
    }
    for (int triangle = 0; triangle < 2; ++triangle)  // a six-pointed star of two triangles
        for (int corner = 0; corner < 3; ++corner) {
            const auto& from = kTwelfths[static_cast<std::size_t>((triangle * 2 + corner * 4 + 3) % 12)];
            const auto& to = kTwelfths[static_cast<std::size_t>((triangle * 2 + corner * 4 + 7) % 12)];
            seal.line(centerX + from[0] * 25 / 1024, centerY + from[1] * 25 / 1024, centerX + to[0] * 25 / 1024,
                      centerY + to[1] * 25 / 1024, rune);
        }
    seal.disc(centerX, centerY, 4, rgb(200, 230, 255));
    seal.glow(centerX, centerY, 12, 12, rgb(160, 210, 255, 140));
    return seal;
}

Canvas mosaicImage(Dice& dice) {
    const int width = sheet::kMosaic.columns * kCell;
    const int height = sheet::kMosaic.rows * kCell;
    Canvas mosaic(width, height, rgb(58, 52, 50));
    const std::array<Rgba, 4> bands{rgb(214, 170, 64), rgb(44, 128, 130), rgb(222, 208, 176), rgb(170, 78, 52)};
    constexpr int kTessera = 4;
    const int across = width / kTessera;
    const int down = height / kTessera;
    for (int row = 0; row < down; ++row)
        for (int column = 0; column < across; ++column) {
            const bool edge = row < 2 || column < 2 || row >= down - 2 || column >= across - 2;
            const int distance = std::abs(2 * column + 1 - across) / 2 + std::abs(2 * row + 1 - down) / 2;
            Rgba tone = edge ? rgb(30, 40, 80) : bands[static_cast<std::size_t>((distance / 2) % 4)];
            if (distance < 2) tone = rgb(240, 214, 110);
            tone = shade(tone, dice.between(-12, 10));
            mosaic.setRect(column * kTessera, row * kTessera, kTessera - 1, kTessera - 1, tone);
        }
    return mosaic;
}

// Side walls of a stairwell, rimmed towards the steps.
void stairwellSides(Canvas& stairs, Dice& dice) {
    for (int y = 0; y < stairs.height(); y += kCell) {
        Canvas left = capCell(dice, kCapStone).cropped(0, 0, 8, kCell);
        stairs.copyFrom(left, 0, y);
        stairs.copyFrom(capCell(dice, kCapStone).cropped(0, 0, 8, kCell), stairs.width() - 8, y);
    }
    for (int y = 0; y < stairs.height(); ++y) {
        stairs.set(7, y, kOutline);
        stairs.set(6, y, kRimLight);
        stairs.set(stairs.width() - 8, y, kOutline);
        stairs.set(stairs.width() - 7, y, kRimLight);
    }
}

// Steps climbing towards the top edge: `climbsToLight` makes them brighten into daylight,
// otherwise they sink into darkness.
Canvas stairsImage(Dice& dice, bool climbsToLight) {
    const int width = 2 * kCell;
    const int height = 3 * kCell;
    Canvas stairs(width, height, rgb(20, 18, 24));
    constexpr int kStep = 10;
    const int steps = height / kStep;
    for (int step = 0; step < steps; ++step) {
        const int top = height - (step + 1) * kStep;
        const int light = climbsToLight ? step * 7 : -step * 9;
        const Rgba tread = shade(rgb(112, 106, 112), light);
        const Rgba riser = shade(rgb(70, 64, 72), light);
        for (int y = top; y < top + kStep; ++y)
            for (int x = 8; x < width - 8; ++x) {
                Rgba pixel = y < top + 7 ? tread : riser;
                if (y == top) pixel = shade(pixel, 18);
                stairs.set(x, y, shade(pixel, dice.between(-4, 4)));
            }
    }
    if (climbsToLight) {
        stairs.glow(width / 2, -6, 34, 34, rgb(255, 226, 160, 200));
    } else {
        for (int y = 0; y < 40; ++y)
            for (int x = 8; x < width - 8; ++x) stairs.blend(x, y, rgb(4, 2, 8, (40 - y) * 6));
    }
    stairwellSides(stairs, dice);
    return stairs;
}

Canvas pitImage(Dice& dice) {
    Canvas pit(sheet::kPit.columns * kCell, sheet::kPit.rows * kCell);
    for (int y = 0; y < pit.height(); y += kCell)  // on the cobbles of the passages it opens in
        for (int x = 0; x < pit.width(); x += kCell) pit.copyFrom(cobblesCell(dice), x, y);
    const int centerX = pit.width() / 2;
    const int centerY = pit.height() / 2;
    constexpr int kRadiusX = 22;
    constexpr int kRadiusY = 34;
    int jag = 0;
    for (int y = -kRadiusY; y <= kRadiusY; ++y) {
        jag = std::max(-2, std::min(2, jag + dice.between(-1, 1)));
        const int reach = kRadiusX * kRadiusX - kRadiusX * kRadiusX * y * y / (kRadiusY * kRadiusY);
        int halfWidth = 0;
        while ((halfWidth + 1) * (halfWidth + 1) <= reach) ++halfWidth;
        halfWidth += jag;
        for (int x = -halfWidth - 3; x <= halfWidth + 3; ++x) {
            const int inward = halfWidth - std::abs(x);
            if (inward < 0) {  // a kerb of dressed stone around the edge
                pit.set(centerX + x, centerY + y, shade(rgb(120, 114, 120), (x < 0 ? 10 : -16) + dice.between(-5, 5)));
                continue;
            }
            const int depth = std::min(inward, kRadiusY - std::abs(y));
            const int darkness = std::max(4, 64 - depth * 7);
            pit.set(centerX + x, centerY + y, rgb(darkness / 2, darkness / 2, darkness * 2 / 3));
        }
        pit.set(centerX - halfWidth - 4, centerY + y, kOutline);
        pit.set(centerX + halfWidth + 4, centerY + y, kOutline);
    }
    for (int x = -kRadiusX - 3; x <= kRadiusX + 3; ++x) {  // kerb ends, above and below the hole
        for (int y = kRadiusY + 1; y <= kRadiusY + 3; ++y) {
            pit.set(centerX + x / 3, centerY - y, shade(rgb(136, 130, 136), dice.between(-5, 5)));
            pit.set(centerX + x / 3, centerY + y, shade(rgb(100, 94, 100), dice.between(-5, 5)));
        }
    }
    for (int stone = 0; stone < 6; ++stone)
        pebble(pit, dice, centerX + dice.between(-28, 28), centerY + (dice.chance(50) ? -1 : 1) * dice.between(36, 44), 2);
    return pit;
}

// A blocky question mark, rows of a glyph five blocks wide.
constexpr std::array<std::string_view, 8> kQuestionGlyph{".###.", "#...#", "....#", "...#.",
                                                         "..#..", "..#..", ".....", "..#.."};

Canvas errorSignImage(Dice& dice) {
    const int width = sheet::kErrorSign.columns * kCell;
    const int height = sheet::kErrorSign.rows * kCell;
    Canvas sign(width, height);
    for (int y = 0; y < height; y += kCell)
        for (int x = 0; x < width; x += kCell) sign.copyFrom(warningCell(dice), x, y);
    sign.setRect(10, 10, width - 20, height - 20, rgb(250, 210, 40));
    sign.setRect(14, 14, width - 28, height - 28, rgb(18, 12, 14));
    constexpr int kBlock = 14;
    const int glyphLeft = (width - 5 * kBlock) / 2;
    const int glyphTop = (height - 8 * kBlock) / 2;
    for (std::size_t row = 0; row < kQuestionGlyph.size(); ++row)
        for (std::size_t column = 0; column < 5; ++column) {
            if (kQuestionGlyph[row][column] != '#') continue;
            const int x = glyphLeft + static_cast<int>(column) * kBlock;
            const int y = glyphTop + static_cast<int>(row) * kBlock;
            sign.setRect(x, y, kBlock, kBlock, rgb(250, 210, 40));
            sign.setRect(x, y, kBlock, 2, rgb(255, 240, 140));
            sign.setRect(x, y + kBlock - 2, kBlock, 2, rgb(180, 130, 20));
        }
    return sign;
}

Canvas missingImage() {
    Canvas missing(kCell, kCell);
    constexpr int kSquare = 8;
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            missing.set(x, y, (x / kSquare + y / kSquare) % 2 == 0 ? rgb(255, 0, 255) : rgb(0, 0, 0));
    return missing;
}

// --- Catalogue of sheets ---

struct SheetOutput {
    std::string_view path;
    Canvas image;
};

std::vector<SheetOutput> drawAllSheets() {
    auto plain = [](Canvas (*painter)(Dice&)) {
        return [painter](Dice& dice, int) { return painter(dice); };
    };
    std::vector<SheetOutput> sheets;
    auto add = [&sheets](std::string_view path, Canvas image) { sheets.push_back({path, std::move(image)}); };

    add(sheet::kMissing, missingImage());

    add(sheet::kFlagstone, makeSheet(sheet::kFlagstone, 4, 2, [](Dice& dice, int) {
            return flagstoneCell(dice, kStone, kMortar);
        }));
    add(sheet::kMossyFlagstone, makeSheet(sheet::kMossyFlagstone, 4, 2, plain(mossyFlagstoneCell)));
    add(sheet::kWoodPlanks, makeSheet(sheet::kWoodPlanks, 4, 2, plain(woodPlanksCell)));
    add(sheet::kFloodedFlagstone, makeSheet(sheet::kFloodedFlagstone, 4, 2, plain(floodedFlagstoneCell)));
    add(sheet::kCobbles, makeSheet(sheet::kCobbles, 4, 2, plain(cobblesCell)));
    add(sheet::kWarning, makeSheet(sheet::kWarning, 2, 2, plain(warningCell)));

    add(sheet::kWallTop, makeSheet(sheet::kWallTop, 4, 2, wallTopCell));
    Canvas wallLeft = makeSheet(sheet::kWallLeft, 4, 1, plain(wallLeftCell));
    add(sheet::kWallRight, transformCells(wallLeft, [](const Canvas& cell) { return cell.mirroredHorizontally(); }));
    add(sheet::kWallLeft, std::move(wallLeft));
    add(sheet::kWallBottom, makeSheet(sheet::kWallBottom, 4, 1, plain(wallBottomCell)));
    Canvas cornerTopLeft = makeSheet(sheet::kCornerTopLeft, 2, 1, plain(cornerTopLeftCell));
    add(sheet::kCornerTopRight,
        transformCells(cornerTopLeft, [](const Canvas& cell) { return cell.mirroredHorizontally(); }));
    add(sheet::kCornerTopLeft, std::move(cornerTopLeft));
    Canvas cornerBottomLeft = makeSheet(sheet::kCornerBottomLeft, 2, 1, plain(cornerBottomLeftCell));
    add(sheet::kCornerBottomRight,
        transformCells(cornerBottomLeft, [](const Canvas& cell) { return cell.mirroredHorizontally(); }));
    add(sheet::kCornerBottomLeft, std::move(cornerBottomLeft));
    add(sheet::kRock, makeSheet(sheet::kRock, 4, 1, plain(rockCell)));

    Canvas doorTop = makeSheet(sheet::kDoorTop, 4, 1, plain(doorTopCell));
    add(sheet::kDoorBottom, transformCells(doorTop, [](const Canvas& cell) { return cell.mirroredVertically(); }));
    Canvas doorRight = transformCells(doorTop, [](const Canvas& cell) { return cell.rotatedClockwise(); });
    add(sheet::kDoorLeft, transformCells(doorRight, [](const Canvas& cell) { return cell.mirroredHorizontally(); }));
    add(sheet::kDoorRight, std::move(doorRight));
    add(sheet::kDoorTop, std::move(doorTop));
    Canvas postRight = makeSheet(sheet::kPostRightEdge, 1, 1, plain(postRightCell));
    Canvas postLeft = postRight.mirroredHorizontally();
    Canvas postTop = postLeft.rotatedClockwise();
    add(sheet::kPostBottomEdge, postTop.mirroredVertically());
    add(sheet::kPostTopEdge, std::move(postTop));
    add(sheet::kPostLeftEdge, std::move(postLeft));
    add(sheet::kPostRightEdge, std::move(postRight));

    add(sheet::kCracks, makeSheet(sheet::kCracks, 4, 2, plain(cracksCell)));
    add(sheet::kMoss, makeSheet(sheet::kMoss, 4, 2, plain(mossCell)));
    add(sheet::kRubble, makeSheet(sheet::kRubble, 4, 2, plain(rubbleCell)));
    add(sheet::kBones, makeSheet(sheet::kBones, 4, 2, bonesCell));
    Canvas cobwebLeft = makeSheet(sheet::kCobwebTopLeft, 2, 1, cobwebTopLeftCell);
    add(sheet::kCobwebTopRight,
        transformCells(cobwebLeft, [](const Canvas& cell) { return cell.mirroredHorizontally(); }));
    add(sheet::kCobwebTopLeft, std::move(cobwebLeft));
    add(sheet::kPuddles, makeSheet(sheet::kPuddles, 4, 2, plain(puddlesCell)));
    add(sheet::kTorch, makeSheet(sheet::kTorch, 4, 1, torchCell));
    add(sheet::kTorchGlow, torchGlowCell());
    add(sheet::kWallShadow, wallShadowCell());

    add(sheet::kChest, makeSheet(sheet::kChest, 2, 1, chestCell));
    add(sheet::kGold, makeSheet(sheet::kGold, 4, 1, plain(goldCell)));
    add(sheet::kCandles, makeSheet(sheet::kCandles, 4, 1, plain(candlesCell)));
    add(sheet::kBookshelf, makeSheet(sheet::kBookshelf, 4, 2, bookshelfCell));
    add(sheet::kBarrels, makeSheet(sheet::kBarrels, 4, 1, barrelsCell));
    add(sheet::kBanner, makeSheet(sheet::kBanner, 2, 1, bannerCell));
    add(sheet::kPillar, makeSheet(sheet::kPillar, 2, 1, plain(pillarCell)));
    add(sheet::kBrazier, makeSheet(sheet::kBrazier, 4, 1, brazierCell));

    Dice decorDice("decorations");
    add(sheet::kRug.path, rugImage(decorDice));
    add(sheet::kSeal.path, sealImage(decorDice));
    add(sheet::kMosaic.path, mosaicImage(decorDice));
    add(sheet::kStairsUp.path, stairsImage(decorDice, true));
    add(sheet::kStairsDown.path, stairsImage(decorDice, false));
    add(sheet::kPit.path, pitImage(decorDice));
    add(sheet::kErrorSign.path, errorSignImage(decorDice));
    return sheets;
}

}  // namespace

bool writeSheets(const std::string& outputRoot) {
    bool allWritten = true;
    for (const SheetOutput& output : drawAllSheets()) {
        const std::string path = outputRoot + "/" + std::string(output.path);
        if (!output.image.exportPng(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            allWritten = false;
        }
    }
    return allWritten;
}
