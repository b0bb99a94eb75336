// What the room loads of one generation share, handed to each load explicitly: the decoded sheets,
// the parsed room files and their templates, the textures already found for sheet cells and the budget of what the
// rooms may build. Released all together.
#pragma once

#include "render/cellCrops.h"
#include "tilemap/buildBudget.h"
#include "tilemap/documentStore.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/sheetStore.h"

struct LoadContext {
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
};
