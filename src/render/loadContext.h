// What the room loads of one generation share, handed to each load explicitly: the engine the
// layers draw their cells from, the decoded sheets, the parsed room files and their templates, the
// textures already found for sheet cells and the budget of what the rooms may build. Released all
// together.
#pragma once

#include <random>

#include "core/random.h"
#include "render/cellCrops.h"
#include "tilemap/buildBudget.h"
#include "tilemap/documentStore.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/sheetStore.h"

struct LoadContext {
    // Where every layer's cell is drawn from, in load order: the dungeon's layout engine in a
    // generation. A context of its own draws from an engine seeded at random.
    std::mt19937* cells = &ownCells;
    SheetStore sheets;
    DocumentStore documents;
    // Each parsed room file read into tiles once.
    RoomTemplates templates;
    CellCrops crops;
    // What the rooms of the generation may still build.
    BuildBudget budget;

    // Frees every decoded sheet and parsed file and forgets every cell.
    void release() {
        sheets.release();
        documents.release();
        templates.release();
        crops.release();
        budget.reset();
    }

private:
    std::mt19937 ownCells{randomSeed().value};
};
